// Cost of the two native paths a dictation takes, each beside a floor measured the same way:
//   key hook: from the X key event to the KeyCodeEvent on the UI thread, beside the X round trip
//             of injecting the key alone;
//   paste:    from the request to the target's text change, beside typing one key into it.
// Needs an X server (run under scripts/testenv/run-with.sh --display).
#include "linux_x11/x11_keyboard_hook.h"
#include "linux_x11/x11_text_paster.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QProcess>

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

// The separate application the paste goes to, with its text printed after every change.
struct Target {
    QProcess process;
    QByteArray lastLine;
    Target() {
        process.start(QStringLiteral(PASTE_TARGET), {});
        process.waitForStarted();
        spinUntil([&] { return readLines() && lastLine.startsWith("WINDOW "); });
        XSetInputFocus(injector(), lastLine.mid(7).toULong(), RevertToParent, CurrentTime);
        XSync(injector(), False);
    }
    ~Target() {
        process.kill();
        process.waitForFinished();
    }
    bool readLines() {
        process.waitForReadyRead(1);
        bool any = false;
        while (process.canReadLine()) {
            lastLine = process.readLine().trimmed();
            any = true;
        }
        return any;
    }
    void waitForChange() {
        spinUntil([&] { return readLines() && lastLine.startsWith("TEXT "); });
    }
};

void BM_TypeOneKeyFloor(benchmark::State& state) {
    Target target;
    for (auto _ : state) {
        inject(XK_x);
        target.waitForChange();
    }
}

void BM_PasteToTargetText(benchmark::State& state) {
    Target target;
    senvo::X11TextPaster paster;
    for (auto _ : state) {
        bool done = false;
        auto paste = [&]() -> QCoro::Task<> {
            co_await paster.paste(QStringLiteral("Befund unauffällig."));
            done = true;
        }();
        target.waitForChange(); // the text has arrived; the restore of the clipboard follows
        state.PauseTiming();
        spinUntil([&] { return done; });
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_InjectKeyFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyHookToDeliveredEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeOneKeyFloor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PasteToTargetText)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (!injector())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
