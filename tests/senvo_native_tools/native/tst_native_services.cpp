/*
 * Checks the client services in two set-ups. In the first, a fake platform is given prepared
 * answers and events by name, so each test sees how a service decodes good and broken values and
 * what it sends. In the second, calls run from the services through the channels and the plugin
 * into scripted backends, which record what arrives and keep the callbacks the tests use to play
 * keys and devices. Streams are watched through a collector that stores values, errors and the end
 * separately. Both test classes run one after the other in a single process.
 */
#include "fakes/fake_native_tools_platform.h"
#include "native/native_plugin.h"
#include "native/senvo_native_tools.h"

#include "larko_utils/log/log.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace senvo;

namespace {

// An exception_ptr can be read only by rethrowing it, so the pointer must not be null. Whatever
// does not derive from std::exception passes through to the caller.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Values and errors go into separate lists, so their order relative to each other is not kept. The
// callbacks capture this: once listenTo has run, the object must stay at its address for as long
// as events can arrive.
template <typename T> struct Collected {
    QList<T> values;
    QStringList errors;
    bool done = false;
    larko::Subscription subscription;

    void listenTo(larko::Stream<T> stream) {
        subscription = stream.listen([this](const T& v) { values << v; },
                                     [this](std::exception_ptr e) { errors << errorText(e); },
                                     [this] { done = true; });
    }
};

// QCoro's waitFor does not return when the task throws: await it inside a task that catches.
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task) {
    // Stays null when the task ends without throwing, which lets a caller test the result for
    // failure.
    std::exception_ptr error;
    // The task is moved in as a parameter and so lives in the coroutine's own frame. The result
    // goes out by reference, which holds because waitFor blocks until the coroutine has finished
    // and error outlives that call.
    QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            out = std::current_exception();
        }
    }(std::move(task), error));
    return error;
}

// Both parameters are QVariant so that a row can put in a wrong type, such as the text "92" or the
// double 92.5.
QVariantMap keyPayload(QVariant keyCode, QVariant status) {
    return {{"keyCode", keyCode}, {"status", status}};
}

} // namespace

class NativeServicesTest : public QObject {
    Q_OBJECT

private slots:
    void keyEventPayloads_data() {
        // The payload is a QVariant and not a map, since one row sends a list.
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<QString>("expected"); // event text form, or the error
        QTest::newRow("down") << QVariant(keyPayload(92, "down"))
                              << "KeyCodeEvent(keyCode: 92, type: KeyCodeEventType.down)";
        QTest::newRow("up") << QVariant(keyPayload(162, "up"))
                            << "KeyCodeEvent(keyCode: 162, type: KeyCodeEventType.up)";
        QTest::newRow("unknown status")
            << QVariant(keyPayload(92, "pressed")) << "error: Unknown key event status: pressed";
        // QVariant itself would convert "92" to 92. The row demands an error instead: the type has
        // to match, not just the content.
        QTest::newRow("code as text") << QVariant(keyPayload("92", "down"))
                                      << "error: Key event field keyCode is not an integer";
        // A fraction must not be rounded or cut to a neighbouring key code.
        QTest::newRow("code as double") << QVariant(keyPayload(92.5, "down"))
                                        << "error: Key event field keyCode is not an integer";
        // A field that is absent gets another message than one with the wrong type.
        QTest::newRow("status missing")
            << QVariant(QVariantMap{{"keyCode", 92}}) << "error: Key event field status is missing";
        QTest::newRow("not a map")
            << QVariant(QVariantList{92}) << "error: Key event payload is not a map";
    }
    // Each payload is followed by a good one: a broken payload is an error that leaves the stream
    // open.
    void keyEventPayloads() {
        QFETCH(QVariant, payload);
        QFETCH(QString, expected);
        // The tools are built on a reference to the platform, so the platform is declared first
        // and destroyed last.
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        Collected<KeyCodeEvent> seen;
        seen.listenTo(tools.hotkeys().listen({92, 162}));
        QCOMPARE(platform.listenedKeyCodes(), (QList<int>{92, 162}));

        platform.emitEvent("keys", payload);
        // Code 65 is not among the codes listened for, 92 and 162, and must still come out: the
        // client side passes on what the platform reports without filtering by code.
        platform.emitEvent("keys", keyPayload(65, "down"));

        // With values and errors in separate lists the order of arrival is lost, so the checks
        // below look for contents and not positions.
        QStringList got;
        for (const auto& e : seen.values)
            got << e.toString();
        for (const auto& e : seen.errors)
            got << "error: " + e;
        // Two payloads must give exactly two results, so a broken one is neither dropped silently
        // nor reported twice.
        QCOMPARE(got.size(), 2);
        QVERIFY2(got.contains(expected), qPrintable(got.join(" | ")));
        QVERIFY(got.contains("KeyCodeEvent(keyCode: 65, type: KeyCodeEventType.down)"));
        QVERIFY(!seen.done);
    }

    void listenLogsCodesAndLastCancelEndsNativeListener() {
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        // The log history is shared by the whole process. Without clearing it, entry 0 below could
        // be a line from an earlier test.
        larko::LogHistory::shared().clear();
        auto stream = tools.hotkeys().listen({92});
        // The line is written by the call to listen itself, before anyone has subscribed to the
        // stream.
        QCOMPARE(larko::LogHistory::shared().lines().value(0),
                 QStringLiteral("Listening for hotkeys: [92]"));
        QVERIFY(!platform.isListening("keys")); // opens with the first listener

        Collected<KeyCodeEvent> first, second;
        first.listenTo(stream);
        second.listenTo(stream);
        QVERIFY(platform.isListening("keys"));
        // Both subscriptions share one native listener, so the first cancel must leave it running
        // for the second.
        first.subscription.cancel();
        QVERIFY(platform.isListening("keys"));
        second.subscription.cancel();
        QVERIFY(!platform.isListening("keys"));
    }

    void nativeDoneAndErrorsReachListeners() {
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        Collected<KeyCodeEvent> seen;
        seen.listenTo(tools.hotkeys().listen({92}));
        platform.emitError("keys",
                           std::make_exception_ptr(NativeError("hook_failed", "Hook lost")));
        // The listener sees the message, not the code hook_failed. An error alone does not end the
        // stream, which is why the end is sent separately below.
        QCOMPARE(seen.errors, QStringList{"Hook lost"});
        platform.emitDone("keys");
        QVERIFY(seen.done);
        // Nothing was cancelled here: the end sent by the native side is enough to drop the native
        // listener.
        QVERIFY(!platform.isListening("keys"));
    }

    void booleanAnswers_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // An invalid QVariant stands for a call answered with nothing. It counts as false, so a
        // missing answer cannot pass for success.
        QTest::newRow("missing") << QVariant() << false;
    }
    void booleanAnswers() {
        QFETCH(QVariant, answer);
        QFETCH(bool, expected);
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        // One answer serves both methods, because both results have to be read by the same rule.
        platform.answer("autoPasteText", answer);
        platform.answer("sendData", answer);
        QCOMPARE(QCoro::waitFor(tools.autoPaste().text(QStringLiteral("Grüße"))), expected);
        // The length is given because the data contains a zero byte: read as a C string, it would
        // end after the first byte.
        QCOMPARE(QCoro::waitFor(tools.usbHid().sendData(QByteArray("\x02\x00", 2))), expected);

        QCOMPARE(platform.calls().at(0).arguments.value("text").toString(),
                 QStringLiteral("Grüße"));
        // Calls are recorded in the order they were made, so index 1 is the sendData call. The
        // caller passed only the bytes; the service itself adds the vendor, product and interface
        // numbers checked here.
        const auto send = platform.calls().at(1).arguments;
        QCOMPARE(send.value("vendorId").toInt(), 2321);
        QCOMPARE(send.value("productId").toInt(), 3100);
        QCOMPARE(send.value("interfaceNumber").toInt(), 4);
        QCOMPARE(send.value("data").toByteArray(), QByteArray("\x02\x00", 2));
    }

    // An outcome the client does not know must not pass for a paste, nor a window id for one.
    void brokenWindowAnswersAreErrors_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("answer");
        // A boolean is a good answer to autoPasteText, but this method has to name an outcome.
        QTest::newRow("paste answered with a boolean") << "pasteIntoWindow" << QVariant(true);
        QTest::newRow("paste answered with an unknown outcome")
            << "pasteIntoWindow" << QVariant(QStringLiteral("maybe"));
        // Unlike the boolean methods, where no answer means false, a missing outcome is an error.
        QTest::newRow("paste answered with nothing") << "pasteIntoWindow" << QVariant();
        // 3.0 is a whole number and would convert without loss, yet a window id must arrive as an
        // integer.
        QTest::newRow("window as a double") << "focusedWindow" << QVariant(3.0);
    }
    void brokenWindowAnswersAreErrors() {
        QFETCH(QString, method);
        QFETCH(QVariant, answer);
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        platform.answer(method, answer);
        // The two tasks have different result types and could not share one conditional
        // expression. Wrapping each in failureOf turns both into an exception_ptr.
        const auto failure = method == QLatin1String("focusedWindow")
                                 ? failureOf(tools.autoPaste().focusedWindow())
                                 : failureOf(tools.autoPaste().textIntoWindow("x", 7));
        QVERIFY(failure);
    }

    void nativeErrorReachesCallerUnchanged() {
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        // An answer holding an exception makes the call fail with it instead of returning a value.
        platform.answer("autoPasteText",
                        std::make_exception_ptr(NativeError("paste_failed", "No display", 7)));
        try {
            // Catching NativeError also checks the type: an error wrapped in or replaced by
            // another class would not be caught here. Code, message and details must all survive
            // the way up.
            std::rethrow_exception(failureOf(tools.autoPaste().text("x")));
        } catch (const NativeError& e) {
            QCOMPARE(e.code(), QStringLiteral("paste_failed"));
            QCOMPARE(e.message(), QStringLiteral("No display"));
            QCOMPARE(e.details().toInt(), 7);
        }
    }

    void deviceLists_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("expected");
        // An entry with the optional fields filled in; the row "two" puts one with nothing but the
        // ids beside it.
        const QVariantMap mike{{"vendorId", 2321},
                               {"productId", 3100},
                               {"product", "SpeechMike"},
                               {"isOpen", false},
                               {"maxInputReportSize", 64}};
        // No answer at all reads as an empty list, the same as the row below.
        QTest::newRow("none") << QVariant() << "";
        QTest::newRow("empty") << QVariant(QVariantList{}) << "";
        // The second device has no product name, which describe shows as "-", hence 1:2:- in the
        // expected text.
        QTest::newRow("two") << QVariant(QVariantList{
                                    mike, QVariantMap{{"vendorId", 1}, {"productId", 2}}})
                             << "2321:3100:SpeechMike 1:2:-";
        QTest::newRow("id as text")
            << QVariant(QVariantList{QVariantMap{{"vendorId", "2321"}, {"productId", 3100}}})
            << "error: HID device field vendorId is not an integer";
        QTest::newRow("product id missing") << QVariant(QVariantList{QVariantMap{{"vendorId", 1}}})
                                            << "error: HID device field productId is missing";
        // An integer 1 is not accepted as true; isOpen may be absent, but if present it must be a
        // boolean.
        QTest::newRow("open flag as integer")
            << QVariant(QVariantList{QVariantMap{{"vendorId", 1}, {"productId", 2}, {"isOpen", 1}}})
            << "error: HID device field isOpen is not a boolean";
    }
    void deviceLists() {
        QFETCH(QVariant, answer);
        QFETCH(QString, expected);
        // Writes each device as vendor:product:name, joined by spaces, so that a row can state a
        // whole list as one string. An empty list gives an empty string.
        auto describe = [](const std::vector<UsbHidDeviceInfo>& devices) {
            QStringList parts;
            for (const auto& d : devices)
                parts << QStringLiteral("%1:%2:%3")
                             .arg(d.vendorId)
                             .arg(d.productId)
                             .arg(d.product.value_or("-"));
            return parts.join(' ');
        };
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        if (!expected.startsWith("error: "))
            platform.answer("listDevices", answer);
        QString listed;
        if (expected.startsWith("error: ")) {
            platform.answer("listDevices", answer);
            // The prefix makes a failure comparable with the same expected column that holds the
            // good lists.
            listed = "error: " + errorText(failureOf(tools.usbHid().listDevices()));
        } else {
            listed = describe(QCoro::waitFor(tools.usbHid().listDevices()));
        }
        QCOMPARE(listed, expected);

        // The connection stream decodes the same way and stays open after a broken list.
        Collected<std::vector<UsbHidDeviceInfo>> watched;
        watched.listenTo(tools.usbHid().watchDevices());
        platform.emitEvent("connections", answer);
        // A good empty list after the row's answer shows that the stream survived it.
        platform.emitEvent("connections", QVariantList{});
        QStringList got;
        for (const auto& list : watched.values)
            got << describe(list);
        for (const auto& e : watched.errors)
            got << "error: " + e;
        // The count matters for the rows that expect an empty string: there the closing empty list
        // alone would satisfy the check for contents, so only two results prove that the first
        // event was decoded too.
        QCOMPARE(got.size(), 2);
        QVERIFY(got.contains(expected));
    }

    void reportsAndElementEvents() {
        FakeSenvoNativeToolsPlatform platform;
        SenvoNativeTools tools(platform);
        Collected<UsbHidReportEvent> reports;
        reports.listenTo(tools.usbHid().listenReports(2321, 3100));
        // The event name carries both ids, so reports are delivered per device.
        platform.emitEvent("reports:2321:3100", QVariantMap{{"data", QVariantList{128, 0, 1}}});
        // 256 is one above the largest byte. The whole report is rejected with an error instead of
        // being cut down to 0.
        platform.emitEvent("reports:2321:3100", QVariantMap{{"data", QVariantList{256}}});
        // The same field may also hold raw bytes. 0x80 must come out as 128 and not as -128, which
        // a signed char would give.
        platform.emitEvent("reports:2321:3100", QVariantMap{{"data", QByteArray("\x80\x01", 2)}});
        // Three reports were sent: the first and third are values, the second became the one error
        // checked below.
        QCOMPARE(reports.values.size(), 2);
        QCOMPARE(reports.values.at(0).toString(),
                 QStringLiteral("UsbHidReportEvent{data: [128, 0, 1]}"));
        QCOMPARE(reports.values.at(1).data, (QList<int>{128, 1}));
        QCOMPARE(reports.errors,
                 QStringList{"HID report field data holds a value that is not a byte"});

        Collected<UsbHidKeyEvent> elements;
        elements.listenTo(tools.usbHid().listen(1133, 49948));
        // The value is signed, as a relative movement can go backwards; -3 must arrive unchanged.
        platform.emitEvent("events:1133:49948", QVariantMap{{"usage", 48},
                                                            {"usagePage", 1},
                                                            {"value", -3},
                                                            {"elementType", "input"},
                                                            {"isRelative", true}});
        // This event also lacks isRelative, but the error expected below names the element type:
        // the missing flag is not what makes it fail.
        platform.emitEvent(
            "events:1133:49948",
            QVariantMap{{"usage", 1}, {"usagePage", 1}, {"value", 0}, {"elementType", "axis"}});
        QCOMPARE(elements.values.size(), 1);
        QCOMPARE(elements.values.at(0).value, -3);
        QCOMPARE(elements.values.at(0).elementType, std::optional(UsbHidElementType::input));
        QCOMPARE(elements.values.at(0).isRelative, std::optional(true));
        QCOMPARE(elements.errors, QStringList{"Unknown HID element type: axis"});
    }
};

// The channel contract end to end: services -> channels -> native side -> backends.
class ScriptedBackends : public TextPaster,
                         public KeyboardHook,
                         public HidBackend,
                         public WindowFocus {
public:
    QStringList pasted;
    // Plays the window that has the focus. Tests set it directly, and activate changes it as well.
    std::optional<WindowId> focused;
    QList<WindowId> activated;
    QList<PasteMethod> methods;
    QList<int> hookCodes;
    // Tests call this to play a key press. Being empty means the hook is stopped.
    Callback hookCallback;
    int hookStops = 0;
    QList<QByteArray> sent;
    DevicesCallback devicesCallback;
    ReportCallback reportCallback;
    ErrorCallback reportError;

    using TextPaster::paste;
    // The focus is checked before anything is recorded, so a refused paste leaves no trace in
    // pasted or methods. An empty check means that any window will do. The using declaration above
    // keeps the base class's other paste overloads visible, which this one would otherwise hide.
    [[nodiscard]] QCoro::Task<PasteOutcome> paste(const QString& text, FocusCheck stillFocused,
                                                  PasteOptions options) override {
        if (stillFocused && !stillFocused())
            co_return PasteOutcome::windowChanged;
        pasted << text;
        methods << options.method;
        co_return PasteOutcome::pasted;
    }
    std::optional<WindowId> focusedWindow() override { return focused; }
    bool activate(WindowId window) override {
        activated << window;
        // Moving the focus as well lets a paste into this window pass its check afterwards.
        focused = window;
        return true;
    }
    QStringList namesOf(WindowId window) override {
        // One known window id has names; any other gives an empty list.
        return window == 0x3a00007 ? QStringList{"xfreerdp", "xfreerdp"} : QStringList{};
    }
    void start(const QList<int>& codes, Callback callback) override {
        hookCodes = codes;
        hookCallback = std::move(callback);
    }
    void stop() override {
        ++hookStops;
        // Emptying the callback makes a stop visible to the tests, next to the counter.
        hookCallback = {};
    }
    std::vector<UsbHidDeviceInfo> listDevices() override {
        UsbHidDeviceInfo mike;
        mike.vendorId = 2321;
        mike.productId = 3100;
        mike.product = QStringLiteral("SpeechMike");
        mike.isOpen = false;
        return {mike};
    }
    larko::Subscription watchDevices(DevicesCallback onChange) override {
        devicesCallback = std::move(onChange);
        // Cancelling the subscription empties the callback. The function captures this, so the
        // backends must outlive every subscription they hand out.
        return larko::Subscription([this] { devicesCallback = {}; });
    }
    larko::Subscription readReports(int, int, ReportCallback onReport,
                                    ErrorCallback onError) override {
        reportCallback = std::move(onReport);
        reportError = std::move(onError);
        return larko::Subscription([this] { reportCallback = {}; });
    }
    bool sendData(int vendorId, int productId, int interfaceNumber,
                  const QByteArray& data) override {
        // Joins the whole call into one comparable string: bytes 02 00 for interface 4 of device
        // 2321:3100 become 2321:3100:4:0200.
        sent << QByteArray::number(vendorId) + ":" + QByteArray::number(productId) + ":" +
                    QByteArray::number(interfaceNumber) + ":" + data.toHex();
        return true;
    }
};

// The backends are members and therefore shared by all tests of this class: what one test records
// is still there in the next, and Qt Test runs the slots in the order they are declared.
class NativeChannelContractTest : public QObject {
    Q_OBJECT

    ScriptedBackends backends;
    // One object plays all four backends, each pointer converting to a different base class.
    // Members are built in order of declaration and destroyed in reverse, so every layer finds the
    // one below it alive.
    SenvoNativePlugin plugin{&backends, &backends, &backends, &backends};
    MethodChannelSenvoNativeTools platform{plugin};
    SenvoNativeTools tools{platform};

private slots:
    void pasteAndSend() {
        QVERIFY(QCoro::waitFor(tools.autoPaste().text(QStringLiteral("Befund: o. B."))));
        // Compares the complete list, which works because no earlier test has pasted anything.
        QCOMPARE(backends.pasted, QStringList{"Befund: o. B."});
        QVERIFY(QCoro::waitFor(tools.usbHid().sendData(QByteArray::fromHex("020000000000200000"))));
        QCOMPARE(backends.sent, QList<QByteArray>{"2321:3100:4:020000000000200000"});
    }

    // A dictation's text goes only into the window it was started in, checked at paste time.
    void pasteIntoTheWindowOfTheStart() {
        auto& paste = tools.autoPaste();
        backends.focused.reset();
        // No focused window must cross the channel as an empty optional, not as window 0.
        QCOMPARE(QCoro::waitFor(paste.focusedWindow()), std::optional<qint64>());
        backends.focused = 0x3a00007;
        QCOMPARE(QCoro::waitFor(paste.focusedWindow()), std::optional<qint64>(0x3a00007));

        // Drops what the previous test pasted, so that the list shows this test's pastes alone.
        backends.pasted.clear();
        // Another window has the focus now, so the check made by the backend at paste time fails
        // and nothing is recorded.
        backends.focused = 0x4400002;
        QCOMPARE(QCoro::waitFor(paste.textIntoWindow(QStringLiteral("Befund A"), 0x3a00007)),
                 AutoPasteService::Outcome::windowChanged);
        QVERIFY(backends.pasted.isEmpty());
        // The scripted activate moves the focus to 0x3a00007, which is why the same paste succeeds
        // next.
        QVERIFY(QCoro::waitFor(paste.activateWindow(0x3a00007)));
        QCOMPARE(backends.activated, QList<WindowId>{0x3a00007});
        QCOMPARE(QCoro::waitFor(paste.textIntoWindow(QStringLiteral("Befund A"), 0x3a00007)),
                 AutoPasteService::Outcome::pasted);
        QCOMPARE(backends.pasted, QStringList{"Befund A"});

        // Typed, for the remote desktop it is.
        QCOMPARE(QCoro::waitFor(paste.windowNames(0x3a00007)),
                 (QStringList{"xfreerdp", "xfreerdp"}));
        QCOMPARE(QCoro::waitFor(paste.textIntoWindow(QStringLiteral("Befund B"), 0x3a00007,
                                                     {.method = PasteMethod::typing})),
                 AutoPasteService::Outcome::pasted);
        // The earlier pastes recorded their methods too, so the last entry is the one for this
        // text.
        QCOMPARE(backends.methods.back(), PasteMethod::typing);
    }

    void keysFlowUntilCleared() {
        Collected<KeyCodeEvent> seen;
        seen.listenTo(tools.hotkeys().listen({162, 75}));
        // Subscribing is what starts the hook, and the codes arrive in the order they were given.
        QCOMPARE(backends.hookCodes, (QList<int>{162, 75}));
        // Called as the hook would call it; the event then travels up through plugin, channel and
        // service to the collector.
        backends.hookCallback({75, KeyCodeEventType::down});
        backends.hookCallback({75, KeyCodeEventType::up});
        QCOMPARE(seen.values,
                 (QList<KeyCodeEvent>{{75, KeyCodeEventType::down}, {75, KeyCodeEventType::up}}));

        QCoro::waitFor(tools.hotkeys().clearAll());
        QVERIFY(!backends.hookCallback);
        // Cancelling after the clear leaves a later listener alone.
        Collected<KeyCodeEvent> next;
        next.listenTo(tools.hotkeys().listen({92}));
        // Read after the new listener has started, so that the stop caused by clearAll is already
        // counted.
        const int stops = backends.hookStops;
        // This subscription belongs to the listening that was cleared. If its cancel still reached
        // the hook, it would silence the newer listener.
        seen.subscription.cancel();
        QCOMPARE(backends.hookStops, stops);
        QVERIFY(backends.hookCallback);
        next.subscription.cancel();
        // Cancelling the current subscription stops the hook exactly once.
        QCOMPARE(backends.hookStops, stops + 1);
    }

    void hidListsWatchesAndReports() {
        const auto devices = QCoro::waitFor(tools.usbHid().listDevices());
        QCOMPARE(devices.size(), 1u);
        QCOMPARE(devices.at(0).product, std::optional<QString>("SpeechMike"));
        QCOMPARE(devices.at(0).isOpen, std::optional(false));

        Collected<std::vector<UsbHidDeviceInfo>> watched;
        watched.listenTo(tools.usbHid().watchDevices());
        backends.devicesCallback(backends.listDevices());
        // An empty list is a change like any other, as when the last device is unplugged, and must
        // be delivered.
        backends.devicesCallback({});
        QCOMPARE(watched.values.size(), 2);
        // Compares whole devices, so the optional fields have to survive encoding and decoding as
        // well.
        QCOMPARE(watched.values.at(0), devices);

        Collected<UsbHidReportEvent> reports;
        reports.listenTo(tools.usbHid().listenReports(2321, 3100));
        backends.reportCallback(QByteArray::fromHex("80000000000000000001"));
        // The backend reports a failure as plain text; it must reach the stream as an error with
        // the same words.
        backends.reportError(QStringLiteral("Device 2321:3100 disconnected"));
        // Ten bytes in hex, the first 0x80 and the last 0x01, become the integers 128 to 1 with
        // the zeros between them kept.
        QCOMPARE(reports.values.at(0).data, (QList<int>{128, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        QCOMPARE(reports.errors, QStringList{"Device 2321:3100 disconnected"});
        reports.subscription.cancel();
        QVERIFY(!backends.reportCallback);
    }

    void malformedArgumentsAndUnknownMethods_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("code");
        QTest::newRow("paste without text") << NativeChannel::autoPaste << "autoPasteText"
                                            << QVariant(QVariantMap{}) << "bad_arguments";
        // Window 0 is an integer but names no window, so it is refused like a wrong type.
        QTest::newRow("paste into no window")
            << NativeChannel::autoPaste << "pasteIntoWindow"
            << QVariant(QVariantMap{{"text", "x"}, {"window", 0}}) << "bad_arguments";
        // The text would be a valid hexadecimal number, yet it is not parsed: ids have to be
        // integers.
        QTest::newRow("activate a window named by text")
            << NativeChannel::autoPaste << "activateWindow"
            << QVariant(QVariantMap{{"window", "0x3a00007"}}) << "bad_arguments";
        // Text and window are well formed here, which leaves the unknown method name as the reason
        // for the refusal.
        QTest::newRow("paste by an unknown way")
            << NativeChannel::autoPaste << "pasteIntoWindow"
            << QVariant(QVariantMap{{"text", "x"}, {"window", 7}, {"method", "telepathy"}})
            << "bad_arguments";
        QTest::newRow("send with text data")
            << NativeChannel::usbHidMethod << "sendData"
            << QVariant(QVariantMap{
                   {"vendorId", 1}, {"productId", 2}, {"interfaceNumber", 4}, {"data", "x"}})
            << "bad_arguments";
        // A method the channel does not know gets its own code, so a caller can tell it from wrong
        // arguments.
        QTest::newRow("unknown method")
            << NativeChannel::usbHidMethod << "reset" << QVariant() << "not_implemented";
    }
    void malformedArgumentsAndUnknownMethods() {
        QFETCH(QString, channel);
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, code);
        try {
            // Calls the plugin directly, because the typed services above it offer no way to send
            // arguments like these.
            std::rethrow_exception(failureOf(plugin.invokeMethod(channel, method, arguments)));
        } catch (const NativeError& e) {
            QCOMPARE(e.code(), code);
        }
    }
};

int main(int argc, char** argv) {
    // waitFor runs an event loop, which needs an application object; no windows are opened, so the
    // core one is enough.
    QCoreApplication app(argc, argv);
    // qExec returns nonzero when tests fail. The results are combined with OR, so a clean second
    // run cannot hide failures of the first.
    int status = 0;
    {
        // The block destroys the first test object before the second, with its plugin and
        // backends, is built.
        NativeServicesTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        NativeChannelContractTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_native_services.moc"
