#!/usr/bin/env bash
# Builds kez and runs every test, in each of these builds:
#   build/        GCC, warnings as errors
#   build-clang/  Clang, warnings as errors, the scan without its SSE2 search
#   build-asan/   GCC with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-win/    mingw-w64, run under wine (tests/wine.sh), where both are here
#   build-dos/    kez.exe for DOS by GCC, run under DOSBox (tests/dosbox.sh) and on
#                 FreeDOS in QEMU (tests/freedos.sh), on x86
#   build-dos-clang/  the same by Clang
# with the archives made in them: the source tarball, the Windows zip and
# the DOS ZIP (tests/archives.sh),
# then runs each fuzz target for KEZ_FUZZ_SECONDS (default 10).
# KEZ_FREEDOS names the FreeDOS boot floppy image of tests/freedos.sh; without
# one that suite is skipped. The last line names every part skipped.
#
#   tests/run.sh
#   KEZ_FREEDOS=path/to/freedos-boot.img tests/run.sh
set -eu -o pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
# skip PART WHY: a part this machine cannot run, said now and again at the end.
skipped=()
skip() {
  echo "=== SKIPPED $1: $2"
  local p; for p in "${skipped[@]}"; do [ "$p" != "$1" ] || return 0; done
  skipped+=("$1")
}
# The cases a suite passed over ("skipped: ..." in its output: a case its
# host cannot have, or a tool missing), gathered for the last line.
said=$(mktemp "${TMPDIR:-/tmp}/kez-run-XXXXXX")
trap 'rm -f "$said"' EXIT
# part NAME CMD...: runs a test script, keeping the cases it skipped.
part() {
  local name=$1; shift
  "$@" | tee "$said.part"
  sed -n "s/^skipped\(.*\)/$name: skipped\1/p" "$said.part" >>"$said"
  rm -f "$said.part"
}
# ctested DIR: the cases skipped by the suites ctest last ran in DIR.
ctested() {
  local log=$1/Testing/Temporary/LastTest.log
  [ ! -f "$log" ] || sed -n "s,^skipped\(.*\),$1: skipped\1,p" "$log" >>"$said"
}

suite() {
  local dir=$1; shift
  echo "=== $dir: $*"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$jobs"
  ctested "$dir"
}

# What the tests need, installed where it is missing (or named, and stop).
tests/deps.sh

suite build -DCMAKE_BUILD_TYPE=Release -DKEZ_WERROR=ON
suite build-clang -DCMAKE_BUILD_TYPE=Release -DKEZ_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DKEZ_PORTABLE_SCAN=ON
suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEZ_WERROR=ON -DKEZ_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
echo "=== the source tarball, and the README's first command in it"
tests/archives.sh source build
echo "=== the Debian package, checked by lintian"
tests/archives.sh deb build
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  tests/wine.sh
  ctested build-win
else
  skip "the Windows build and its tests" "no mingw-w64 or wine for this machine ($(uname -m))"
fi
# kez.exe for DOS, by each compiler, checked and run under DOSBox.
dossuite() {
  local dir=$1 cxx=$2
  echo "=== $dir: kez.exe for DOS by $cxx, under DOSBox"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake -DCMAKE_CXX_COMPILER="$cxx" \
    -DBUILD_TESTING=OFF -DKEZ_WERROR=ON >/dev/null
  cmake --build "$dir"
  # The stack check: the same sources with a stack one byte short of the
  # margin beyond the deepest chain must not build.
  local need; need=$(sed -n 's/^kez.exe: the deepest chain takes \([0-9]*\) bytes.*/\1/p' "$dir/kez-stack.txt")
  local margin; margin=$(sed -n 's/.* at least \([0-9]*\) wanted$/\1/p' "$dir/kez-stack.txt")
  [ -n "$need" ] && [ -n "$margin" ] || { echo "$dir: no stack figures in $dir/kez-stack.txt"; exit 1; }
  rm -rf "$dir-stackcut"
  cmake -S . -B "$dir-stackcut" -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF \
    -DKEZ_WERROR=ON -DKEZ_DOS_LINKFLAGS="-Wl,--defsym=stackmax=$((need + margin - 1))" >/dev/null
  if cmake --build "$dir-stackcut" --target kez >"$dir-stackcut.log" 2>&1 ||
     ! grep -q "less than the $margin it must" "$dir-stackcut.log"; then
    echo "$dir: a stack of $((need + margin - 1)) bytes, one short of the margin, built: $(tail -n 3 "$dir-stackcut.log")"; exit 1
  fi
  echo "$dir: the stack check refuses a stack of $((need + margin - 1)) bytes, one short: ok"
  rm -rf "$dir-stackcut" "$dir-stackcut.log"
  local size; size=$(wc -c <"$dir/kez.exe")
  [ "$size" -le 40960 ] || { echo "$dir/kez.exe is $size bytes, more than 40 KiB"; exit 1; }
  echo "$dir/kez.exe: $size bytes"
  # Nothing past the 386: no cmov, bswap, cpuid or SSE, no endbr32.
  if objdump -d -Mi8086 "$dir/kez" | grep -E '\b(cmov[a-z]*|bswap|cmpxchg[0-9a-z]*|xadd|cpuid|rdtsc|endbr32|[xy]mm[0-9]+)\b|\(bad\)'; then
    echo "$dir/kez.exe holds instructions a 386 does not have"; exit 1
  fi
  # KEZ100.ZIP, as a board's file area carries it, and its batch file run.
  tests/archives.sh dos "$dir" build/kez
  part "$dir under DOSBox" tests/dosbox.sh "$dir/kez.exe" build/kez "$dir"/KEZ[0-9]*.ZIP
  # The same kez.exe on a real DOS kernel: FreeDOS in QEMU.
  if [ -f "$freedos" ]; then
    echo "=== $dir: kez.exe by $cxx, on FreeDOS in QEMU"
    KEZ_FREEDOS=$freedos part "$dir on FreeDOS" tests/freedos.sh "$dir/kez.exe" "$dir/fault.com" build/kez
  else
    skip "kez.exe on FreeDOS" "no boot floppy at $freedos (set KEZ_FREEDOS to a FreeDOS boot floppy image)"
  fi
}
freedos=${KEZ_FREEDOS:-$(cd .. && pwd)/shared/freedos/freedos-boot-1440k.img.gz}
if command -v dosbox >/dev/null && echo 'int x;' | g++ -m16 -march=i386 -x c++ -c - -o /dev/null 2>/dev/null; then
  dossuite build-dos g++
  dossuite build-dos-clang clang++
else
  skip "kez.exe for DOS and its tests" "no DOSBox, or no 16-bit x86 code from g++, on this machine ($(uname -m))"
fi
if printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
   clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
  echo "=== fuzzing"
  fuzz/run.sh "${KEZ_FUZZ_SECONDS:-10}"
else
  skip "fuzzing" "clang cannot link libFuzzer here (its runtime, libclang-rt-dev, is missing)"
fi
# The last line never claims more than ran: each part and case skipped is named.
while IFS= read -r line; do skipped+=("$line"); done < <(sort -u "$said")
if [ ${#skipped[@]} = 0 ]; then
  echo "=== every test passed"
else
  list=$(printf '%s; ' "${skipped[@]}")
  echo "=== every test that ran passed; not run: ${list%; }"
fi
