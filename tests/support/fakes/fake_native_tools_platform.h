/*
 * Stands in for the native platform with scripted behaviour. Methods that return a task pack their
 * arguments into a map and pass through respond(), which records the call and hands out the next
 * queued answer. The listen methods bypass that path: open() stores their sink under a string key,
 * and the emit methods look it up there to deliver events. Tests queue answers before the code
 * under test makes its calls, and emit only while a listener is open.
 */
#pragma once

#include "senvo_native_tools/native/senvo_native_tools_platform.h"

#include <QStringList>

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>

namespace senvo {

// A scripted native side for tests of the logic above the services: answers are queued per
// method (a value or an error), every call is recorded, and tests push events into the open
// listeners. An unscripted call fails loudly instead of answering something made up.
class FakeSenvoNativeToolsPlatform final : public SenvoNativeToolsPlatform {
public:
    using Answer = std::variant<QVariant, std::exception_ptr>;

    struct Call {
        QString method;
        QVariantMap arguments;
    };

    // Answers are used up in order, one per call: after queuing A and B for "listDevices", the
    // first call gets A, the second B, and a third throws.
    void answer(const QString& method, Answer answer) {
        answers_[method].push_back(std::move(answer));
    }
    const std::vector<Call>& calls() const { return calls_; }
    // Returns copies in call order, which stay valid while further calls are recorded; the
    // reference from calls() shows the live list.
    std::vector<Call> callsTo(const QString& method) const {
        std::vector<Call> matching;
        for (const auto& call : calls_)
            if (call.method == method)
                matching.push_back(call);
        return matching;
    }

    // Listener keys: "keys", "connections", "reports:<vendor>:<product>",
    // "events:<vendor>:<product>".
    bool isListening(const QString& key) const { return sinks_.contains(key); }
    // The codes of the latest listenKeyEvents call. They remain after the listener is gone, so ask
    // isListening("keys") whether one is open.
    QList<int> listenedKeyCodes() const { return keyCodes_; }
    // Runs the listener's callback directly, before returning, and throws if the key has no
    // listener.
    void emitEvent(const QString& key, const QVariant& payload) { sink(key).onEvent(payload); }
    void emitError(const QString& key, std::exception_ptr error) { sink(key).onError(error); }
    // Signalling done does not remove the sink, so isListening stays true until the subscription
    // ends or the entry is otherwise removed.
    void emitDone(const QString& key) { sink(key).onDone(); }

    [[nodiscard]] QCoro::Task<QVariant> autoPasteText(const QString& text) override {
        QVariantMap arguments;
        arguments.insert(QString::fromUtf8("text"), text);
        co_return co_await respond(QString::fromUtf8("autoPasteText"), arguments);
    }
    // The recorded arguments come from pasteIntoWindowArguments, so their keys are the ones that
    // function chooses.
    [[nodiscard]] QCoro::Task<QVariant> pasteIntoWindow(const QString& text, qint64 window,
                                                        const PasteOptions& options) override {
        co_return co_await respond(QString::fromUtf8("pasteIntoWindow"),
                                   pasteIntoWindowArguments(text, window, options));
    }
    [[nodiscard]] QCoro::Task<QVariant> focusedWindow() override {
        co_return co_await respond(QString::fromUtf8("focusedWindow"), {});
    }
    [[nodiscard]] QCoro::Task<QVariant> activateWindow(qint64 window) override {
        QVariantMap arguments;
        arguments.insert(QString::fromUtf8("window"), window);
        co_return co_await respond(QString::fromUtf8("activateWindow"), arguments);
    }
    [[nodiscard]] QCoro::Task<QVariant> windowNames(qint64 window) override {
        QVariantMap arguments;
        arguments.insert(QString::fromUtf8("window"), window);
        co_return co_await respond(QString::fromUtf8("windowNames"), arguments);
    }
    // The listener is removed before the answer is looked up, so it is gone even if respond()
    // throws. An answer has to be scripted here too, although its value is discarded.
    [[nodiscard]] QCoro::Task<> clearHotkeyListeners() override {
        sinks_.erase(QString::fromUtf8("keys"));
        co_await respond(QString::fromUtf8("clearHotkeyListeners"), {});
    }
    // There is a single "keys" entry, so a second call replaces both the earlier sink and the
    // earlier key codes.
    larko::Subscription listenKeyEvents(const QList<int>& keyCodes, NativeEventSink sink) override {
        keyCodes_ = keyCodes;
        return open(QString::fromUtf8("keys"), std::move(sink));
    }
    [[nodiscard]] QCoro::Task<QVariant> listDevices() override {
        co_return co_await respond(QString::fromUtf8("listDevices"), {});
    }
    [[nodiscard]] QCoro::Task<QVariant> sendData(int vendorId, int productId, int interfaceNumber,
                                                 const QByteArray& data) override {
        QVariantMap arguments;
        arguments.insert(QString::fromUtf8("vendorId"), vendorId);
        arguments.insert(QString::fromUtf8("productId"), productId);
        arguments.insert(QString::fromUtf8("interfaceNumber"), interfaceNumber);
        arguments.insert(QString::fromUtf8("data"), data);
        co_return co_await respond(QString::fromUtf8("sendData"), arguments);
    }
    larko::Subscription listenDeviceConnections(NativeEventSink sink) override {
        return open(QString::fromUtf8("connections"), std::move(sink));
    }
    // The ids appear in decimal: vendor 0x10 and product 0x20 give "reports:16:32".
    larko::Subscription listenReports(int vendorId, int productId, NativeEventSink sink) override {
        return open(QString::fromUtf8("reports:%1:%2").arg(vendorId).arg(productId),
                    std::move(sink));
    }
    // The separate prefix lets reports and element events of the same device be listened to side
    // by side.
    larko::Subscription listenElementEvents(int vendorId, int productId,
                                            NativeEventSink sink) override {
        return open(QString::fromUtf8("events:%1:%2").arg(vendorId).arg(productId),
                    std::move(sink));
    }

private:
    // Takes its parameters by value so that the coroutine owns them. An exception thrown here is
    // kept in the task and reappears where the task is awaited.
    [[nodiscard]] QCoro::Task<QVariant> respond(QString method, QVariantMap arguments) {
        // Recorded before the answer is looked up, so calls that fail also show up in calls().
        calls_.push_back({method, std::move(arguments)});
        auto& queue = answers_[method];
        if (queue.empty())
            throw std::logic_error("Fake native side has no answer scripted for " +
                                   method.toStdString());
        // Taken off the queue before it is examined, so a scripted error is spent by one call just
        // like a value.
        auto next = std::move(queue.front());
        queue.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&next))
            std::rethrow_exception(*error);
        co_return std::get<QVariant>(next);
    }

    // The map owns the sink and the subscription holds only a weak reference to it. If B listens
    // on a key that A already holds, A's sink is destroyed; when A's subscription ends, its lock()
    // yields null, which differs from B's sink, so B stays registered. The callback uses `this`,
    // so the fake must outlive its subscriptions.
    larko::Subscription open(const QString& key, NativeEventSink sink) {
        auto held = std::make_shared<NativeEventSink>(std::move(sink));
        sinks_[key] = held;
        std::weak_ptr<NativeEventSink> weak = held;
        return larko::Subscription([this, key, weak] {
            if (auto it = sinks_.find(key); it != sinks_.end() && it->second == weak.lock())
                sinks_.erase(it);
        });
    }

    // The reference is valid only until the key's entry is replaced or removed.
    NativeEventSink& sink(const QString& key) {
        const auto it = sinks_.find(key);
        if (it == sinks_.end())
            throw std::logic_error("Nobody listens to " + key.toStdString());
        return *it->second;
    }

    std::map<QString, std::deque<Answer>> answers_;
    std::vector<Call> calls_;
    std::map<QString, std::shared_ptr<NativeEventSink>> sinks_;
    QList<int> keyCodes_;
};

} // namespace senvo
