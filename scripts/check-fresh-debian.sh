#!/usr/bin/env bash
# Proves that the commands of the README work on a fresh Debian 12: builds a minimal root (debootstrap's
# minbase plus git), clones this checkout's HEAD into it for a user without sudo, and runs there
#   ./run --quit-after 3000, ./test, CC=clang CXX=clang++ ./test, scripts/fuzz.sh 10000
# each the way a newcomer would: as the user (which prints the apt-get line to run as root and stops when
# something is missing), that exact line as root, then as the user again, which must succeed. The summary
# gives each command's tests passed, compiler warnings and fuzz findings (scripts/log-counts.sh).
#   sudo scripts/check-fresh-debian.sh [mirror]
# The mirror defaults to the host's apt source for bookworm. Needs root on the host (debootstrap, chroot,
# mounts); everything happens under KALDO_CHECK_ROOT (default /tmp/kaldo-fresh), logs go to
# KALDO_CHECK_LOGS (default /tmp/kaldo-fresh-logs, summary.txt there). KALDO_CHECK_STEPS picks commands
# (default "run test clang-test fuzz"); KALDO_JOBS (default 4) caps the builds' and the tests' jobs.
# An existing root is reused as it is; delete it to start from nothing.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${KALDO_CHECK_ROOT:-/tmp/kaldo-fresh}"
logs="${KALDO_CHECK_LOGS:-/tmp/kaldo-fresh-logs}"
read -ra steps <<< "${KALDO_CHECK_STEPS:-run test clang-test fuzz}"
jobs="${KALDO_JOBS:-4}"
user=player
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
mirror="${1:-}"
if [ -z "$mirror" ]; then
  # The $(...) are apt's own placeholders.
  # shellcheck disable=SC2016
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | awk '$2 == "bookworm" {print $1; exit}')
  [ -n "$mirror" ] || { echo "$0: no bookworm source in the host's apt configuration; give a mirror" >&2; exit 2; }
fi
command -v debootstrap > /dev/null || apt-get install -y --no-install-recommends debootstrap
mkdir -p "$logs"
summary="$logs/summary.txt"
: > "$summary"
note() { echo "$*" | tee -a "$summary"; }
# What a command's log counts (tests passed, compiler warnings, fuzz findings), then its last lines.
figures() {
  note "  $("$src/scripts/log-counts.sh" "$1")"
  tail -4 "$1" | sed 's/^/    /' >> "$summary"
}

if [ ! -x "$dir/usr/bin/apt-get" ]; then
  start=$SECONDS
  debootstrap --variant=minbase bookworm "$dir" "$mirror" > "$logs/debootstrap.log" 2>&1 ||
    { tail -20 "$logs/debootstrap.log"; exit 1; }
  note "debootstrap minbase bookworm from $mirror: $((SECONDS - start)) s"
fi

mounted=()
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT
mount_in() {  # mount arguments..., target inside the root last
  local target="$dir${*: -1}"
  mkdir -p "$target"
  mount "${@:1:$#-1}" "$target"
  mounted+=("$target")
}
mount_in -t proc proc /proc
mount_in --bind /dev /dev
mount_in --bind /dev/pts /dev/pts
mount_in -t tmpfs shm /dev/shm
cp /etc/resolv.conf "$dir/etc/resolv.conf"

as_root() { chroot "$dir" /usr/bin/env -i PATH="$path" HOME=/root DEBIAN_FRONTEND=noninteractive bash -c "$1" < /dev/null; }
as_user() {  # [VAR=value...] command, run from the user's home
  chroot "$dir" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i PATH="$path" HOME="/home/$user" \
    USER="$user" KALDO_JOBS="$jobs" "${@:1:$#-1}" bash -c "cd && ${*: -1}" < /dev/null
}

# The root: git, a user without sudo, a clone of this checkout's HEAD.
if ! as_root "command -v git" > /dev/null; then
  as_root "apt-get update -qq && apt-get install -y -qq --no-install-recommends git" > "$logs/git.log" 2>&1 ||
    { tail -20 "$logs/git.log"; exit 1; }
fi
as_root "id $user" > /dev/null 2>&1 || as_root "useradd -m -s /bin/bash $user"
bare="$dir/srv/kaldo.git"
rm -rf "$bare" "$dir/home/$user/kaldo"
git init -q --bare "$bare"
git -C "$src" push -q "$bare" HEAD:refs/heads/check
git -C "$bare" symbolic-ref HEAD refs/heads/check
as_root "chown -R $user: /srv/kaldo.git"
as_user "git clone -q /srv/kaldo.git kaldo"
note "checked commit: $(git -C "$src" log -1 --format='%h %s')"

status=0
for step in "${steps[@]}"; do
  case "$step" in
    run) env=() cmd="./run --quit-after 3000" ;;
    test) env=() cmd="./test" ;;
    clang-test) env=(CC=clang CXX=clang++) cmd="./test" ;;
    fuzz) env=() cmd="./scripts/fuzz.sh 10000" ;;
    *) echo "$0: unknown step $step" >&2; exit 2 ;;
  esac
  label="${env[*]:+${env[*]} }$cmd"
  log="$logs/$step-1.log"
  start=$SECONDS
  if as_user "${env[@]}" "cd kaldo && $cmd" > "$log" 2>&1; then
    note "$label: passed at once, $((SECONDS - start)) s (log: $log)"
    figures "$log"
    continue
  fi
  line=$(sed -n 's/^ *\(apt-get update && apt-get install .*\)$/\1/p' "$log")
  if [ -z "$line" ]; then
    note "$label: FAILED without asking for packages, $((SECONDS - start)) s (log: $log)"
    figures "$log"
    status=1
    continue
  fi
  note "$label as $user printed (in $((SECONDS - start)) s):"
  note "  $line"
  start=$SECONDS
  as_root "$line" > "$logs/$step-install.log" 2>&1 || { note "  that line FAILED as root"; status=1; continue; }
  note "  as root it installed in $((SECONDS - start)) s"
  log="$logs/$step-2.log"
  start=$SECONDS
  if as_user "${env[@]}" "cd kaldo && $cmd" > "$log" 2>&1; then
    note "$label: passed, $((SECONDS - start)) s (log: $log)"
  else
    note "$label: FAILED, $((SECONDS - start)) s (log: $log)"
    status=1
  fi
  figures "$log"
done
echo "Summary, with each command's figures and last lines: $summary"
exit $status
