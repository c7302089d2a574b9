#!/usr/bin/env bash
# Installs what is missing, builds and runs the client. Without SENVO_BACKEND_URL it runs the
# client against the local stand-in of the backend (with a demo user); without a display it
# starts a private Xvfb server and tells how to look at the window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target senvo senvo_license_list senvo-devserver

binary=build/dev/src/senvo_app/senvo
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
trap 'exit 130' INT TERM

if [[ -z "${SENVO_BACKEND_URL:-}" ]]; then
  devserver_log=$(mktemp)
  build/dev/tools/senvo-devserver/senvo-devserver --user demo@senvo.test:demo-password >"$devserver_log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    url=$(sed -n 's/^senvo-devserver listening on //p' "$devserver_log")
    [[ -n "$url" ]] && break
    sleep 0.05
  done
  [[ -n "${url:-}" ]] || { echo "The local backend did not start:" >&2; cat "$devserver_log" >&2; exit 1; }
  export SENVO_BACKEND_URL=$url
  echo "Backend: the local stand-in at $url (sign in as demo@senvo.test / demo-password)."
fi
if [[ -z "${DISPLAY:-}" ]]; then
  xvfb_log=$(mktemp)
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>"$xvfb_log")
  pids+=($!)
  read -r -t 20 number <&3 || { echo "Xvfb did not start:" >&2; cat "$xvfb_log" >&2; exit 1; }
  export DISPLAY=":$number"
  echo "No display: the client runs on the virtual display $DISPLAY."
  echo "Look at it with:  DISPLAY=$DISPLAY import -window root /tmp/senvo.png"
fi
"$binary" "$@"
