#pragma once

#include "blocs/dictation_target.h"

#include <QStringList>

// Records the requests of the triggers ("start", "stop key-up", "stop") and keeps a recording
// flag the test may also set itself, as if another trigger had started a dictation.
class FakeDictationTarget final : public senvo::DictationTarget {
public:
    QStringList requests;
    bool recording = false;

    [[nodiscard]] QCoro::Task<> startRecording() override {
        requests << QStringLiteral("start");
        recording = true;
        co_return;
    }
    [[nodiscard]] QCoro::Task<> stopRecording(bool isKeyUpEvent) override {
        requests << (isKeyUpEvent ? QStringLiteral("stop key-up") : QStringLiteral("stop"));
        recording = false;
        co_return;
    }
    bool isRecording() const override { return recording; }
};
