#!/usr/bin/env bash
# Times kez on a big listing made here, beside sed -i and cat over the same
# bytes, and prints the figures side by side.
#
#   bench/bench.sh [MEGABYTES]      (default 200)
#
# Each figure is the median of several runs with the file in the page cache.
set -eu
cd "$(dirname "$0")/.."
mb=${1:-200}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
kez=$PWD/build/kez run=$PWD/build/bench/benchrun

w=$(mktemp -d "${TMPDIR:-/tmp}/kez-bench-XXXXXX")
trap 'rm -rf "$w"' EXIT
# A board on drive C: whose one listing is C:\L.
mkdir -p "$w/PCB"
{ for i in $(seq 30); do echo "setting $i"; done; echo 'C:\PCB\CNAMES'; } >"$w/PCB/PCBOARD.DAT"
{ for i in $(seq 30); do echo "x"; done; echo 'C:\PCB\DIR.LST'; } >"$w/PCB/CNAMES"
printf '%-30s%-66s' 'C:\L' '' >"$w/PCB/DIR.LST"
kezrun() { KEZ_DRIVE_C=$w "$run" "$kez" '/pC:\PCB\PCBOARD.DAT'; }

build/bench/mklisting "$mb" >"$w/orig"
small=$((mb / 100)); [ "$small" -ge 1 ] || small=1
lines=$(wc -l <"$w/orig")
need=$(grep -c '^                                ' "$w/orig" || true)

# median N CMD...: runs CMD N times (after $before, if set) and prints the
# median "seconds peak-KiB" line.
median() {
  local n=$1; shift
  for ((k = 0; k < n; k++)); do ${before:+$before}; "$@"; done | sort -n | sed -n "$(((n + 1) / 2))p"
}
fresh() { cp "$w/orig" "$w/L"; cat "$w/L" >/dev/null; }
sedfresh() { cp "$w/orig" "$w/S"; cat "$w/S" >/dev/null; }

before=sedfresh; read -r sed_s sed_k < <(median 3 "$run" sed -i -E 's/^( {31}) /\1|/' "$w/S")
before=fresh; read -r fix_s fix_k < <(median 5 kezrun)
cmp -s "$w/L" "$w/S" && same=yes || same=NO
before=; read -r cat_s cat_k < <(median 9 "$run" cat "$w/L")  # benchrun sends stdout to /dev/null
read -r none_s none_k < <(median 9 kezrun)
cmp -s "$w/L" "$w/S" || same=NO
build/bench/mklisting "$small" >"$w/orig"
before=fresh; read -r small_s small_k < <(median 5 kezrun)

awk -v mb="$mb" -v lines="$lines" -v need="$need" -v small="$small" \
    -v sed_s="$sed_s" -v sed_k="$sed_k" -v fix_s="$fix_s" -v fix_k="$fix_k" \
    -v cat_s="$cat_s" -v none_s="$none_s" -v none_k="$none_k" -v small_k="$small_k" -v same="$same" '
function verdict(ok) { return ok ? "ok" : "MISSED" }
BEGIN {
  printf "listing of %d MB: %d lines, %d of them need a bar\n\n", mb, lines, need
  printf "%-44s %8s %10s\n", "", "seconds", "peak KiB"
  printf "%-44s %8.3f %10d\n", "sed -i -E '\''s/^( {31}) /\\1|/'\''", sed_s, sed_k
  printf "%-44s %8.3f %10d   %5.1fx faster than sed (at least 15x: %s)\n", "kez, repairing", fix_s, fix_k, sed_s / fix_s, verdict(sed_s / fix_s >= 15)
  printf "%-44s %8.3f\n", "cat >/dev/null", cat_s
  printf "%-44s %8.3f %10d   %5.2fx the time of cat (at most 3x: %s)\n", "kez, nothing to repair", none_s, none_k, none_s / cat_s, verdict(none_s / cat_s <= 3)
  printf "%-44s %8s %10d   peak under 16 MiB, not growing: %s\n", sprintf("kez, repairing a %d MB listing", small), "", small_k, verdict(fix_k < 16384 && none_k < 16384 && fix_k < small_k + 1024)
  printf "\nkez and sed give the same bytes: %s\n", same
}'
[ "$same" = yes ]
