# The Qt-free Win32 backends as a library of their own: linked by senvo_native_tools in a
# Windows build, and built with their tests by the mingw-w64 cross build run under wine.
set(_win32_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(senvo_win32_native STATIC
  ${_win32_dir}/win32_keyboard_hook.h ${_win32_dir}/win32_keyboard_hook.cpp
  ${_win32_dir}/win32_text_paster.h ${_win32_dir}/win32_text_paster.cpp
  ${_win32_dir}/win32_window_focus.h ${_win32_dir}/win32_window_focus.cpp
  ${_win32_dir}/win32_window_operations.h ${_win32_dir}/win32_window_operations.cpp
  ${_win32_dir}/win32_run_at_login.h ${_win32_dir}/win32_run_at_login.cpp
)
target_include_directories(senvo_win32_native PUBLIC ${_win32_dir}/..)
target_compile_definitions(senvo_win32_native PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(senvo_win32_native PUBLIC user32 gdi32 dwmapi kernel32 advapi32)
