#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for the given time, starting from
# the committed seeds. Inputs that fail are kept in build-fuzz/crashes/.
#
#   fuzz/run.sh [SECONDS-PER-TARGET]      (default 60)
set -eu
cd "$(dirname "$0")/.."
secs=${1:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKEZ_FUZZ=ON -DKEZ_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/kez-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/crashes
status=0
for t in dostext nthline dirlst cmdline scan hostpath dosboxconf; do
  mkdir -p "$work/$t"
  cp fuzz/seeds/$t/* "$work/$t/"
  if build-fuzz/fuzz/fuzz_$t -max_total_time="$secs" -max_len=8192 -print_final_stats=1 \
       -artifact_prefix="$PWD/build-fuzz/crashes/$t-" "$work/$t" >"$work/$t.log" 2>&1; then
    verdict=ok
  else
    verdict=FAILED status=1
    tail -n 40 "$work/$t.log"
  fi
  execs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$work/$t.log")
  printf '%-9s %12s executions in %ss, %4d inputs in the corpus: %s\n' \
    "$t" "${execs:-?}" "$secs" "$(ls "$work/$t" | wc -l)" "$verdict"
done
exit "$status"
