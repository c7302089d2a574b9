#!/usr/bin/env bash
# Installs every Debian package the client, its tests and its benchmarks need.
# Idempotent: packages already present are skipped by apt itself.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libhidapi-dev libsndfile1-dev nlohmann-json3-dev libsqlitecpp-dev libsqlite3-dev
  libx11-dev libxi-dev libxtst-dev libudev-dev libgl-dev
  # the backend's HTTP transport
  libcurl4-openssl-dev
  # QML at run time
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qttest qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtquick-shapes qml6-module-qtmultimedia
  # the save dialog of Qt Quick Dialogs lists folders with this one
  qml6-module-qt-labs-folderlistmodel
  qt6-qpa-plugins qml6-module-qt5compat-graphicaleffects
  # the toolkit's own texts in German (standard dialogs, text-field menus)
  qt6-translations-l10n
  # playback (FLAC is decoded by -good)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # test environment: display, session bus + keyring, sound, tools
  xvfb xauth x11-utils xdotool xclip imagemagick dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools
  pulseaudio pulseaudio-utils at-spi2-core python3-pyatspi espeak-ng sox flac sqlite3 curl
  # the test certificate authority of the TLS devserver
  openssl
  # an XEmbed tray host for the tray icon's tests
  trayer
  # a terminal (pastes with Ctrl+Shift+V) for the paste profiles' tests
  xterm
  # GLib's desktop-entry launcher (gio launch) starts the autostart entry in its test
  libglib2.0-bin
  # backend stand-in's offline recogniser
  pocketsphinx pocketsphinx-en-us libpocketsphinx-dev
  # Win32 backends: cross build, run under wine
  g++-mingw-w64-x86-64-posix wine wine64
  # fuzzing and benchmarks
  clang-14 libclang-rt-14-dev libbenchmark-dev
  # lint (qmllint and qmlcachegen come with qt6-declarative-dev-tools above)
  clang-format-14
  # the Debian package: icons rendered from the logo, dependencies from the binary, checkers
  librsvg2-bin dpkg-dev file python3 lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
