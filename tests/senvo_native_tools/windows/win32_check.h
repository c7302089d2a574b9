/*
 * Counts failed checks in one global counter and turns them into printed results and an exit code.
 * CHECK and CHECK_EQ print a failure to stderr and raise the counter without leaving the case;
 * runCase compares the counter before and after a body to print PASS or FAIL. checkResult goes
 * last, as its value is meant to be returned from main. Window messages are handled only while
 * pumpUntil runs, so a test has to call it wherever it waits for a posted message to take effect.
 */
#pragma once

// A small harness for the Win32 tests (no Qt in the cross build): named cases, checks that
// report and go on, and a message pump that waits for a condition.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

// Being inline, it is one variable even if several source files include this header.
inline int checkFailures = 0;

// The do-while makes the macro a single statement, so it can follow an if without braces. The
// preprocessor splits arguments at commas inside braces, so a braced list has to be wrapped in
// parentheses.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "FAIL %s:%d: %s\n", __FILE__, __LINE__, #condition);              \
            ++checkFailures;                                                                       \
        }                                                                                          \
    } while (0)

// Binding both sides to references evaluates each argument once, although it is used for the
// comparison and again for the message. Both types need a describe overload.
#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto& a_ = (actual);                                                                 \
        const auto& e_ = (expected);                                                               \
        if (!(a_ == e_)) {                                                                         \
            std::fprintf(stderr, "FAIL %s:%d: %s == %s\n  actual:   %s\n  expected: %s\n",         \
                         __FILE__, __LINE__, #actual, #expected, describe(a_).c_str(),             \
                         describe(e_).c_str());                                                    \
            ++checkFailures;                                                                       \
        }                                                                                          \
    } while (0)

inline std::string describe(long long v) {
    return std::to_string(v);
}
inline std::string describe(const std::string& v) {
    return '"' + v + '"';
}
inline std::string describe(const std::wstring& v) {
    std::string out = "L\"";
    for (wchar_t c : v)
        out += c < 128 ? std::string(1, static_cast<char>(c))
                       : "\\u" + std::to_string(static_cast<int>(c));
    return out + '"';
}
template <typename A, typename B> std::string describe(const std::pair<A, B>& p) {
    return "(" + describe(p.first) + ", " + describe(p.second) + ")";
}
// Takes anything with begin(). Strings have it too, but the plain overloads above win for them.
// Items are described one by one, so nested lists work.
template <typename T>
requires requires(const T& t) {
    t.begin();
}
std::string describe(const T& list) {
    std::string out = "[";
    for (const auto& item : list)
        out += describe(item) + ", ";
    return out + "]";
}

// Runs this thread's messages until `done` holds or the timeout passes.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds returns true at once,
    // without handling any message.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // Sleeps until input arrives, but for 10 ms at most, so that a condition that changes
        // without a message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Sends one event only: a full key press takes a call with true and then one with false.
inline void sendKey(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

inline void runCase(const char* name, const std::function<void()>& body) {
    const int before = checkFailures;
    body();
    std::printf("%s %s\n", checkFailures == before ? "PASS" : "FAIL", name);
    // Flushed after each case, so the results so far are not lost if a later case crashes or
    // hangs.
    std::fflush(stdout);
}

inline int checkResult() {
    std::printf("%s\n", checkFailures ? "FAILED" : "ALL PASSED");
    return checkFailures ? 1 : 0;
}
