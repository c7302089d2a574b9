// Cost of the native paths a dictation takes, each beside a floor measured the same way:
//   key hook:     from the X key event to the KeyCodeEvent on the UI thread, beside the X round
//                 trip of injecting the key alone;
//   paste:        from the request to the text in the target for each way text reaches an
//                 application (Ctrl+V, Ctrl+Shift+V into a terminal, typing 200 characters),
//                 beside typing one key into it and XTest typing the same 200 keys by itself;
//   window check: the focus and window-name queries the paste path adds.
// Needs an X server (run under scripts/testenv/run-with.sh --display).
#include "linux_x11/x11_keyboard_hook.h"
#include "linux_x11/x11_text_paster.h"
#include "linux_x11/x11_window_focus.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QProcess>

// Qt's headers before Xlib's macros: the terminal's before the paste target's.
#include "receiving_terminal.h"

#include "paste_target_process.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <benchmark/benchmark.h>

namespace {

Display* injector() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

void inject(KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(injector(), keysym);
    XTestFakeKeyEvent(injector(), code, True, CurrentTime);
    XTestFakeKeyEvent(injector(), code, False, CurrentTime);
    XSync(injector(), False);
}

template <typename Done> void spinUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_InjectKeyFloor(benchmark::State& state) {
    for (auto _ : state)
        inject(XK_F9);
}

void BM_KeyHookToDeliveredEvent(benchmark::State& state) {
    senvo::X11KeyboardHook hook;
    int delivered = 0;
    hook.start({120}, [&](senvo::KeyCodeEvent) { ++delivered; });
    for (auto _ : state) {
        const int target = delivered + 2;
        inject(XK_F9);
        spinUntil([&] { return delivered >= target; });
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// The separate application the paste goes to (a Qt text field in a process of its own), with
// the focus given to it.
struct Target {
    senvo::testing::PasteTargetProcess process{injector()};
    explicit Target(const QStringList& arguments = {}) {
        process.start(arguments);
        spinUntil([&] { return process.isFocused(); });
    }
    // Until the field holds `size` characters.
    void waitForSize(qsizetype size) {
        spinUntil([&] { return process.text().size() >= size; });
    }
    void waitForChange() {
        const QString before = process.text();
        spinUntil([&] { return process.text() != before; });
    }
};

// A paste that says when it has ended. A plain function: a coroutine lambda's captures die with
// the lambda before the paste resumes.
QCoro::Task<> pasteAndMark(senvo::X11TextPaster& paster, QString text, senvo::PasteOptions options,
                           bool& done) {
    co_await paster.paste(text, {}, options);
    done = true;
}

// Runs a paste to its end with the timing paused, once the text has arrived: the clipboard's
// restore afterwards is not on the user's path.
void finishPaused(benchmark::State& state, const bool& done) {
    state.PauseTiming();
    spinUntil([&] { return done; });
    state.ResumeTiming();
}

void BM_TypeOneKeyFloor(benchmark::State& state) {
    Target target;
    for (auto _ : state) {
        inject(XK_x);
        target.waitForChange();
    }
}

// Profile "standard": Ctrl+V, the target fetches the clipboard.
void BM_PasteToTargetText(benchmark::State& state) {
    Target target;
    senvo::X11TextPaster paster;
    for (auto _ : state) {
        bool done = false;
        auto paste = pasteAndMark(paster, QStringLiteral("Befund unauffällig."), {}, done);
        target.waitForChange();
        finishPaused(state, done);
    }
}

// The text the typing benchmarks type: 200 characters every keyboard map has, so that XTest
// alone can type them as the floor.
const QString twoHundredCharacters =
    QStringLiteral("befund unauffaellig keine raumforderung. ").repeated(5).left(200);

KeySym keysymOf(QChar character) {
    if (character == u' ')
        return XK_space;
    if (character == u'.')
        return XK_period;
    return XStringToKeysym(QString(character).toLatin1().constData());
}

// The floor of typing: the same keys injected with XTest in one go, to the last character in
// the target.
void BM_XTestTypes200Floor(benchmark::State& state) {
    std::vector<KeyCode> codes;
    for (const QChar character : twoHundredCharacters)
        codes.push_back(XKeysymToKeycode(injector(), keysymOf(character)));
    Target target({"--never-fetch"});
    qsizetype expected = 0;
    for (auto _ : state) {
        expected += twoHundredCharacters.size();
        for (const KeyCode code : codes) {
            XTestFakeKeyEvent(injector(), code, True, CurrentTime);
            XTestFakeKeyEvent(injector(), code, False, CurrentTime);
        }
        XSync(injector(), False);
        target.waitForSize(expected);
    }
}

// Profile "typing": the same 200 characters typed by the paster, key by key; the argument is
// the pause between keys in milliseconds (the profile's own is 4 ms).
void BM_TypingProfile200(benchmark::State& state) {
    senvo::X11TextPaster paster;
    const senvo::PasteOptions options{.method = senvo::PasteMethod::typing,
                                      .keyInterval = std::chrono::milliseconds(state.range(0))};
    Target target({"--never-fetch"});
    qsizetype expected = 0;
    for (auto _ : state) {
        expected += twoHundredCharacters.size();
        bool done = false;
        auto paste = pasteAndMark(paster, twoHundredCharacters, options, done);
        target.waitForSize(expected);
        finishPaused(state, done);
    }
}

// Profile "terminal": Ctrl+Shift+V into xterm (with the binding other terminals have built in),
// to the text written by the program the terminal runs.
void BM_TerminalProfile(benchmark::State& state) {
    senvo::testing::ReceivingTerminal terminal;
    if (!terminal.focus(injector())) {
        state.SkipWithError("xterm did not start");
        return;
    }
    senvo::X11TextPaster paster;
    const QString line = QStringLiteral("Befund unauffällig.\n");
    const qint64 lineBytes = line.toUtf8().size();
    qint64 expected = 0;
    for (auto _ : state) {
        bool done = false;
        expected += lineBytes;
        auto paste = pasteAndMark(
            paster, line, senvo::PasteOptions{.method = senvo::PasteMethod::controlShiftV}, done);
        spinUntil([&] { return terminal.received().size() >= expected; });
        finishPaused(state, done);
    }
}

// What the window check adds to a paste: asking which top-level window has the focus (at the
// key-down, and again right before the keystroke) and reading its names for the rules.
void BM_WindowCheck(benchmark::State& state) {
    Target target;
    senvo::X11WindowFocus focus;
    for (auto _ : state) {
        const auto window = focus.focusedWindow();
        benchmark::DoNotOptimize(focus.namesOf(window.value_or(0)));
        benchmark::DoNotOptimize(focus.focusedWindow() == window);
    }
}

} // namespace

BENCHMARK(BM_InjectKeyFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyHookToDeliveredEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeOneKeyFloor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PasteToTargetText)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TerminalProfile)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_XTestTypes200Floor)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TypingProfile200)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WindowCheck)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (!injector())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
