#!/usr/bin/env bash
# The Windows part: cross-builds kez.exe and its tests with mingw-w64 and
# runs them under wine in a fresh prefix, then checks that the program alone
# builds without GoogleTest, and its zip: kez.exe taken from it runs.
#
#   tests/wine.sh
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
toolchain=cmake/mingw-w64-x86_64.cmake

export WINEDEBUG=-all
# wine maps host file names through the caller's locale: without a UTF-8 one
# (a fresh Debian has no LANG at all) a name such as MENÜ.DIR, from a test or
# a batch file in code page 437, never reaches the file the test made.
export LC_ALL=C.UTF-8
# No .NET or HTML engine to offer to install on a machine without a screen.
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kez-wine-XXXXXX")
export WINEPREFIX
# wineserver stays up for the whole run with its streams on /dev/null, so
# that no captured output waits on it; it is stopped at the end.
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1

# No GoogleTest is built for Windows: the googletest package's sources are.
gtest=$(dpkg -L googletest 2>/dev/null | grep -m 1 -E '/googletest/CMakeLists\.txt$' || true)
[ -n "$gtest" ] || { echo "tests/wine.sh needs the googletest package's sources"; exit 1; }

echo "=== build-win: mingw-w64, under wine"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=Release -DKEZ_WERROR=ON \
  -DKEZ_GTEST_SOURCE="$(dirname "$gtest")" >/dev/null
cmake --build build-win -j "$jobs"
# One failed test under the emulator is run once more (seen once in many runs,
# under heavy load, and never again); a failure that repeats still fails.
ctest --test-dir build-win --output-on-failure --timeout 300 --repeat until-pass:2

echo "=== build-win-exe: the program alone"
cmake -S . -B build-win-exe -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=Release -DKEZ_WERROR=ON \
  -DBUILD_TESTING=OFF -DKEZ_BENCH=OFF >/dev/null
cmake --build build-win-exe -j "$jobs"
test -f build-win-exe/kez.exe
echo "=== build-win-exe: cpack -G ZIP"
KEZ_EMULATOR=wine tests/archives.sh win build-win-exe
