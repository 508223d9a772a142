#!/usr/bin/env bash
# Builds kez and runs every test, in each of these builds:
#   build/        GCC, warnings as errors
#   build-clang/  Clang, warnings as errors, the scan without its SSE2 search
#   build-asan/   GCC with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-win/    mingw-w64, run under wine (tests/wine.sh), where both are here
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
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  tests/wine.sh
else
  echo "=== SKIPPED the Windows build and its tests: no mingw-w64 or wine for this machine ($(uname -m))"
fi
if printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
   clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
  echo "=== fuzzing"
  fuzz/run.sh "${KEZ_FUZZ_SECONDS:-10}"
else
  echo "=== SKIPPED fuzzing: clang cannot link libFuzzer here (its runtime, libclang-rt-dev, is missing)"
fi
echo "=== every test passed"
