#!/usr/bin/env bash
# Every function that returns a task must be [[nodiscard]]: a task nobody awaits loses its
# exception silently, so a call either awaits it or hands it to larko::runDetached.
# Headers: every declaration carries the attribute. Sources: a definition either carries it or
# defines a function whose header declaration does.
set -euo pipefail
root=${1:?source root}
task_decl='(^|[^:[:alnum:]_])QCoro::Task<[^;{]*>[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\('

mapfile -d '' headers < <(find "$root/src" "$root/tools" -name '*.h' -print0 2>/dev/null)
mapfile -d '' sources < <(find "$root/src" "$root/tools" -name '*.cpp' -print0 2>/dev/null)

# The file with a declaration split after its return type (as clang-format breaks long ones)
# joined onto the line of its name, keeping the line numbers: the type's line becomes the
# [[nodiscard]] (when it had one) or empty.
joined() {
  awk '
    { line[NR] = $0 }
    END {
      for (i = 1; i <= NR; ++i) {
        if (i < NR && line[i] ~ /QCoro::Task<[^;{(]*>[[:space:]]*$/ && line[i + 1] ~ /^[[:space:]]*[A-Za-z_][A-Za-z0-9_:]*[[:space:]]*\(/) {
          line[i + 1] = line[i] " " line[i + 1]
          nodiscard = line[i] ~ /\[\[nodiscard\]\]/ || (i > 1 && line[i - 1] ~ /\[\[nodiscard\]\][[:space:]]*$/)
          line[i] = nodiscard ? "[[nodiscard]]" : ""
        }
        print line[i]
      }
    }' "$1"
}

# Names declared [[nodiscard]] in some header.
declared=$( ((${#headers[@]})) && for h in "${headers[@]}"; do joined "$h"; done | awk -v re="$task_decl" '
    { line[NR] = $0 }
    $0 ~ re && ($0 ~ /\[\[nodiscard\]\]/ || line[NR-1] ~ /\[\[nodiscard\]\][[:space:]]*$/) {
      s = $0; sub(/\(.*/, "", s); n = split(s, w, /[[:space:]>]+/); print w[n]
    }' | sort -u | tr '\n' ' ')

status=0
check() { # file, 1 when a definition may rely on a header declaration
  awk -v file="$1" -v relaxed="$2" -v re="$task_decl" -v declared=" $declared " '
    { line[NR] = $0 }
    $0 ~ re {
      if ($0 ~ /\[\[nodiscard\]\]/ || (NR > 1 && line[NR-1] ~ /\[\[nodiscard\]\][[:space:]]*$/)) next
      s = $0; sub(/\(.*/, "", s); n = split(s, w, /[[:space:]>]+/)
      if (relaxed && index(declared, " " w[n] " ")) next
      printf "%s:%d: task-returning function without [[nodiscard]]: %s\n", file, NR, $0
      bad = 1
    }
    END { exit bad }
  ' <(joined "$1")
}
for f in "${headers[@]}"; do check "$f" 0 || status=1; done
for f in "${sources[@]}"; do check "$f" 1 || status=1; done
exit $status
