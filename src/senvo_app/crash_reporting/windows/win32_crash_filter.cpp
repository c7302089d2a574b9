/*
 * Writes the crash marker on Windows, from the unhandled-exception filter or from
 * writeCrashMarker. installCrashFilter first turns the path into a ready NT object description and
 * copies the header, and registers the filter last, so a crash finds both complete. An atomic flag
 * shared by the two writers lets only the first one open the file. Both then write the same
 * opening lines, their own details and a stack walked from a CONTEXT: that of the exception in the
 * filter, the current one in writeCrashMarker.
 */
#include "win32_crash_filter.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace senvo::win32 {

namespace {

constexpr int maxFrames = 64;

// Everything the filter touches is prepared at install time in plain static storage. The
// marker is opened by its NT path with NtCreateFile: CreateFileW would convert the path on the
// process heap, which may be what the crash broke.
wchar_t markerPath[MAX_PATH * 4];
UNICODE_STRING markerPathString;
// Points to markerPathString, which in turn points to markerPath. All three are static because
// openMarker follows this chain long after the install has returned.
OBJECT_ATTRIBUTES markerAttributes;
char markerHeader[64 * 1024];
std::size_t markerHeaderLength = 0;
std::atomic<bool> markerWritten{false};
bool installed = false;
// Null when no filter was registered before; onUnhandledException then leaves the exception to the
// system's default handling.
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
// The stack walk's state: static, because a stack overflow leaves the filter little stack.
CONTEXT walkContext;

// WriteFile takes a 32-bit length, so larger data goes out in chunks of at most 0x10000000 bytes.
// An error or an empty write ends the loop quietly and leaves a shorter marker.
void writeAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0)
            return;
        data += written;
        size -= written;
    }
}

void writeText(HANDLE file, const char* text) {
    writeAll(file, text, std::strlen(text));
}

// Fills the buffer from its end, so the digits need no reversing: 26 in base 16 stores 'a', then
// '1' before it, and writes "1a". The do-while makes zero come out as "0".
void writeNumber(HANDLE file, unsigned long long value, unsigned base) {
    char digits[32];
    int at = sizeof digits;
    do {
        digits[--at] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && at > 0);
    writeAll(file, digits + at, sizeof digits - static_cast<std::size_t>(at));
}

// FILETIME counts steps of 100 ns since 1601. One second after the Unix epoch is
// 116444736010000000 ticks; less the offset that leaves 10000000, and the division gives 1. An
// earlier clock gives 0, since the unsigned subtraction would wrap round.
unsigned long long unixSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr unsigned long long ticksPerSecond = 10000000ULL;
    constexpr unsigned long long unixEpochInTicks = 116444736000000000ULL; // since 1601
    return ticks > unixEpochInTicks ? (ticks - unixEpochInTicks) / ticksPerSecond : 0;
}

// Returns string literals only, so naming an exception needs no formatting and no memory.
const char* exceptionName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_STACK_OVERFLOW:
        return "EXCEPTION_STACK_OVERFLOW";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_INT_OVERFLOW:
        return "EXCEPTION_INT_OVERFLOW";
    case EXCEPTION_IN_PAGE_ERROR:
        return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_FLT_INVALID_OPERATION:
        return "EXCEPTION_FLT_INVALID_OPERATION";
    case EXCEPTION_FLT_OVERFLOW:
        return "EXCEPTION_FLT_OVERFLOW";
    case EXCEPTION_BREAKPOINT:
        return "EXCEPTION_BREAKPOINT";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        return "EXCEPTION_NONCONTINUABLE_EXCEPTION";
    case EXCEPTION_INVALID_DISPOSITION:
        return "EXCEPTION_INVALID_DISPOSITION";
    case 0xC0000374:
        return "STATUS_HEAP_CORRUPTION";
    case 0xE06D7363: // what the Microsoft C++ runtime throws
        return "C++ exception";
    default:
        return "unknown exception";
    }
}

// "frame=" lines from `start` outwards, by the unwind tables every x64 image carries (.pdata).
void writeFrames(HANDLE file, const CONTEXT& start) {
#if defined(_M_X64) || defined(__x86_64__)
    // Works on a copy because each step overwrites the registers with those of the caller.
    walkContext = start;
    // Ends at a zero instruction pointer, which marks the outermost frame, or after 64 frames. The
    // address is written before unwinding, so the first line is the starting instruction itself.
    for (int i = 0; i < maxFrames && walkContext.Rip != 0; ++i) {
        writeText(file, "frame=");
        writeNumber(file, walkContext.Rip, 16);
        writeText(file, "\n");
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(walkContext.Rip, &imageBase, nullptr);
        if (!function) {
            // A leaf function keeps no unwind data: its return address is on top of the stack.
            if (walkContext.Rsp == 0)
                break;
            // With Rsp at 0x1000 the return address is read from there and Rsp moves to 0x1008,
            // just as the function's own return would do.
            walkContext.Rip = *reinterpret_cast<const DWORD64*>(walkContext.Rsp);
            walkContext.Rsp += sizeof(DWORD64);
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisherFrame = 0;
        // Undoes the function's prologue in walkContext, leaving Rip and Rsp as they are in its
        // caller. UNW_FLAG_NHANDLER asks for the unwinding alone, without looking for an exception
        // handler.
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, walkContext.Rip, function, &walkContext,
                         &handlerData, &establisherFrame, nullptr);
    }
#else
    (void)file;
    (void)start;
#endif
}

HANDLE openMarker() {
    HANDLE file = INVALID_HANDLE_VALUE;
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
        NtCreateFile(&file, FILE_GENERIC_WRITE | SYNCHRONIZE, &markerAttributes, &status, nullptr,
                     FILE_ATTRIBUTE_NORMAL, 0, FILE_OVERWRITE_IF,
                     FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    // An NTSTATUS below zero is an error.
    return result >= 0 ? file : INVALID_HANDLE_VALUE;
}

// "\??\C:\folder\crash-1.marker" for a drive path, "\??\UNC\server\share\..." for a share.
bool prepareMarkerPath(std::wstring_view path) {
    wchar_t full[std::size(markerPath)];
    // The view need not end in a zero, which GetFullPathNameW requires, hence the copy.
    const std::wstring input(path);
    const DWORD length = GetFullPathNameW(input.c_str(), std::size(full), full, nullptr);
    // When the buffer is too small, the call returns the size it needs instead of the length
    // written, so a value at or above the buffer size means that nothing usable is in it.
    if (length == 0 || length >= std::size(full))
        return false;
    std::wstring_view rest(full, length);
    std::wstring_view prefix = L"\\??\\";
    if (rest.starts_with(L"\\\\?\\")) {
        rest.remove_prefix(4);
    } else if (rest.starts_with(L"\\\\")) {
        rest.remove_prefix(2);
        prefix = L"\\??\\UNC\\";
    }
    // Equality is rejected too, because the terminating zero needs a place.
    if (prefix.size() + rest.size() >= std::size(markerPath))
        return false;
    std::wmemcpy(markerPath, prefix.data(), prefix.size());
    std::wmemcpy(markerPath + prefix.size(), rest.data(), rest.size());
    const std::size_t size = prefix.size() + rest.size();
    markerPath[size] = L'\0';
    markerPathString.Buffer = markerPath;
    markerPathString.Length = static_cast<USHORT>(size * sizeof(wchar_t));
    markerPathString.MaximumLength = static_cast<USHORT>((size + 1) * sizeof(wchar_t));
    InitializeObjectAttributes(&markerAttributes, &markerPathString, OBJ_CASE_INSENSITIVE, nullptr,
                               nullptr);
    return true;
}

// The header is followed directly by "time=", so unless it is empty it must end in a newline.
void writeMarkerStart(HANDLE file, const char* kind) {
    writeAll(file, markerHeader, markerHeaderLength);
    writeText(file, "time=");
    writeNumber(file, unixSeconds(), 10);
    writeText(file, "\nkind=");
    writeText(file, kind);
    writeText(file, "\n");
}

void writeExceptionMarker(const EXCEPTION_POINTERS& pointers) {
    const HANDLE file = openMarker();
    if (file == INVALID_HANDLE_VALUE)
        return;
    const EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
    writeMarkerStart(file, "exception");
    writeText(file, "type=");
    writeText(file, exceptionName(record.ExceptionCode));
    writeText(file, "\nmessage=Unhandled exception 0x");
    writeNumber(file, record.ExceptionCode, 16);
    writeText(file, " at 0x");
    writeNumber(file, reinterpret_cast<std::uintptr_t>(record.ExceptionAddress), 16);
    // For an access violation the first parameter tells the kind of access and the second the
    // address it was aimed at. Reading through a null pointer thus adds ", reading address 0x0" to
    // the message.
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        const ULONG_PTR operation = record.ExceptionInformation[0];
        writeText(file, operation == 0   ? ", reading address 0x"
                        : operation == 8 ? ", executing address 0x"
                                         : ", writing address 0x");
        writeNumber(file, record.ExceptionInformation[1], 16);
    }
    writeText(file, "\n");
    if (pointers.ContextRecord)
        writeFrames(file, *pointers.ContextRecord);
    FlushFileBuffers(file);
    CloseHandle(file);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
    // The flag is taken last in this condition, so a call without an exception record does not use
    // up the one marker.
    if (pointers && pointers->ExceptionRecord && !markerWritten.exchange(true))
        writeExceptionMarker(*pointers);
    // End as the process would have without us.
    return previousFilter ? previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

bool installCrashFilter(std::wstring_view path, std::string_view header) {
    // installed is tested first, so a second install cannot overwrite the buffers a live filter
    // relies on. prepareMarkerPath comes last because it fills static storage, and does so only
    // once the path is known to fit.
    if (installed || header.size() > sizeof markerHeader || !prepareMarkerPath(path))
        return false;
    std::memcpy(markerHeader, header.data(), header.size());
    markerHeaderLength = header.size();
    markerWritten = false;
    // A stack overflow leaves the filter only what Windows keeps in reserve: ask for more on
    // this thread (the UI thread, which installs it).
    ULONG stackGuarantee = 64 * 1024;
    SetThreadStackGuarantee(&stackGuarantee);
    // Registered only now that path, header and flag are ready, since a crash on another thread
    // may call the filter at once.
    previousFilter = SetUnhandledExceptionFilter(onUnhandledException);
    installed = true;
    return true;
}

// The filter set before the install comes back; without one, the null pointer restores the default
// handling.
void uninstallCrashFilter() {
    if (!installed)
        return;
    SetUnhandledExceptionFilter(previousFilter);
    previousFilter = nullptr;
    installed = false;
}

// Taking the flag here also keeps the filter from replacing this marker if the process then dies
// of an exception. The details must end in a newline unless they are empty, as the frame lines
// follow directly.
bool writeCrashMarker(const char* kind, std::string_view details) {
    if (!installed || markerWritten.exchange(true))
        return false;
    const HANDLE file = openMarker();
    if (file == INVALID_HANDLE_VALUE)
        return false;
    writeMarkerStart(file, kind);
    writeAll(file, details.data(), details.size());
    CONTEXT here;
    // Captures the registers at this point, so the first frame lies in this function and its
    // callers follow.
    RtlCaptureContext(&here);
    writeFrames(file, here);
    FlushFileBuffers(file);
    CloseHandle(file);
    return true;
}

} // namespace senvo::win32
