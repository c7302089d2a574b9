#!/usr/bin/env bash
# One client per user and data folder, with the real binary on a private display: a second start
# hands over to the running client (its window comes back above a window that covered it and
# gets the focus) and exits 0 without starting anything; after the running client was killed
# with SIGKILL, leaving its socket behind, the next start runs; of two clients started at once
# exactly one runs; a client with another data folder runs beside it.
set -euo pipefail
binary=${1:?client binary}
root=$SENVO_TEST_ROOT
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done' EXIT

fail() { echo "FAIL: $*"; for f in "$root"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }

# Starts a client in the background with its output in $root/$1.log; sets $started.
start() {
  "$binary" >"$root/$1.log" 2>&1 &
  started=$!
  pids+=("$started")
}
wait_for_login() {
  for _ in $(seq 300); do
    grep -q "Showing the login app" "$root/$1.log" && return 0
    kill -0 "$2" 2>/dev/null || fail "client $1 exited early"
    sleep 0.05
  done
  fail "client $1 never showed the login app"
}
client_window() {
  { xdotool search --onlyvisible --pid "$1" --name '^senvo$' 2>/dev/null || true; } | head -n 1
}
# Top-level windows from bottom to top (xwininfo lists the top first).
stacking() { xwininfo -root -children | awk '/^ +0x/ {print $1}' | tac; }
above() { # above LOWER UPPER: whether UPPER is stacked above LOWER
  local order; order=$(stacking)
  local lower upper
  lower=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$1")" | cut -d: -f1)
  upper=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$2")" | cut -d: -f1)
  [[ -n "$lower" && -n "$upper" && "$upper" -gt "$lower" ]]
}

# 1. The first client runs; a window covering it takes the focus.
start first; first=$started
wait_for_login first "$first"
window=""
for _ in $(seq 100); do window=$(client_window "$first"); [[ -n "$window" ]] && break; sleep 0.05; done
[[ -n "$window" ]] || fail "no window of the first client"
xmessage -geometry 700x700+0+0 -name cover "covering the client" &
pids+=($!)
cover=""
for _ in $(seq 100); do cover=$({ xdotool search --onlyvisible --classname '^cover$' 2>/dev/null || true; } | head -n 1); [[ -n "$cover" ]] && break; sleep 0.05; done
[[ -n "$cover" ]] || fail "the covering window did not appear"
xdotool windowfocus "$cover"
above "$window" "$cover" || fail "the covering window is not above the client"

# 2. A second start hands over and exits 0 before doing anything else.
status=0
timeout 20 "$binary" >"$root/second.log" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "the second start exited with $status"
grep -q "Senvo is already running: showing its window" "$root/second.log" || fail "no hand-over line"
if grep -q -e "Showing the" -e "keyring" -e "database" -e "Set Floating" "$root/second.log"; then
  fail "the second start did more than hand over"
fi
grep -q "Another start asked for the window" "$root/first.log" || fail "the first client was not asked"
for _ in $(seq 100); do above "$cover" "$window" && break; sleep 0.05; done
above "$cover" "$window" || fail "the first client's window was not raised"
focus=""
for _ in $(seq 100); do
  focus=$(xdotool getwindowfocus 2>/dev/null || true)
  [[ "$focus" == "$window" ]] && break
  sleep 0.05
done
[[ "$focus" == "$window" ]] || fail "the first client's window has no focus (focus: $focus)"
kill -0 "$first" || fail "the first client ended"

# 3. Killed hard, the first client leaves its socket; the next start runs all the same and takes
# the socket over.
ls "$XDG_RUNTIME_DIR"/senvo-*.socket >/dev/null || fail "no socket of the running client"
kill -9 "$first"; wait "$first" 2>/dev/null || true
ls "$XDG_RUNTIME_DIR"/senvo-*.socket >/dev/null || fail "the killed client's socket is gone already"
start third; third=$started
wait_for_login third "$third"
# It listens in the dead client's place: the next start hands over to it.
status=0
timeout 20 "$binary" >"$root/after-third.log" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "a start after the restart exited with $status"
grep -q "Another start asked for the window" "$root/third.log" || fail "the restarted client does not listen"
kill "$third"; wait "$third" 2>/dev/null || true

# 4. Two starts at once: one runs, the other hands over to it and exits 0.
start fourth; fourth=$started
start fifth; fifth=$started
ended="" running=""
for _ in $(seq 400); do
  if ! kill -0 "$fourth" 2>/dev/null; then ended=$fourth running=$fifth; break; fi
  if ! kill -0 "$fifth" 2>/dev/null; then ended=$fifth running=$fourth; break; fi
  sleep 0.05
done
[[ -n "$ended" ]] || fail "both of two clients started at once keep running"
status=0; wait "$ended" || status=$?
[[ $status -eq 0 ]] || fail "the start that lost exited with $status"
sleep 1
kill -0 "$running" 2>/dev/null || fail "the start that won ended"

# 5. Another data folder is another client.
export XDG_DATA_HOME="$root/other-data"
mkdir -p "$XDG_DATA_HOME"
start other; other=$started
wait_for_login other "$other"
kill -0 "$running" 2>/dev/null || fail "the first data folder's client ended"
echo "single instance: hand-over, raise and focus, stale socket, simultaneous starts and separate data folders pass"
