#!/usr/bin/env bash
# Measures the figures of docs/performance.md in one run and prints them as its table.
#   scripts/measure-performance.sh [build-dir]     (default: build-rel, configured here if missing)
# A Release build with the benchmarks; everything headless on Mesa llvmpipe at 800 x 600.
# Wall-clock figures need an otherwise idle machine; the CPU-time columns are steadier under load.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-rel}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDO_TESTS=OFF -DKALDO_BENCH=ON > /dev/null
fi
cmake --build "$build" --parallel 4 --target content kaldo bench_battle bench_title bench_platform_mesh > /dev/null
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

bench() {  # name, LP_NUM_THREADS ("" = llvmpipe's default), binary, filter
  LP_NUM_THREADS="$2" "$build/bench/$3" --benchmark_filter="$4" --benchmark_format=json > "$out/$1.json" 2> /dev/null
}
bench st 0 battle/bench_battle 'BM_Battle(Start|FrameGL)'
bench mt "" battle/bench_battle 'BM_BattleFrameGL'
bench null 0 battle/bench_battle 'BM_BattleFrameNull'
bench title 0 title/bench_title '.'
bench ten "" battle/bench_battle 'BM_TenBattles'

python3 - "$out" <<'PY'
import json, os, sys
out = sys.argv[1]
def runs(name):
    with open(os.path.join(out, name + ".json")) as f:
        return {b["name"].split("/")[0]: b for b in json.load(f)["benchmarks"]}
st, mt, null, title, ten = runs("st"), runs("mt"), runs("null"), runs("title"), runs("ten")
def ms(b, key):  # benchmark times are in the unit the benchmark reports (ms here)
    return b[key]
rows = [
    ("battle frame, selection, single-threaded (ms)", ms(st["BM_BattleFrameGL"], "real_time"), ms(st["BM_BattleFrameGL"], "cpu_time"), 7.0),
    ("battle frame, 30 effects, single-threaded (ms)", ms(st["BM_BattleFrameGLEffects"], "real_time"), ms(st["BM_BattleFrameGLEffects"], "cpu_time"), 7.0),
    ("battle frame, status screen, single-threaded (ms)", ms(st["BM_BattleFrameGLStatus"], "real_time"), ms(st["BM_BattleFrameGLStatus"], "cpu_time"), 7.0),
    ("battle frame, selection, all threads (ms)", ms(mt["BM_BattleFrameGL"], "real_time"), ms(mt["BM_BattleFrameGL"], "cpu_time"), 3.0),
    ("null-device battle frame (us)", ms(null["BM_BattleFrameNull"], "real_time"), ms(null["BM_BattleFrameNull"], "cpu_time"), 50.0),
    ("start to the title's first picture (ms)", ms(title["BM_TitleFirstPicture"], "real_time"), ms(title["BM_TitleFirstPicture"], "cpu_time"), 150.0),
    ("game program: process start to the title's first picture (ms)", ms(title["BM_GameFirstPicture"], "real_time"), title["BM_GameFirstPicture"]["cpu_ms"], 150.0),
    ("first battle: start to its first frame (ms)", st["BM_BattleStart"]["first_ms"], st["BM_BattleStart"]["first_cpu_ms"], 300.0),
    ("second battle: start to its first frame (ms)", st["BM_BattleStart"]["second_ms"], st["BM_BattleStart"]["second_cpu_ms"], 150.0),
    ("peak RSS with two battles (MB)", st["BM_BattleStart"]["peak_rss_MB"], None, 100.0),
    ("RSS after ten battles over after one (growth, %)", ten["BM_TenBattles"]["growth_%"], None, 10.0),
]
print("| figure | wall | CPU | target | wall / target |")
print("|---|---:|---:|---:|---:|")
for name, wall, cpu, target in rows:
    c = "" if cpu is None else "%.3g" % cpu
    print("| %s | %.3g | %s | %g | %.2f |" % (name, wall, c, target, wall / target))
PY
echo
echo "load average while measured: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
