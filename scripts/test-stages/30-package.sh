#!/usr/bin/env bash
# Builds the Debian package with the release preset (the client and what the package needs,
# no tests), runs lintian, desktop-file-validate and appstreamcli on it, unpacks it and starts
# the unpacked client on a private display to its login window, and checks that the packaged
# binary ignores SENVO_BACKEND_URL. Its backend is a loopback address here, so that a listener
# of this stage can play it; an operator's build names theirs (docs/packaging.md).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=build/package-check
backend_port=47391

cmake --preset release -B "$build" -DSENVO_BACKEND_BASE_URL="https://127.0.0.1:$backend_port" >/dev/null
cmake --build "$build"
rm -rf "$build/package"
(cd "$build" && cpack >/dev/null)
deb=$(ls "$build"/package/senvo_*.deb)
echo "package: $deb"

# Errors fail the stage; the warnings that remain are explained in docs/packaging.md.
lintian --fail-on error --tag-display-limit 0 "$deb"

unpacked="$build/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate-tree --no-net "$unpacked"
test -f "$unpacked/usr/share/senvo/senvo-licenses.json"
# The override is compiled out, not merely unused: the binary does not even name the variable.
if grep -q SENVO_BACKEND_URL "$unpacked/usr/bin/senvo"; then
  echo "the packaged binary still reads SENVO_BACKEND_URL"; exit 1
fi

scripts/testenv/run-with.sh --display --keyring -- \
  tests/e2e/startup.sh "$unpacked/usr/bin/senvo" "$PWD/artifacts/package"
scripts/testenv/run-with.sh --display --keyring -- \
  tests/package/backend-override.sh "$unpacked/usr/bin/senvo" ignored "$backend_port"
