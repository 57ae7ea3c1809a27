#!/usr/bin/env bash
# Lists every function of game and platform code longer than 80 lines (clang-tidy's readability-function-size)
# and fails when there is one that is not exempt below. Works on the compile database of a configured build.
#   scripts/function-length.sh <build dir>
# Needs clang-tidy (apt-get install clang-tidy); not part of ./test, which does not install it.
# KALDO_JOBS caps the parallel clang-tidy runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: scripts/function-length.sh <build dir>}" && pwd)"
limit=80
if [ ! -f "$build/compile_commands.json" ]; then
  echo "kaldo: function length \"$build\": no compile_commands.json" >&2
  exit 2
fi
command -v clang-tidy > /dev/null || { echo "kaldo: function length: clang-tidy is not installed" >&2; exit 2; }

# The parsers, whose long functions follow the formats they read, and the content generator (tools/gen, not
# game code). One "file function" a line; the function as clang-tidy names it.
exempt=(
  "platform/mesh/xfile.cpp *"
  "platform/gfx/image.cpp DecodePng"
  "platform/gfx/image.cpp DecodeJpeg"
  "platform/gfx/image.cpp DecodeBmp"
  "battle/data_reader.cpp *"
)

game='shell|skinmesh|sound|effect|battle|scenes|platform'
work="$(mktemp -d "${TMPDIR:-/tmp}/function-length.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The game and platform translation units, with what only gcc knows taken out (clang-tidy parses as clang:
# the literals' charset does not matter for counting lines). A source rewritten for clang's literals counts
# as its original: its #line names it.
python3 - "$build/compile_commands.json" "$work/compile_commands.json" "$root" "$build" "$game" > "$work/files" << 'PY'
import json, re, shlex, sys
src, dst, root, build, game = sys.argv[1:]
keep = re.compile(r"^(%s|%s/cp932)/(%s)/[^ ]*\.cpp$" % (re.escape(root), re.escape(build), game))
out, seen = [], set()
for e in json.load(open(src)):
    if not keep.match(e["file"]) or e["file"] in seen:
        continue
    seen.add(e["file"])
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    args = [a for a in args if not a.startswith("-fexec-charset")]
    out.append({"directory": e["directory"], "file": e["file"], "arguments": args})
json.dump(out, open(dst, "w"))
for e in out:
    print(e["file"])
PY

config="{Checks: '-*,readability-function-size',
  CheckOptions: [{key: readability-function-size.LineThreshold, value: '$limit'}]}"
xargs -a "$work/files" -P "${KALDO_JOBS:-$(nproc)}" -n 4 \
  clang-tidy -p "$work" --quiet --config="$config" --header-filter="^$root/($game)/" 2> /dev/null \
  > "$work/tidy" || true
# warning: function 'Name' exceeds ... then note: N lines including whitespace and comments (threshold 80)
awk -v root="$root/" -v copies="$build/cp932/" '
  /warning: function .* exceeds recommended size/ {
    split($0, p, ":"); file = p[1]; sub("^" copies, "", file); sub("^" root, "", file)
    match($0, /function '\''[^'\'']*'\''/); fn = substr($0, RSTART + 10, RLENGTH - 11); next }
  /note: [0-9]+ lines including/ && fn != "" {
    match($0, /[0-9]+ lines/); print file " " fn " " substr($0, RSTART, RLENGTH); fn = "" }
' "$work/tidy" | sort -u > "$work/long"

status=0
while read -r file fn count _; do
  why="over $limit lines"
  for e in "${exempt[@]}"; do
    read -r efile efn <<< "$e"
    if [ "$efile" = "$file" ] && { [ "$efn" = "*" ] || [ "$efn" = "$fn" ]; }; then why="exempt"; fi
  done
  if [ "$why" = exempt ]; then
    echo "  exempt: $file $fn ($count lines)"
  else
    echo "$file $fn: $count lines"
    status=1
  fi
done < "$work/long"
[ "$status" = 0 ] && echo "Every function of game and platform code is at most $limit lines, but the exempt ones."
exit "$status"
