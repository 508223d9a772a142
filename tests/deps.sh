#!/usr/bin/env bash
# Installs what the tests need and the machine lacks, on Debian and Ubuntu:
# with apt-get as root, through sudo otherwise. Elsewhere, or where neither
# works, it says what to install and stops. tests/run.sh calls it first, and
# .ci/run through it; this list is the only one.
#
#   tests/deps.sh
set -eu

# The builds and the test tools.
want="cmake make g++ clang libgtest-dev file bsdutils util-linux coreutils perl"
# The Debian package and the installed manual page (tests/install.sh), the
# package checked by lintian; the DOS archive's manual, rendered by groff,
# and the archives taken apart (tests/archives.sh).
want="$want dpkg-dev man-db groff-base unzip lintian"
# kez.exe for Windows under wine, and kez.exe for DOS under DOSBox and on
# FreeDOS in QEMU (mtools and dosfstools make its floppies), and PCBoard
# 15.22 itself there as the judge of the repair (tests/pcboard.py: python3,
# and nasm and arj for the board's own set-up): x86 machines
# only, where wine runs the one and the system's g++ builds the other (its
# 16-bit code needs an x86 compiler).
arch=$(dpkg --print-architecture 2>/dev/null || uname -m)
case "$arch" in
  amd64 | x86_64) want="$want g++-mingw-w64-x86-64 googletest wine wine64 dosbox qemu-system-x86 mtools dosfstools python3 nasm arj" ;;
esac

installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
missing() {
  local p out=
  for p in "$@"; do installed "$p" || out="$out $p"; done
  printf '%s' "${out# }"
}

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "tests/deps.sh: not a Debian-like system. Install these, or what your system calls them:"
  echo "  $want libclang-rt-dev (clang's sanitizer and fuzzer runtime)"
  exit 1
fi

if [ "$(id -u)" = 0 ]; then
  as=
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as=sudo
else
  as=none
fi

updated=
install() {
  [ $# -gt 0 ] || return 0
  if [ "$as" = none ]; then
    echo "tests/deps.sh: the tests need these packages, and this user cannot install them:"
    echo "  sudo apt-get install $*"
    exit 1
  fi
  echo "=== installing: $*"
  if [ -z "$updated" ]; then $as apt-get update -q >/dev/null; updated=yes; fi
  DEBIAN_FRONTEND=noninteractive $as apt-get install -y -q --no-install-recommends "$@" >/dev/null
}

# shellcheck disable=SC2086
install $(missing $want)
# clang's runtime for the sanitizers and libFuzzer: one package for the
# system's clang where the distribution has it, else the one of its version.
rt=libclang-rt-dev
if ! apt-cache show "$rt" >/dev/null 2>&1; then
  major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  rt=libclang-rt-$major-dev
  apt-cache show "$rt" >/dev/null 2>&1 || rt=  # older releases ship it with clang
fi
[ -z "$rt" ] || install $(missing "$rt")
echo "=== everything the tests need is installed"
