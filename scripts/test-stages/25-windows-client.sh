#!/usr/bin/env bash
# The whole client for Windows, cross-built with mingw-w64 against the Windows SDK that
# tools/windows-sdk/build.sh makes. Building that SDK takes hours, far more than a CI run has, so
# this stage takes a finished one: the folder or tarball named by SENVO_WINDOWS_SDK, or the newest
# tarball in ../shared/windows-sdk/ beside the project. Without one it says so in one line and the
# run goes on.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

sdk=${SENVO_WINDOWS_SDK:-}
if [[ -z $sdk ]]; then
  sdk=$(compgen -G "../shared/windows-sdk/senvo-windows-sdk-*.tar.xz" | sort -V | tail -n 1 || true)
fi
if [[ -z $sdk ]]; then
  echo "Windows client stage skipped: no Windows SDK (SENVO_WINDOWS_SDK is not set and ../shared/windows-sdk/ holds no senvo-windows-sdk-*.tar.xz; tools/windows-sdk/build.sh makes one)."
  exit 0
fi
if [[ -f $sdk ]]; then
  # A tarball unpacks once into the build folder, under its own name (the name carries its hash).
  name=$(basename "$sdk" .tar.xz)
  if [[ ! -d build/windows-sdk/$name ]]; then
    mkdir -p build/windows-sdk
    tar -C build/windows-sdk -xJf "$sdk"
  fi
  sdk=$PWD/build/windows-sdk/$name
fi
[[ -d $sdk/lib/cmake/Qt6 ]] || { echo "$sdk is not a Windows SDK: it has no lib/cmake/Qt6" >&2; exit 1; }

export SENVO_WINDOWS_SDK=$sdk
cmake --preset windows-mingw >/dev/null
cmake --build --preset windows-mingw
