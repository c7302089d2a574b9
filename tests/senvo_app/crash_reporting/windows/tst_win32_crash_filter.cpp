// Starts the victim, which installs the crash filter and dies, and reads what it left: the
// marker's lines, the process's exit status, and whether the stack walk reached the victim's
// own code.
#include "win32_check.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each case calls run(), which starts the victim in one mode and condenses the dead process into a
// Death; the helpers below take its marker apart for the checks. wmain has to fill these two
// strings before the first case, because run() builds the command line and the marker path from
// them.
std::wstring victimPath;
std::wstring folder;

// The defaults are what run() returns when the victim could not be started: an empty image range,
// so framesInImage() counts nothing.
struct Death {
    DWORD exitCode = 0;
    std::uintptr_t imageBase = 0;
    std::uintptr_t imageSize = 0;
    std::string marker; // empty: none written
    bool markerExists = false;
};

// exists is taken right after opening, so an empty marker can be told from a missing one; both
// return an empty string.
std::string readFile(const std::wstring& path, bool& exists) {
    std::ifstream in(path.c_str(), std::ios::binary);
    exists = in.good();
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

Death run(const wchar_t* mode) {
    Death death;
    const std::wstring marker = folder + L"\\crash-" + mode + L".marker";
    // The name depends only on folder and mode, so a leftover marker would pass for one this run
    // wrote.
    DeleteFileW(marker.c_str());

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CHECK(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // The pipe's attributes make both ends inheritable; the victim should get only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // The quotes keep paths with spaces as single arguments. The mode is unquoted and must not
    // contain spaces, or the victim's argc would not be 3.
    std::wstring commandLine = L"\"" + victimPath + L"\" \"" + marker + L"\" " + mode;
    const bool started = CreateProcessW(victimPath.c_str(), commandLine.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
    // While this process holds a write end, the pipe never reports its end and the read loop below
    // would hang after the victim's death.
    CloseHandle(writeEnd);
    CHECK(started);
    if (!started) {
        CloseHandle(readEnd);
        return death;
    }
    std::string output;
    char buffer[256];
    DWORD got = 0;
    // Reading to the end comes before waiting: a victim blocked on a full pipe would never exit.
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    CloseHandle(readEnd);
    CHECK(WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &death.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    unsigned long long base = 0;
    unsigned long size = 0;
    CHECK(std::sscanf(output.c_str(), "%llx %lx", &base, &size) == 2);
    death.imageBase = base;
    death.imageSize = size;
    death.marker = readFile(marker, death.markerExists);
    return death;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Matches the key with its "=" at the line start, and the first such line wins. The value stays
// percent-encoded, as in "std%3A%3Aruntime_error".
std::string value(const std::string& marker, const std::string& key) {
    for (const auto& line : lines(marker))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "<none>";
}

std::vector<std::uintptr_t> frames(const std::string& marker) {
    std::vector<std::uintptr_t> out;
    for (const auto& line : lines(marker))
        if (line.rfind("frame=", 0) == 0)
            out.push_back(static_cast<std::uintptr_t>(std::stoull(line.substr(6), nullptr, 16)));
    return out;
}

// The range is half open: with base 0x140000000 and size 0x5000, 0x140004fff counts and
// 0x140005000 does not.
int framesInImage(const Death& death) {
    int inside = 0;
    for (auto frame : frames(death.marker))
        if (frame >= death.imageBase && frame < death.imageBase + death.imageSize)
            ++inside;
    return inside;
}

long long nowSeconds() {
    return static_cast<long long>(std::time(nullptr));
}

// The text must equal the victim's header constant. Ending at "time=" also requires the time line
// to follow it directly, while leaving its value open.
void checkHeader(const Death& death) {
    CHECK(death.marker.rfind("release=senvo%400.1.0%2B7\ndist=7\nenvironment=production\ntime=",
                             0) == 0);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tst_win32_crash_filter <victim.exe>\n");
        return 2;
    }
    // CTest passes the victim's Linux path; wine sees the Linux root as drive Z:.
    victimPath = argv[1];
    // "/b/victim.exe" becomes "Z:/b/victim.exe" here and "Z:\b\victim.exe" after the loop.
    if (victimPath.starts_with(L"/"))
        victimPath = L"Z:" + victimPath;
    for (auto& c : victimPath)
        if (c == L'/')
            c = L'\\';
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its path with a backslash, so none is added. The process id keeps
    // simultaneous runs apart.
    folder = std::wstring(temp) + L"senvo-crash-filter-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);

    runCase("an access violation leaves a marker and ends the process with its code", [] {
        const long long before = nowSeconds();
        const Death death = run(L"access-violation");
        CHECK_EQ(static_cast<long long>(death.exitCode), static_cast<long long>(0xC0000005));
        CHECK(death.markerExists);
        checkHeader(death);
        const long long time = std::stoll(value(death.marker, "time"));
        CHECK(time >= before && time <= nowSeconds());
        CHECK_EQ(value(death.marker, "kind"), std::string("exception"));
        CHECK_EQ(value(death.marker, "type"), std::string("EXCEPTION_ACCESS_VIOLATION"));
        const std::string message = value(death.marker, "message");
        CHECK(message.rfind("Unhandled exception 0xc0000005 at 0x", 0) == 0);
        CHECK(message.find(", writing address 0x0") != std::string::npos);
        // The faulting function and its caller, wmain, both in the victim's image.
        CHECK(framesInImage(death) >= 2);
        const auto all = frames(death.marker);
        // The innermost frame must be the victim's own code, not the filter's or the system's; the
        // empty() test guards front().
        CHECK(!all.empty() && all.front() >= death.imageBase &&
              all.front() < death.imageBase + death.imageSize);
    });

    runCase("the first marker wins over a crash that follows it", [] {
        const Death death = run(L"terminate-then-crash");
        // This code shows that the second crash really happened after the marker was written.
        CHECK_EQ(static_cast<long long>(death.exitCode), static_cast<long long>(0xC0000005));
        checkHeader(death);
        CHECK_EQ(value(death.marker, "kind"), std::string("terminate"));
        CHECK_EQ(value(death.marker, "type"), std::string("std%3A%3Aruntime_error"));
        CHECK_EQ(value(death.marker, "message"), std::string("no disk"));
        CHECK(framesInImage(death) >= 2); // the caller's stack, wmain included
    });

    runCase("the filter that was there before still runs", [] {
        const Death death = run(L"chained");
        // The victim sets exitWith42 before installing the crash filter, so 42 means that the
        // crash filter passed the exception on.
        CHECK_EQ(static_cast<long long>(death.exitCode), 42LL);
        CHECK_EQ(value(death.marker, "type"), std::string("EXCEPTION_ACCESS_VIOLATION"));
    });

    runCase("after uninstalling, a crash leaves no marker", [] {
        const Death death = run(L"uninstalled");
        // Without this, a victim that returned normally with 5 would also leave no marker and
        // pass.
        CHECK_EQ(static_cast<long long>(death.exitCode), static_cast<long long>(0xC0000005));
        CHECK(!death.markerExists);
    });

    return checkResult();
}
