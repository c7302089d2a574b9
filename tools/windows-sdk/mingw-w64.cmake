# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads: std::thread and Qt need
# them), looking for libraries in the mingw runtime and in the Windows SDK prefix named by
# SENVO_WINDOWS_SDK (the SDK's own build passes the prefix it is filling).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SENVO_WINDOWS_SDK)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SENVO_WINDOWS_SDK})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
