#!/usr/bin/env bash
# Builds the Windows SDK of the client: Qt and the client's other libraries for x86_64-w64-mingw32,
# from Debian 12's own source packages, with Debian's mingw-w64 g++ and Debian's host Qt as the
# host tools. The result is one relocatable prefix, packed as
# senvo-windows-sdk-<Qt version>-<hash>.tar.xz, the hash taken over this folder and the exact
# source packages and compilers that went in.
#
# It resumes where it stopped: each library has a build folder and a stamp under the work folder,
# and ccache keeps what was compiled. Run it again after an interruption (or in a later session on
# the same machine) and it goes on. Notes, times and sizes: README.md beside this file.
#
#   tools/windows-sdk/build.sh            fetch, build what is not built yet, pack
#   SENVO_SDK_WORK=DIR                    work folder (default /var/cache/senvo-windows-sdk)
#   SENVO_SDK_JOBS=N                      parallel compile jobs (default: the number of cores)
#   SENVO_SDK_SOURCES=DIR                 Debian source packages (.dsc with its tarballs) to take
#                                         before asking the archive (default ../shared/windows-sdk/
#                                         sources beside the project), for packages the archive
#                                         reached from here does not serve
#
# Runs as root (installs its build dependencies, adds the archive's source entry). Start it with
# `nice` when the machine has other work: it is hours of compiling on two cores.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=${SENVO_SDK_WORK:-/var/cache/senvo-windows-sdk}
given_sources=${SENVO_SDK_SOURCES:-$here/../../../shared/windows-sdk/sources}
jobs=${SENVO_SDK_JOBS:-$(nproc)}
prefix=$work/prefix
toolchain=$here/mingw-w64.cmake
triple=x86_64-w64-mingw32
host_cmake=/usr/lib/x86_64-linux-gnu/cmake

log() { printf '[windows-sdk %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

# The Debian source packages, in build order.
sources=(
  qt6-base qt6-shadertools qt6-declarative qt6-multimedia qt6-5compat qt6-httpserver
  sqlite3 sqlitecpp libogg flac libsndfile hidapi curl nlohmann-json3 qcoro qtkeychain
)

install_build_dependencies() {
  local packages=(
    cmake ninja-build ccache dpkg-dev xz-utils perl python3 tcl
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    # host tools of the same Qt version as the sources: moc, rcc, qmlcachegen, qsb, ...
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-shadertools-dev
    # the German translations of Qt's own texts: .qm files are the same on every system
    qt6-translations-l10n
  )
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# apt-get source needs a deb-src entry for the archive and suites the machine already uses.
ensure_source_entry() {
  local entry=/etc/apt/sources.list.d/senvo-deb-src.sources
  [[ -f $entry ]] && return
  local binary=/etc/apt/sources.list.d/debian.sources
  [[ -f $binary ]] || { echo "no $binary to derive the source entry from" >&2; exit 1; }
  sed -e 's/^Types: deb$/Types: deb-src/' "$binary" >"$entry"
  apt-get -o DPkg::Lock::Timeout=600 update -qq
}

unserved=()
fetch_sources() {
  mkdir -p "$work/src"
  local p missing=()
  for p in "${sources[@]}"; do
    compgen -G "$work/src/${p}_*.dsc" >/dev/null && [[ -f $work/src/.unpacked-$p ]] && continue
    local given
    given=$(compgen -G "$given_sources/${p}_*.dsc" | sort -V | tail -n 1 || true)
    if [[ -n $given ]]; then
      # dpkg-source checks the tarballs against the checksums the .dsc lists.
      log "unpacking the source of $p from $given"
      (cd "$work/src" && dpkg-source -x "$given" >"$work/src/$p.fetch.log" 2>&1) || { missing+=("$p"); continue; }
      cp "$given" "$work/src/"
      touch "$work/src/.unpacked-$p"
      continue
    fi
    log "fetching the source of $p"
    if ! (cd "$work/src" && apt-get source -qq "$p" >"$work/src/$p.fetch.log" 2>&1); then
      missing+=("$p")
      continue
    fi
    touch "$work/src/.unpacked-$p"
  done
  unserved=("${missing[@]}")
  if ((${#missing[@]})); then
    log "the archive did not serve the sources of: ${missing[*]} (see $work/src/<package>.fetch.log);" \
      "building what does not need them"
  fi
}

# The unpacked tree of a source package (dpkg-source names it <package>-<upstream version>; a few
# unpack under their upstream name, given second), or nothing when the archive did not serve it.
source_dir() {
  [[ -f $work/src/.unpacked-$1 ]] || return 0
  local d
  d=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | sort | tail -n 1)
  [[ -n $d ]] || d=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "${2:-$1}-*" | sort | tail -n 1)
  printf '%s' "$d"
}

# Hash of what decides the result: these scripts, the exact source packages and the compilers.
inputs_hash() {
  {
    cat "$here"/build.sh "$toolchain"
    cat "$work"/src/*.dsc
    "$triple-g++-posix" --version | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' qt6-base-dev-tools qt6-declarative-dev-tools qt6-shadertools-dev
  } | sha256sum | cut -c1-12
}

common_cmake_args=(
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DSENVO_WINDOWS_SDK="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_COMPILER_LAUNCHER=ccache
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  -DBUILD_TESTING=OFF
)
qt_cmake_args=(
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake"
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_MANUAL_TESTS=OFF
)

# build_cmake NAME SOURCE-DIR [cmake options...]: configure, build and install one library unless
# its stamp says it was built with the same options on the same libraries below it. A library
# whose source is missing is left out (and what is built without it is built again once it is in).
built=()
build_cmake() {
  local name=$1 src=$2
  shift 2
  if [[ -z $src ]]; then
    log "$name: left out, its source is missing"
    return
  fi
  local stamp=$work/stamps/$name build=$work/build/$name key
  key=$(printf '%s\n' "$src" "$@" "${common_cmake_args[@]}" "${built[@]}" | sha256sum | cut -c1-16)
  built+=("$name")
  if [[ -f $stamp && $(<"$stamp") == "$key" ]]; then
    log "$name: already built"
    return
  fi
  local start=$SECONDS
  log "$name: configuring"
  cmake -S "$src" -B "$build" "${common_cmake_args[@]}" "$@" >"$work/logs/$name.configure.log" 2>&1 ||
    { tail -n 40 "$work/logs/$name.configure.log" >&2; exit 1; }
  log "$name: building"
  cmake --build "$build" -j "$jobs" >"$work/logs/$name.build.log" 2>&1 ||
    { grep -B2 -A12 -m3 -E 'error|FAILED' "$work/logs/$name.build.log" >&2; exit 1; }
  cmake --install "$build" >"$work/logs/$name.install.log" 2>&1 ||
    { tail -n 20 "$work/logs/$name.install.log" >&2; exit 1; }
  mkdir -p "$work/stamps"
  echo "$key" >"$stamp"
  log "$name: done in $(((SECONDS - start) / 60)) min"
}

# ---- Qt ---------------------------------------------------------------------------------------
build_qt() {
  # qtbase: the modules the client links (Core, Gui, Widgets for the tray icon, Network,
  # Concurrent), the Windows platform plug-in, Schannel for TLS.
  build_cmake qtbase "$(source_dir qt6-base qtbase)" "${qt_cmake_args[@]}" \
    -DFEATURE_tabletevent=OFF `# Debian's source leaves out the Wintab headers (licence)` \
    -DFEATURE_schannel=ON -DFEATURE_openssl=OFF `# Windows' own TLS: no OpenSSL to ship` \
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_icu=OFF -DFEATURE_pkg_config=OFF
  # OpenGL stays on: the Windows platform plug-in of this Qt does not compile without it.

  # The target package only: its CMake files carry the shader macros that Qt Quick's build uses;
  # the shader compiler itself is the host's qsb.
  build_cmake qtshadertools "$(source_dir qt6-shadertools qtshadertools)" "${qt_cmake_args[@]}"

  # qtdeclarative: QML, Qt Quick, Controls (Basic and Fusion styles), Layouts, Shapes, Dialogs.
  build_cmake qtdeclarative "$(source_dir qt6-declarative qtdeclarative)" "${qt_cmake_args[@]}" \
    -DFEATURE_qml_debug=OFF `# no QML debugger port in a clinical client` \
    -DFEATURE_quick_designer=OFF -DFEATURE_qml_preview=OFF -DFEATURE_quickcontrols2_imagine=OFF \
    -DFEATURE_quickcontrols2_material=OFF -DFEATURE_quickcontrols2_universal=OFF \
    -DFEATURE_quickcontrols2_macos=OFF -DFEATURE_quickcontrols2_ios=OFF

  # qtmultimedia: capture and playback through Windows Media Foundation; no FFmpeg here.
  build_cmake qtmultimedia "$(source_dir qt6-multimedia qtmultimedia)" "${qt_cmake_args[@]}" \
    -DFEATURE_ffmpeg=OFF -DFEATURE_spatialaudio=OFF -DFEATURE_spatialaudio_quick3d=OFF

  # qt5compat: the graphical effects the page header uses.
  build_cmake qt5compat "$(source_dir qt6-5compat qt5compat)" "${qt_cmake_args[@]}"

  # qthttpserver: the loopback server that takes the single sign-on redirect.
  build_cmake qthttpserver "$(source_dir qt6-httpserver qthttpserver)" "${qt_cmake_args[@]}"

  # Qt's own German texts (file dialogs, text-field menus).
  mkdir -p "$prefix/translations"
  cp /usr/share/qt6/translations/qt*_de.qm "$prefix/translations/"
}

# ---- the client's other libraries --------------------------------------------------------------
build_sqlite() {
  local stamp=$work/stamps/sqlite3 src
  src=$(source_dir sqlite3)
  [[ -n $src ]] || { log "sqlite3: left out, its source is missing"; return; }
  built+=(sqlite3)
  [[ -f $stamp ]] && { log "sqlite3: already built"; return; }
  log "sqlite3: building"
  # The amalgamation is generated by the host compiler and tclsh; then one DLL from it, with the
  # options Debian's own build sets that the client relies on (foreign keys, column metadata).
  local build=$work/build/sqlite3
  mkdir -p "$build"
  (cd "$build" && "$src/configure" --disable-tcl --disable-readline >/dev/null && make sqlite3.c >/dev/null)
  local defines=(-DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1
    -DSQLITE_SECURE_DELETE -DSQLITE_THREADSAFE=1 -DSQLITE_API=__declspec\(dllexport\))
  "$triple-gcc-posix" -O2 -shared "${defines[@]}" -o "$build/libsqlite3-0.dll" "$build/sqlite3.c" \
    -Wl,--out-implib,"$build/libsqlite3.dll.a"
  install -D -m 644 "$build/sqlite3.h" "$prefix/include/sqlite3.h"
  install -D -m 644 "$build/sqlite3ext.h" "$prefix/include/sqlite3ext.h"
  install -D -m 644 "$build/libsqlite3.dll.a" "$prefix/lib/libsqlite3.dll.a"
  install -D -m 755 "$build/libsqlite3-0.dll" "$prefix/bin/libsqlite3-0.dll"
  mkdir -p "$work/stamps"
  touch "$stamp"
}

build_libraries() {
  build_sqlite
  build_cmake sqlitecpp "$(source_dir sqlitecpp)" -DBUILD_SHARED_LIBS=OFF \
    -DSQLITECPP_INTERNAL_SQLITE=OFF `# the SQLite built above, not a bundled copy` \
    -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF -DSQLITECPP_BUILD_TESTS=OFF \
    -DSQLITECPP_BUILD_EXAMPLES=OFF
  build_cmake libogg "$(source_dir libogg)" -DBUILD_SHARED_LIBS=ON -DINSTALL_DOCS=OFF
  build_cmake flac "$(source_dir flac)" -DBUILD_SHARED_LIBS=ON -DBUILD_CXXLIBS=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
    -DWITH_OGG=ON
  # FLAC (in Ogg or not) is all the client writes and reads; MPEG, Vorbis and Opus stay out.
  build_cmake libsndfile "$(source_dir libsndfile)" -DBUILD_SHARED_LIBS=ON -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
    -DINSTALL_PKGCONFIG_MODULE=OFF
  build_cmake hidapi "$(source_dir hidapi)" -DBUILD_SHARED_LIBS=ON -DHIDAPI_WITH_TESTS=OFF
  # libcurl: HTTP(S) only, TLS through Schannel (Windows' own certificate store).
  build_cmake curl "$(source_dir curl)" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DHTTP_ONLY=ON -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON
  build_cmake nlohmann-json "$(source_dir nlohmann-json3 json)" -DJSON_BuildTests=OFF \
    -DJSON_Install=ON
  build_cmake qcoro "$(source_dir qcoro)" "${qt_cmake_args[@]}" -DUSE_QT_VERSION=6 \
    -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QML=ON -DQCORO_WITH_QUICK=ON -DQCORO_WITH_QTTEST=OFF
  # QtKeychain: the Windows credential store (no libsecret on Windows).
  build_cmake qtkeychain "$(source_dir qtkeychain)" "${qt_cmake_args[@]}" -DBUILD_WITH_QT6=ON \
    -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF
}

# The mingw runtime DLLs every binary of the prefix needs beside it on Windows.
copy_runtime() {
  local dll found
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found=$("$triple-g++-posix" -print-file-name="$dll")
    [[ -f $found ]] || found=$(find /usr/lib/gcc/$triple /usr/$triple -name "$dll" | head -n 1)
    install -m 755 "$found" "$prefix/bin/$dll"
  done
}

pack() {
  local name tarball
  name=senvo-windows-sdk-$(dpkg-query -W -f='${Version}' qt6-base-dev-tools | cut -d+ -f1)-$(inputs_hash)
  tarball=$work/$name.tar.xz
  log "packing $tarball"
  tar -C "$prefix" --transform "s,^\.,$name," -cJf "$tarball" .
  log "size: $(du -sh "$prefix" | cut -f1) unpacked, $(du -h "$tarball" | cut -f1) packed"
}

main() {
  mkdir -p "$work/logs"
  install_build_dependencies
  ensure_source_entry
  fetch_sources
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  local start=$SECONDS
  build_qt
  build_libraries
  copy_runtime
  if ((${#unserved[@]})); then
    echo "Not packed: the archive did not serve the sources of ${unserved[*]}." >&2
    exit 1
  fi
  pack
  log "all built in $(((SECONDS - start) / 60)) min"
}

main "$@"
