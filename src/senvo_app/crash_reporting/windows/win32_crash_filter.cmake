# The Qt-free crash filter of Windows as a library of its own: linked by senvo_app in a Windows
# build, and built with its test by the mingw-w64 cross build run under wine.
set(_crash_filter_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(senvo_win32_crash_filter STATIC
  ${_crash_filter_dir}/win32_crash_filter.h ${_crash_filter_dir}/win32_crash_filter.cpp)
target_include_directories(senvo_win32_crash_filter PUBLIC ${_crash_filter_dir}/..)
target_compile_definitions(senvo_win32_crash_filter PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(senvo_win32_crash_filter PUBLIC kernel32 ntdll)
