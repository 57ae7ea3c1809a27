#!/usr/bin/env bash
# Regenerates the pictures of docs/screenshots/ (docs/screenshots.md): builds the content and the screenshot
# tool into build-shots/ (or $1), then plays one game headless in a scratch copy of the build's data/ — the
# result screen rewrites the score file, which must not touch the build's own — and draws the unit sheets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-shots}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDO_BENCH=OFF -DKALDO_TESTS=OFF > /dev/null
cmake --build "$build" --target content shots --parallel "${JOBS:-4}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for d in "$build"/data/*/; do
  name="$(basename "$d")"
  if [ "$name" = DATA ]; then cp -r "$d" "$work/DATA"; else ln -s "$d" "$work/$name"; fi
done
mkdir -p "$root/docs/screenshots"
cd "$work"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/tools/shots/shots" "$root/docs/screenshots"
