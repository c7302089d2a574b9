#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, 20 by
# default). A crash or sanitizer report fails the stage.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds=${FUZZ_SECONDS:-20}
if [[ -z "$(find fuzz -mindepth 2 -name CMakeLists.txt -print -quit)" ]]; then
  echo "fuzz: no fuzz targets yet"
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers
mapfile -t fuzzers < <(find build/fuzz/fuzz -type f -executable -name 'fuzz_*' | sort)

# One target for its time; its log's end and a non-zero status when it found something.
run_one() {
  local fuzzer=$1 name corpus
  name=$(basename "$fuzzer")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  local seeds=() options=()
  [[ -d "fuzz/seeds/$name" ]] && seeds+=("fuzz/seeds/$name")
  # Keys compared inside Qt, which is not instrumented, reach the fuzzer through a dictionary.
  [[ -f "fuzz/dictionaries/$name.dict" ]] && options+=("-dict=fuzz/dictionaries/$name.dict")
  echo "fuzz: $name for ${seconds}s"
  QT_QPA_PLATFORM=offscreen "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 \
      -artifact_prefix="build/fuzz/$name-" "${options[@]}" "$corpus" "${seeds[@]}" 2>"build/fuzz/$name.log" \
    || { tail -n 60 "build/fuzz/$name.log"; echo "fuzz: $name failed"; return 1; }
}

# Two at a time, one a core: the stage's wall time is halved, and each target still gets its
# full time on a core of its own.
failed=0 running=0
for fuzzer in "${fuzzers[@]}"; do
  run_one "$fuzzer" &
  running=$((running + 1))
  if ((running >= 2)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
((failed == 0)) || { echo "fuzz: a target failed"; exit 1; }
echo "fuzz: ${#fuzzers[@]} targets ran clean"
