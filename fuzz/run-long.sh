#!/usr/bin/env bash
# Long fuzz runs, one target at a time: fuzz/run-long.sh [target...] (every target when none is
# named). Each runs FUZZ_LONG_SECONDS (600 by default) from a fresh corpus with its seeds and
# dictionary, then a summary line per target gives the seeds, the corpus it grew and the edge
# coverage reached. CI keeps its short runs (scripts/test-stages/10-fuzz.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${FUZZ_LONG_SECONDS:-600}
out=build/fuzz/long

cmake --preset fuzz >/dev/null
if (($# > 0)); then
  cmake --build --preset fuzz --target "$@"
  names=("$@")
else
  cmake --build --preset fuzz --target fuzzers
  mapfile -t names < <(find build/fuzz/fuzz -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)
fi

summary=() failed=0
for name in "${names[@]}"; do
  fuzzer=$(find build/fuzz/fuzz -type f -executable -name "$name" -print -quit)
  [[ -n "$fuzzer" ]] || { echo "fuzz: no target $name" >&2; exit 2; }
  corpus="$out/$name/corpus"
  log="$out/$name/run.log"
  rm -rf "$corpus" && mkdir -p "$corpus"
  seeds=() options=()
  [[ -d "fuzz/seeds/$name" ]] && seeds+=("fuzz/seeds/$name")
  # Keys compared inside Qt, which is not instrumented, reach the fuzzer through a dictionary.
  [[ -f "fuzz/dictionaries/$name.dict" ]] && options+=("-dict=fuzz/dictionaries/$name.dict")
  seedCount=0
  ((${#seeds[@]})) && seedCount=$(find "${seeds[0]}" -type f | wc -l)
  echo "fuzz: $name for ${seconds}s, $seedCount seeds, log in $log"
  status=clean
  QT_QPA_PLATFORM=offscreen "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$out/$name/" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1 \
    || { status=FAILED; failed=1; tail -n 60 "$log"; }
  # The last status line ("#runs DONE cov: N ft: N corp: N/size ...") holds the final figures.
  last=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")
  runs=$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+)/\1/p' "$log")
  grown=$(find "$corpus" -type f | wc -l)
  summary+=("$(printf '%-26s %-6s %6ss %5s seeds %6s in corpus (%s files written) %5s edges %6s features %12s runs' \
    "$name" "$status" "$seconds" "$seedCount" "${corp:-?}" "$grown" "${cov:-?}" "${ft:-?}" "${runs:-?}")")
done

echo "fuzz: $(date -u +%F) summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
