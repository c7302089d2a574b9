#pragma once

#include <string_view>

// Crash markers on Windows, free of Qt: the unhandled-exception filter and the writer that the
// qFatal and terminate handlers use. The marker has the lines CrashMarkers::parseMarker reads.
namespace senvo::win32 {

// Installs a filter that leaves a marker at `markerPath` when the process dies of an exception
// nobody handles (access violation, stack overflow, illegal instruction, ...): the `header`
// lines given here, then "time=", "kind=exception", the exception's name as "type=", a
// "message=" with its code and address, and "frame=" lines from the faulting instruction
// outwards. Path (as its NT path) and header are prepared in static storage now: the filter runs
// in a process whose heap may be broken, so it allocates nothing and formats only numbers. The
// installing thread keeps stack in reserve for a stack overflow. Afterwards the previous filter
// runs, so the process ends as it would have (its exit status is the exception code). False,
// and nothing installed, when the path or the header is too long.
bool installCrashFilter(std::wstring_view markerPath, std::string_view header);

// Puts the previous filter back.
void uninstallCrashFilter();

// For deaths the process sees coming (qFatal, an exception nobody caught): writes the marker
// with `kind`, the `details` lines (already encoded) and the caller's stack. The first marker of
// the process wins: false when one was written already or no filter is installed.
bool writeCrashMarker(const char* kind, std::string_view details);

} // namespace senvo::win32
