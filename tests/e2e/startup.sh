#!/usr/bin/env bash
# Starts the real client on a private display: it must show the login app (no stored session)
# in a window resized to 450 × 600 logical pixels, which the window operations turn into
# trunc(450 × dpi / 110) × trunc(600 × dpi / 110) device pixels, drawn by the renderer that fits
# the display. Leaves a screenshot in artifacts/ for a person to look at.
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

# How it draws. The private Xvfb offers no direct rendering (no DRI3, no DRI2), so OpenGL would
# be rasterised in software there: the client draws with Qt Quick's software renderer and loads no
# OpenGL driver at all, unless a renderer is named through Qt's own variables.
picture=startup-login
if [[ -n "${QSG_RHI_BACKEND:-}${QT_QUICK_BACKEND:-}" ]]; then
  picture=startup-login-opengl
  grep -q "software renderer" "$log" && { echo "renderer chosen over Qt's variables:"; cat "$log"; exit 1; }
  grep -q swrast_dri "/proc/$client/maps" || { echo "OpenGL driver not loaded with QSG_RHI_BACKEND=$QSG_RHI_BACKEND"; exit 1; }
else
  grep -q "drawing with Qt Quick's software renderer" "$log" || { echo "software renderer not chosen:"; cat "$log"; exit 1; }
  if grep -qE "swrast_dri|libLLVM|libGLX_mesa" "/proc/$client/maps"; then
    echo "an OpenGL driver is loaded although the software renderer draws:"
    grep -E "swrast_dri|libLLVM|libGLX_mesa" "/proc/$client/maps" | awk '{print $6}' | sort -u
    exit 1
  fi
fi

# Qt's logical DPI on an X server without an Xft.dpi resource, which the private Xvfb has none of.
dpi=96
expected="$((450 * dpi / 110))x$((600 * dpi / 110))"
geometry=""
for _ in $(seq 100); do
  geometry=$(xwininfo -name Senvo 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [[ "$geometry" == "$expected" ]] && break
  sleep 0.05
done
[[ "$geometry" == "$expected" ]] || { echo "window is $geometry, expected $expected at $dpi dpi"; exit 1; }

# Task bars match the window to the desktop entry by its class.
entry="$(dirname "$0")/../../packaging/linux/de.senvo.Senvo.desktop"
wm_class=$(xprop -id "$(xwininfo -name Senvo | awk '/Window id:/ {print $4}')" WM_CLASS)
entry_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ -n "$entry_class" && "$wm_class" == *"\"$entry_class\"" ]] ||
  { echo "window class ($wm_class) is not the desktop entry's ($entry_class)"; exit 1; }

# Frames drawn right after the resize can still be laid out for the old size (on a loaded
# machine for a while): the picture is taken once two looks a quarter second apart agree.
previous=""
for _ in $(seq 40); do
  sleep 0.25
  current=$(import -window root -crop "$expected+0+0" rgb:- | md5sum)
  [[ "$current" == "$previous" ]] && break
  previous=$current
done
import -window root -crop "$expected+0+0" "$artifacts/$picture.png"
echo "startup: login app shown in a $expected window ($dpi dpi); screenshot in $artifacts/$picture.png"
