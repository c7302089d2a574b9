#!/usr/bin/env bash
# Builds the Win32 backends, the crash filter and their tests with mingw-w64 and runs them under
# wine inside a private Xvfb (window calls, clipboard, low-level keyboard hook and SendInput all
# need a display). The wine prefix is kept in the build folder: creating one takes most of a minute.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=build/win32
cmake -S tests/senvo_native_tools/windows -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

# There is no Windows build of Qt here: type-check the Qt code of the Windows build against Qt's
# own headers, so that it cannot rot unseen: the adapters of the Win32 backends, the HID backend
# (against hidapi's header, which is the same on every system: the Linux package's copy), the
# recording file writer (against libsndfile's header, likewise), and the crash markers over the
# exception filter. The window's key table checks its virtual-key
# codes against the Windows headers at compile time.
qt=/usr/include/x86_64-linux-gnu/qt6
mkdir -p "$build/include/hidapi"
cp /usr/include/hidapi/hidapi.h "$build/include/hidapi/"
cp /usr/include/sndfile.h "$build/include/"
x86_64-w64-mingw32-g++-posix -fsyntax-only -std=c++20 -Wall -Wextra -Wshadow -Werror \
  -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
  -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtQml" \
  -isystem "$qt/QtQmlIntegration" -isystem "$qt/QtConcurrent" \
  -isystem /usr/include/qcoro6 -isystem /usr/include/qcoro6/qcoro -isystem /usr/include/qcoro6/QCoro \
  -isystem "$build/include" \
  -Isrc -Isrc/senvo_native_tools -Isrc/senvo_app \
  src/senvo_native_tools/windows/win32_adapters.cpp src/senvo_native_tools/native/platform_native_tools.cpp \
  src/senvo_native_tools/hid/hidapi_backend.cpp src/senvo_native_tools/hid/hid_report_threads.cpp \
  src/senvo_native_tools/hid/hid_device_watch.cpp \
  src/senvo_native_tools/audio_recorder/audio_file_writer.cpp \
  src/senvo_app/crash_reporting/crash_marker.cpp src/senvo_app/crash_reporting/crash_marker_win32.cpp \
  src/senvo_app/utils/key_event_mapping.cpp src/senvo_app/utils/window_key_events.cpp
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/testenv/run-with.sh --display -- bash -c '
  wineboot --init >/dev/null 2>&1
  # A crashing test program gets its backtrace printed by winedbg instead of a dialog that
  # nobody closes (the crash filter test crashes on purpose).
  wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  status=0
  # A wine process that fails to come up right after the prefix was made exits at once with no
  # output (seen once in a fresh CI run); a second start of that test is what tells a real
  # failure from that.
  ctest --test-dir "$0" --output-on-failure --timeout 120 --repeat until-pass:2 || status=$?
  wineserver -k 2>/dev/null || true
  exit $status' "$build"
