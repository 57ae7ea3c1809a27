#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs what is missing, configures and builds into $1 with the
# CMake options that follow. The build also generates the game's content into data/. CC and CXX choose the
# compiler (gcc by default, clang too); KALDO_JOBS caps the build's parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"
shift

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0
  fonts-ipafont-gothic lame
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
# clang, when CC or CXX asks for it (its sanitizer and libFuzzer runtimes come with it).
if [[ "${CC:-}${CXX:-}" == *clang* ]]; then
  packages+=(clang llvm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p "$build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja "$@" > "$build_dir/configure.log" 2>&1 || {
  cat "$build_dir/configure.log"
  exit 1
}
cmake --build "$build_dir" --parallel "${KALDO_JOBS:-$(nproc)}"
