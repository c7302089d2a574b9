#!/usr/bin/env bash
# Cold start to first frame, the client beside a bare Qt Quick window, on a private display.
#   bench/startup/run.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build/dev}
runs=${2:-15}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec "$here/../../scripts/testenv/run-with.sh" --display -- bash -c '
  build=$1 runs=$2
  measure() {
    local start frame
    start=$(date +%s%N)
    frame=$("$1" | awk "/first-frame-ns/ {print \$2}")
    echo $(( (frame - start) / 1000 ))
  }
  median() { sort -n | awk "{a[NR]=\$1} END {print a[int((NR+1)/2)]}"; }
  "$build/bench/startup/bench_startup_bare" >/dev/null; "$build/bench/startup/bench_startup_client" >/dev/null
  bare=$(for _ in $(seq "$runs"); do measure "$build/bench/startup/bench_startup_bare"; done | median)
  client=$(for _ in $(seq "$runs"); do measure "$build/bench/startup/bench_startup_client"; done | median)
  echo "cold start to first frame, median of $runs runs:"
  printf "  bare Qt Quick window  %8d us\n" "$bare"
  printf "  client (login app)    %8d us\n" "$client"
  awk -v c="$client" -v b="$bare" "BEGIN {printf \"  ratio client/bare    %8.2f\n\", c / b}"
' bench "$build" "$runs"
