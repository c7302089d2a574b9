#!/usr/bin/env bash
# Every function that returns a task must be [[nodiscard]]: a task nobody awaits loses its
# exception silently, so a call either awaits it or hands it to larko::runDetached.
set -euo pipefail
root=${1:?source root}
status=0
while IFS= read -r -d '' file; do
  # A declaration names the function right after the task type; qualified names (Foo::bar) are
  # out-of-class definitions whose declaration carries the attribute.
  awk -v file="$file" '
    { line[NR] = $0 }
    /(^|[^:[:alnum:]_])QCoro::Task<[^;{]*>[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(/ {
      if ($0 ~ /\[\[nodiscard\]\]/ || (NR > 1 && line[NR-1] ~ /\[\[nodiscard\]\][[:space:]]*$/)) next
      printf "%s:%d: task-returning function without [[nodiscard]]: %s\n", file, NR, $0
      bad = 1
    }
    END { exit bad }
  ' "$file" || status=1
done < <(find "$root/src" "$root/tools" \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)
exit $status
