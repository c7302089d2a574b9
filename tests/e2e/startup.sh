#!/usr/bin/env bash
# Starts the real client on a private display: it must show the login app (no stored session)
# in a 450 × 600 window. Leaves a screenshot in artifacts/ for a person to look at.
set -euo pipefail
binary=${1:?client binary}
artifacts=${2:?artifacts folder}
mkdir -p "$artifacts"
log="$SENVO_TEST_ROOT/client.log"

"$binary" >"$log" 2>&1 &
client=$!
trap 'kill $client 2>/dev/null || true' EXIT

for _ in $(seq 200); do
  grep -q "Showing the login app" "$log" && break
  kill -0 $client 2>/dev/null || { echo "client exited early:"; cat "$log"; exit 1; }
  sleep 0.05
done
grep -q "Showing the login app" "$log" || { echo "login app never shown:"; cat "$log"; exit 1; }

geometry=""
for _ in $(seq 100); do
  geometry=$(xwininfo -name senvo 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [[ "$geometry" == "450x600" ]] && break
  sleep 0.05
done
[[ "$geometry" == "450x600" ]] || { echo "window is $geometry, expected 450x600"; exit 1; }

sleep 0.3 # let the first frames settle before the picture
import -window root -crop 450x600+0+0 "$artifacts/startup-login.png"
echo "startup: login app shown in a 450x600 window; screenshot in $artifacts/startup-login.png"
