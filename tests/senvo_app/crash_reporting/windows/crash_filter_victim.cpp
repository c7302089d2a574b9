// Installs the crash filter, writes its own image range to standard output and dies the way the
// second argument names. The first argument is the marker's path.
#include "windows/win32_crash_filter.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const char header[] = "release=senvo%400.1.0%2B7\ndist=7\nenvironment=production\n";

[[gnu::noinline]] void writeThroughNull(volatile int* where) {
    *where = 1;
}

LONG WINAPI exitWith42(EXCEPTION_POINTERS*) {
    ExitProcess(42);
}

void printImageRange() {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    std::printf("%llx %lx\n",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(base)),
                static_cast<unsigned long>(nt->OptionalHeader.SizeOfImage));
    std::fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    const std::wstring mode = argv[2];
    // No error dialog or debugger: the process simply ends with the exception's code.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (mode == L"chained")
        SetUnhandledExceptionFilter(exitWith42);
    if (!senvo::win32::installCrashFilter(argv[1], header))
        return 3;
    printImageRange();

    if (mode == L"access-violation" || mode == L"chained") {
        writeThroughNull(nullptr);
    } else if (mode == L"terminate-then-crash") {
        // As the terminate handler does; the crash that follows must not replace its marker.
        if (!senvo::win32::writeCrashMarker("terminate",
                                            "type=std%3A%3Aruntime_error\nmessage=no disk\n"))
            return 4;
        writeThroughNull(nullptr);
    } else if (mode == L"uninstalled") {
        senvo::win32::uninstallCrashFilter();
        writeThroughNull(nullptr);
    }
    return 5;
}
