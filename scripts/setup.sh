#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs what is missing, configures and builds into <build dir> with
# the CMake options that follow. The build generates the game's content into <build dir>/data, the game's
# working directory, beside a copy of the tracked DATA/.
#   scripts/setup.sh play|test <build dir> [cmake options...]
# "play" installs what building and playing need; "test" adds the test and benchmark libraries.
# CC and CXX choose the compiler (gcc by default, clang too); KALDO_JOBS caps the build's parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
purpose="$1"
build_dir="$2"
shift 2

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg62-turbo-dev
  libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0
  fonts-ipafont-gothic libmp3lame-dev
)
case "$purpose" in
  play)
    # Without a display the game runs under xvfb-run.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
      packages+=(xvfb xauth)
    fi
    ;;
  # The lame program only makes MP3s for the audio tests; the generator links the library.
  test) packages+=(zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev lame) ;;
  *) echo "usage: $0 play|test <build dir> [cmake options...]" >&2; exit 2 ;;
esac
# clang, when CC or CXX asks for it. Its sanitizer and libFuzzer runtimes are a package of their own that
# clang only recommends, and recommends are not installed here.
if [[ "${CC:-}${CXX:-}" == *clang* ]]; then
  packages+=(clang llvm libclang-rt-dev)
fi

if command -v dpkg-query > /dev/null; then
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    install=(apt-get install -y --no-install-recommends "${missing[@]}")
    # sudo resets the environment: the variable reaches apt only on the command that sudo runs.
    noninteractive=(env DEBIAN_FRONTEND=noninteractive)
    if [ "$(id -u)" -eq 0 ]; then
      sudo_cmd=()
    elif command -v sudo > /dev/null; then
      sudo_cmd=(sudo)
    else
      echo "These packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root, and sudo is not available. As root, run:" >&2
      echo "  apt-get update && ${install[*]}" >&2
      echo "then start ./$([ "$purpose" = play ] && echo run || echo test) again." >&2
      exit 1
    fi
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" "${noninteractive[@]}" "${install[@]}" -qq
  fi
else
  echo "Not a Debian system: install by hand the equivalents of ${packages[*]}"
fi

mkdir -p "$build_dir"
echo "Configuring the build in ${build_dir#"$root"/}/ (log: ${build_dir#"$root"/}/configure.log)"
cmake -S "$root" -B "$build_dir" -G Ninja "$@" > "$build_dir/configure.log" 2>&1 || {
  cat "$build_dir/configure.log"
  exit 1
}
cmake --build "$build_dir" --parallel "${KALDO_JOBS:-$(nproc)}"
