#!/usr/bin/env bash
# The figures of one command's log that scripts/check-fresh-debian.sh puts in its summary: the tests CTest
# counted as passed out of all it ran, the compiler's (and the linker's) warnings, and the fuzz findings of
# scripts/fuzz.sh's table; "-" where the log holds nothing of that kind.
#   scripts/log-counts.sh <log>
set -euo pipefail
log="$1"

tests=-
ctest=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' "$log" | tail -1)
if [ -n "$ctest" ]; then
  read -r failed total <<< "$ctest"
  tests="$((total - failed))/$total"
fi
# As gcc, clang and ld write them: "file:line:column: warning: ...", "/usr/bin/ld: warning: ...".
warnings=$(grep -cE '^[^ ]+:[0-9]+(:[0-9]+)?: warning: |^[^ ]*ld(\.[a-z]+)?: warning: ' "$log" || true)
# The rows of fuzz.sh's table: | fuzz_<target> | executions | coverage | corpus | findings | slow inputs |
findings=$(awk -F'|' '$2 ~ /^ fuzz_[a-z0-9_]+ $/ && $6 ~ /^ [0-9]+ $/ {n += $6; t++}
                      END {if (t) print n " in " t " targets"; else print "-"}' "$log")
echo "tests passed: $tests, compiler warnings: $warnings, fuzz findings: $findings"
