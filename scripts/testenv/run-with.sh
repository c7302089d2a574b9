#!/usr/bin/env bash
# Runs one command in a private test environment:
#   run-with.sh [--display] [--keyring] [--pulse] -- COMMAND [ARGS...]
# Always: a fresh temporary HOME, XDG folders and documents folder, removed afterwards, so no
# test sees the developer's own settings, keyring or files. Without --display Qt draws offscreen.
#   --display  a private Xvfb server (DISPLAY is set, Qt uses xcb)
#   --keyring  a private session bus with an unlocked gnome-keyring Secret Service
#   --pulse    a private PulseAudio daemon with a virtual microphone (see pulse.sh)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

want_display=0 want_keyring=0 want_pulse=0
while (($#)); do
  case "$1" in
    --display) want_display=1 ;;
    --keyring) want_keyring=1 ;;
    --pulse) want_pulse=1 ;;
    --) shift; break ;;
    *) echo "run-with.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
(($#)) || { echo "run-with.sh: no command given" >&2; exit 2; }

# The session bus must enclose everything else, so re-enter this script inside one.
if ((want_keyring)) && [[ -z "${SENVO_TESTENV_IN_BUS:-}" ]]; then
  args=()
  ((want_display)) && args+=(--display)
  ((want_pulse)) && args+=(--pulse)
  export SENVO_TESTENV_IN_BUS=1
  exec dbus-run-session -- "$0" --keyring "${args[@]}" -- "$@"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/senvo-test.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_CONFIG_HOME="$root/home/.config"
export XDG_DATA_HOME="$root/home/.local/share" XDG_CACHE_HOME="$root/home/.cache"
export XDG_DOCUMENTS_DIR="$root/home/Documents" SENVO_TEST_ROOT="$root"
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' > "$XDG_CONFIG_HOME/user-dirs.dirs"

if ((want_display)); then
  fifo="$root/displayfd"; mkfifo "$fifo"
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$fifo" >"$root/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 20 display_number <"$fifo" || { echo "run-with.sh: Xvfb did not start" >&2; cat "$root/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
  unset DISPLAY
fi

if ((want_keyring)); then
  # Unlock before anything can ask for the keyring: a locked keyring under a display would
  # block a write on a password prompt.
  printf 'senvo-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$root/keyring.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
      break
    fi
    sleep 0.05
  done
fi

if ((want_pulse)); then
  # shellcheck source=pulse.sh
  source "$here/pulse.sh"
  start_virtual_microphone "$root/pulse"
fi

"$@"
