# The Windows build's libraries from the vcpkg manifest (vcpkg.json), found through their own
# CMake packages. hidapi and libsndfile get the target names the Linux build takes from
# pkg-config, so the part folders link the same names on both systems. There is no udev on
# Windows: the HID device watch enumerates instead.
find_package(hidapi CONFIG REQUIRED)
find_package(SndFile CONFIG REQUIRED)
add_library(PkgConfig::HIDAPI INTERFACE IMPORTED)
target_link_libraries(PkgConfig::HIDAPI INTERFACE hidapi::hidapi)
add_library(PkgConfig::SNDFILE INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SNDFILE INTERFACE SndFile::sndfile)

# MSVC: the sources are UTF-8 (German texts), and Qt 6 needs the standard __cplusplus value.
if(MSVC)
  add_compile_options(/utf-8 /Zc:__cplusplus /permissive-)
endif()
