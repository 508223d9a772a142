#!/usr/bin/env bash
# The README's two commands as a newcomer meets them: in a fresh Debian 12
# root file system that has only git, cmake, g++ and make, and no locale (no
# LANG or LC_ALL, as container images and minimal installs come), clone the
# commit checked out here and run the commands exactly as the README gives
# them, timing each. Needs root and debootstrap; takes the package mirror
# from this machine's apt sources. Not part of tests/run.sh.
#
#   sudo tests/fresh.sh [WORKDIR]      (default: a new directory in /var/tmp)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || { echo "tests/fresh.sh needs root (debootstrap and chroot)"; exit 1; }
command -v debootstrap >/dev/null || { echo "tests/fresh.sh needs debootstrap (apt-get install debootstrap)"; exit 1; }

# The first Debian mirror this machine's apt uses.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "tests/fresh.sh: no Debian mirror in this machine's apt sources"; exit 1; }

root=${1:-$(mktemp -d /var/tmp/kez-fresh-XXXXXX)}
# The root directory of a machine is open to every user (mktemp makes it
# 0700), or a test run as another user finds not even the C library.
chmod 755 "$root"
mounted=()
cleanup() {
  local m
  for ((m = ${#mounted[@]} - 1; m >= 0; m--)); do umount -l "${mounted[m]}" 2>/dev/null || true; done
}
trap cleanup EXIT

start=$(date +%s)
if [ ! -x "$root/usr/bin/git" ]; then
  echo "=== debootstrap bookworm into $root"
  debootstrap --variant=minbase --include=git,cmake,g++,make,ca-certificates bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -n 20 "$root.log"; exit 1; }
fi
echo "=== the root file system took $(($(date +%s) - start)) s"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$root/$m"; mounted+=("$root/$m")
done
mount -t tmpfs tmpfs "$root/tmp"; mounted+=("$root/tmp")

# A clone of what is committed, as a newcomer gets it.
rm -rf "$root/home/newcomer"
mkdir -p "$root/home/newcomer"
git clone -q "file://$repo" "$root/home/newcomer/kez"
git -C "$root/home/newcomer/kez" checkout -q "$(git -C "$repo" rev-parse HEAD)"

# The README's first code block holds the two commands.
mapfile -t cmds < <(awk '/^```/ { if (seen++) exit; next } seen' "$repo/README.md")
[ "${#cmds[@]}" = 2 ] || { echo "tests/fresh.sh: the README does not start with two commands"; exit 1; }
status=0
for i in 0 1; do
  echo "=== command $((i + 1)): ${cmds[i]}"
  t0=$(date +%s)
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /home/newcomer/kez && ${cmds[i]}" >"$root.cmd$((i + 1)).log" 2>&1 || status=$?
  echo "=== command $((i + 1)) took $(($(date +%s) - t0)) s, exit status $status (log: $root.cmd$((i + 1)).log)"
  tail -n 5 "$root.cmd$((i + 1)).log"
  [ "$status" = 0 ] || break
done
exit "$status"
