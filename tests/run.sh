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
#
#   tests/run.sh
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

suite() {
  local dir=$1; shift
  echo "=== $dir: $*"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$jobs"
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
else
  echo "=== SKIPPED the Windows build and its tests: no mingw-w64 or wine for this machine ($(uname -m))"
fi
# kez.exe for DOS, by each compiler, checked and run under DOSBox.
dossuite() {
  local dir=$1 cxx=$2
  echo "=== $dir: kez.exe for DOS by $cxx, under DOSBox"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake -DCMAKE_CXX_COMPILER="$cxx" \
    -DBUILD_TESTING=OFF -DKEZ_WERROR=ON >/dev/null
  cmake --build "$dir"
  local size; size=$(wc -c <"$dir/kez.exe")
  [ "$size" -le 32768 ] || { echo "$dir/kez.exe is $size bytes, more than 32 KiB"; exit 1; }
  echo "$dir/kez.exe: $size bytes"
  # Nothing past the 386: no cmov, bswap, cpuid or SSE, no endbr32.
  if objdump -d -Mi8086 "$dir/kez" | grep -E '\b(cmov[a-z]*|bswap|cmpxchg[0-9a-z]*|xadd|cpuid|rdtsc|endbr32|[xy]mm[0-9]+)\b|\(bad\)'; then
    echo "$dir/kez.exe holds instructions a 386 does not have"; exit 1
  fi
  # KEZ100.ZIP, as a board's file area carries it, and its batch file run.
  tests/archives.sh dos "$dir" build/kez
  tests/dosbox.sh "$dir/kez.exe" build/kez "$dir"/KEZ[0-9]*.ZIP
  # The same kez.exe on a real DOS kernel: FreeDOS in QEMU.
  if [ -f "$freedos" ]; then
    echo "=== $dir: kez.exe by $cxx, on FreeDOS in QEMU"
    KEZ_FREEDOS=$freedos tests/freedos.sh "$dir/kez.exe" "$dir/fault.com" build/kez
  else
    echo "=== SKIPPED kez.exe on FreeDOS: no boot floppy at $freedos"
  fi
}
freedos=$(cd .. && pwd)/shared/freedos/freedos-boot-1440k.img.gz
if command -v dosbox >/dev/null && echo 'int x;' | g++ -m16 -march=i386 -x c++ -c - -o /dev/null 2>/dev/null; then
  dossuite build-dos g++
  dossuite build-dos-clang clang++
else
  echo "=== SKIPPED kez.exe for DOS and its tests: no DOSBox, or no 16-bit x86 code from g++, on this machine ($(uname -m))"
fi
if printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
   clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
  echo "=== fuzzing"
  fuzz/run.sh "${KEZ_FUZZ_SECONDS:-10}"
else
  echo "=== SKIPPED fuzzing: clang cannot link libFuzzer here (its runtime, libclang-rt-dev, is missing)"
fi
echo "=== every test passed"
