#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test: first the
# stages that need builds of their own (scripts/test-stages: fuzzing, the Windows backends under
# wine), then the CTest suite. Test artifacts (screenshots) land in artifacts/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
for stage in scripts/test-stages/*.sh; do
  bash "$stage"
done
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci "$@"
