#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, -DKALDO_FUZZ=ON, into build-fuzz/) and runs each for a number of
# executions, seeded with the game's real files and every kept input. Prints a table of the results.
#   scripts/fuzz.sh [runs] [target...]      (default: 1000000 runs, every target)
# FUZZ_SECONDS, when set, also stops each target after that many seconds (the table then shows how far it
# got). FUZZ_JOBS fuzzers run at once (default 4, each at nice 10); KALDO_JOBS caps the build's jobs (default 4).
# Inputs that make a reader fail land in build-fuzz/findings/<target>/: keep each one as
# tests/fixtures/fuzz/<target>/<name> once the reader is mended (./test replays them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-1000000}"
shift || true
all=(image xfile skinmesh wav music chardata mapdata skilllist atkdata effect result score)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
build="$root/build-fuzz"

# FUZZ_NO_BUILD=1 runs the programs already built.
[ -n "${FUZZ_NO_BUILD:-}" ] || CC=clang CXX=clang++ KALDO_JOBS="${KALDO_JOBS:-4}" "$root/scripts/setup.sh" test "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDO_FUZZ=ON -DKALDO_TESTS=OFF -DKALDO_BENCH=OFF

# Seeds: the files the game reads (the build's data folder), the test fixtures of the same kind, and every kept input.
seeds_of() {
  local d="$build/data" f="$root/tests/fixtures"
  case "$1" in
    # The game's pictures are larger than -max_len and are cut, so none of its PNG or JPEG files decodes:
    # the small whole pictures kept in tests/fixtures/fuzz/image (copied below with every kept input) are
    # what reaches those decoders.
    image) echo "$d/BMP $f/skin_tex.bmp" ;;
    xfile | skinmesh) echo "$d/XFILE $f/x" ;;
    wav) echo "$d/WAV $f/wav" ;;
    music) echo "$d/SOUND" ;;
    chardata) echo "$d/DATA/chardata000.data" ;;
    mapdata) echo "$d/DATA/mdata.data" ;;
    skilllist) echo "$d/DATA/skillList.data" ;;
    atkdata) echo "$d/DATA/atk.data" ;;
    effect) echo "$d/DATA/effect.data" ;;
    result) echo "$d/DATA/Result.data" ;;
    score) echo "$d/DATA/Score.data" ;;
  esac
}
# Models and pictures are cut to a size the loaders get through quickly; the formats' headers and the
# first records are where the checks are.
max_len_of() {
  case "$1" in
    image | xfile | skinmesh) echo 8192 ;;
    wav | music) echo 65536 ;;
    *) echo 16384 ;;
  esac
}

run_one() {
  local t="$1" corpus="$build/corpus/$1" out="$build/findings/$1" log="$build/logs/$1.log"
  mkdir -p "$corpus" "$out" "$build/logs"
  local s
  for s in $(seeds_of "$t"); do
    if [ -d "$s" ]; then cp -n "$s"/* "$corpus"/ 2>/dev/null || true; elif [ -f "$s" ]; then cp -n "$s" "$corpus"/; fi
  done
  [ -d "$root/tests/fixtures/fuzz/$t" ] && cp -n "$root/tests/fixtures/fuzz/$t"/* "$corpus"/ 2>/dev/null || true
  # Scratch files of the readers go to a folder of the fuzzer's own.
  local tmp="$build/tmp/$t"
  mkdir -p "$tmp"
  (cd "$tmp" && TMPDIR="$tmp" KALDO_FUZZ_TALLY=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 10 "$build/fuzz/fuzz_$t" -runs="$runs" -max_len="$(max_len_of "$t")" -timeout=20 -rss_limit_mb=2048 \
    -max_total_time="${FUZZ_SECONDS:-0}" -print_final_stats=1 -artifact_prefix="$out/" "$corpus" >"$log" 2>&1) || true
}

jobs_max="${FUZZ_JOBS:-4}"
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs_max)); do wait -n || true; done
  echo "fuzz_$t: $runs runs (log: build-fuzz/logs/$t.log)"
  run_one "$t" &
done
wait

# Findings are crashes, leaks, timeouts and running out of memory; inputs libFuzzer only notes as slow
# (slow-unit-*) are counted apart.
printf '\n| target | executions | coverage (cov / ft) | corpus | findings | slow inputs |\n|---|---|---|---|---|---|\n'
status=0
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 | awk '{print $2 " / " $4}')
  corp=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1 | awk '{print $2}')
  found=$(find "$build/findings/$t" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$build/findings/$t" -type f -name 'slow-unit-*' | wc -l)
  ((found == 0)) || status=1
  [ "${execs:-0}" -ge "$runs" ] || status=1
  printf '| fuzz_%s | %s | %s | %s | %s | %s |\n' "$t" "${execs:-?}" "${cov:-?}" "${corp:-?}" "$found" "$slow"
done
# The picture target says per format how many inputs it saw and how many decoded.
if [[ " ${targets[*]} " == *" image "* ]]; then
  printf '\n| fuzz_image format | inputs | passed over (huge) | decoded |\n|---|---|---|---|\n'
  grep '^image tally:' "$build/logs/image.log" | awk '{printf "| %s | %s | %s | %s |\n", $3, $5, $7, $9}' || true
fi
exit $status
