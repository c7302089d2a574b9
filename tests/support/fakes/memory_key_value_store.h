#pragma once

#include "larko_utils/store/key_value_store.h"

#include <QCoro/QCoroTimer>
#include <QMap>

#include <stdexcept>

// The secure store's seam, in memory. Every operation suspends once, as the real store does, so
// callers see their state between the call and its completion.
class MemoryKeyValueStore : public larko::KeyValueStore {
public:
    QMap<QString, QString> values;
    std::optional<std::string> failWritesWith;

    [[nodiscard]] QCoro::Task<std::optional<QString>> getString(QString key) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }
    [[nodiscard]] QCoro::Task<> setString(QString key, QString value) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (failWritesWith)
            throw std::runtime_error(*failWritesWith);
        values.insert(key, value);
    }
    [[nodiscard]] QCoro::Task<> removeValue(QString key) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (failWritesWith)
            throw std::runtime_error(*failWritesWith);
        values.remove(key);
    }
};
