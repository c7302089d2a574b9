#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
# Test artifacts (screenshots) land in artifacts/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci "$@"
