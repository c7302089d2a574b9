#!/usr/bin/env bash
# The presets and the Windows dependency manifest must stay readable: cmake reads every preset,
# the Windows one included (hidden here by its condition), and refuses the file on any fault.
set -euo pipefail
cd "$1"
build_presets=$(cmake --list-presets=build)
grep -q '"windows-msvc"' <<<"$build_presets" || { echo "no windows-msvc build preset" >&2; exit 1; }
python3 - <<'PY'
import json, sys
manifest = json.load(open("vcpkg.json"))
names = {d if isinstance(d, str) else d["name"] for d in manifest["dependencies"]}
# The libraries the top-level CMakeLists.txt and cmake/WindowsDependencies.cmake find on Windows.
needed = {"qtbase", "qtdeclarative", "qtmultimedia", "qthttpserver", "qcoro", "qtkeychain-qt6",
          "nlohmann-json", "sqlitecpp", "sqlite3", "libsndfile", "hidapi", "curl"}
missing = needed - names
if missing:
    sys.exit("vcpkg.json lacks " + ", ".join(sorted(missing)))
PY
