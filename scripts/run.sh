#!/usr/bin/env bash
# Installs what is missing, builds and runs the client. Without a display it starts a private
# Xvfb server and tells how to look at the window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target senvo

binary=build/dev/src/senvo_app/senvo
if [[ -z "${DISPLAY:-}" ]]; then
  xvfb_log=$(mktemp)
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>"$xvfb_log")
  read -r -t 20 number <&3 || { echo "Xvfb did not start:" >&2; cat "$xvfb_log" >&2; exit 1; }
  export DISPLAY=":$number"
  echo "No display: the client runs on the virtual display $DISPLAY."
  echo "Look at it with:  DISPLAY=$DISPLAY import -window root /tmp/senvo.png"
fi
exec "$binary" "$@"
