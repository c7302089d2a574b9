#!/usr/bin/env bash
# Cold start to first frame on a private display: the client and the kit gallery (every
# component of Larko.Components) beside a bare Qt Quick window; each also with an empty QML disk
# cache, as on the first start after an install or update. The floors are drawn as Qt draws by
# default (OpenGL, rasterised in software on this display) and by Qt Quick's software renderer,
# which the client chooses itself on such a display.
#   bench/startup/run.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build/dev}
runs=${2:-15}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec "$here/../../scripts/testenv/run-with.sh" --display --keyring -- bash -c '
  build=$1 runs=$2
  bare=("$build/bench/startup/bench_startup_bare")
  bare_qml=("$build/bench/startup/bench_startup_bare" --qml)
  bare_sw=(env QT_QUICK_BACKEND=software "$build/bench/startup/bench_startup_bare")
  bare_qml_sw=(env QT_QUICK_BACKEND=software "$build/bench/startup/bench_startup_bare" --qml)
  client=("$build/bench/startup/bench_startup_client")
  gallery=("$build/tools/gallery/larko-gallery" --first-frame)
  measure() {
    local start frame
    start=$(date +%s%N)
    frame=$("$@" | awk "/first-frame-ns/ {print \$2}")
    echo $(( (frame - start) / 1000 ))
  }
  median() { sort -n | awk "{a[NR]=\$1} END {print a[int((NR+1)/2)]}"; }
  series() { for _ in $(seq "$runs"); do measure "$@"; done | median; }
  # QML_DISABLE_DISK_CACHE would also turn off the views compiled into the program.
  qml_caches=${XDG_CACHE_HOME:-$HOME/.cache}
  first_start() { rm -rf "$qml_caches"/*/qmlcache; measure "$@"; }
  first_series() { for _ in $(seq "$runs"); do first_start "$@"; done | median; }
  # One start each fills the disk cache.
  "${bare[@]}" >/dev/null; "${bare_qml[@]}" >/dev/null; "${client[@]}" >/dev/null
  "${bare_sw[@]}" >/dev/null; "${bare_qml_sw[@]}" >/dev/null
  "${gallery[@]}" >/dev/null
  bare_us=$(series "${bare[@]}")
  bare_qml_us=$(series "${bare_qml[@]}")
  bare_sw_us=$(series "${bare_sw[@]}")
  bare_qml_sw_us=$(series "${bare_qml_sw[@]}")
  client_us=$(series "${client[@]}")
  client_first_us=$(first_series "${client[@]}")
  gallery_us=$(series "${gallery[@]}")
  gallery_first_us=$(first_series "${gallery[@]}")
  echo "cold start to first frame, median of $runs runs:"
  printf "  bare Qt Quick window              %8d us\n" "$bare_us"
  printf "  bare QML window, one line of text %8d us\n" "$bare_qml_us"
  printf "  the same, software renderer       %8d us, %8d us\n" "$bare_sw_us" "$bare_qml_sw_us"
  printf "  client (login app)                %8d us\n" "$client_us"
  printf "  client, empty QML disk cache      %8d us\n" "$client_first_us"
  printf "  kit gallery                       %8d us\n" "$gallery_us"
  printf "  kit gallery, empty QML disk cache %8d us\n" "$gallery_first_us"
  awk -v c="$client_us" -v g="$gallery_us" -v b="$bare_us" -v q="$bare_qml_us" \
      -v bs="$bare_sw_us" -v qs="$bare_qml_sw_us" \
    "BEGIN {printf \"  ratio client/bare                 %8.2f\n  ratio client/bare QML             %8.2f\n  ratio gallery/bare                %8.2f\n  ratio client/bare, software       %8.2f\n  ratio client/bare QML, software   %8.2f\n\", c / b, c / q, g / b, c / bs, c / qs}"
' bench "$build" "$runs"
