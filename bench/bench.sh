#!/usr/bin/env bash
# Times kez on a big listing and on a board of many small ones, made here,
# beside sed -i and cat over the same bytes, and prints the figures side by
# side. Given a second kez (an older build, say), it runs that one too, in
# turn with this one, and prints both. Then it sets each kind of run against
# its floor, the least work that run needs (bench/floor.cc, dd): the two in
# turn, which goes first alternating, and the ratio of each pair; and each
# walk of many listings against the walk's floor (floor walk: the calls its
# guarantees need) and the floor that reads each file once, side by side.
#
#   bench/bench.sh [MEGABYTES] [REFERENCE-KEZ]      (default 200, none)
#
# Each figure is the median of several runs with the files in the page cache.
# KEZ_BENCH_PAIRS sets how many pairs each floor's ratio is the median of (9).
set -eu
cd "$(dirname "$0")/.."
mb=${1:-200}
ref=${2:+$(cd "$(dirname "$2")" && pwd)/$(basename "$2")}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
kez=$PWD/build/kez run=$PWD/build/bench/benchrun mk=$PWD/build/bench/mklisting floor=$PWD/build/bench/floor

w=$(mktemp -d "${TMPDIR:-/tmp}/kez-bench-XXXXXX")
trap 'rm -rf "$w"' EXIT
# board DIR LISTING...: a board on drive C: = DIR, whose conference 0 lists
# these listings.
board() {
  local d=$1 f; shift
  mkdir -p "$d/PCB"
  { for i in $(seq 30); do printf 'setting %d\r\n' "$i"; done; printf 'C:\\PCB\\CNAMES\r\n'; } >"$d/PCB/PCBOARD.DAT"
  { for i in $(seq 30); do printf 'x\r\n'; done; printf 'C:\\PCB\\DIR.LST\r\n'; } >"$d/PCB/CNAMES"
  for f in "$@"; do printf '%-30s%-65s\001' "$f" ''; done >"$d/PCB/DIR.LST"
}
board "$w/big" 'C:\L'
mkdir -p "$w/board/FILES"
names=(); for i in $(seq 500); do names+=("C:\\FILES\\D$i.DIR"); done
board "$w/board" "${names[@]}"

# KEZ ... with drive C: at $drive, timed.
kezrun() { KEZ_DRIVE_C=$drive "$run" "$kez" '/pC:\PCB\PCBOARD.DAT'; }
refrun() { KEZ_DRIVE_C=$drive "$run" "$ref" '/pC:\PCB\PCBOARD.DAT'; }

# timings N CMD...: runs CMD N times, each after $before where set; prints
# one "seconds peak-KiB" line a run.
timings() {
  local n=$1 k; shift
  for ((k = 0; k < n; k++)); do ${before:+$before}; "$@"; done
}
median() { sort -n >"$w/runs"; sed -n "$((($(wc -l <"$w/runs") + 1) / 2))p" "$w/runs"; }
# compare N: kezrun and refrun in turn, N runs each; their medians go to
# kez_s kez_k ref_s ref_k (the reference's empty without one).
compare() {
  local n=$1 k a=() b=()
  for ((k = 0; k < n; k++)); do
    ${before:+$before}; a+=("$(kezrun)")
    if [ -n "$ref" ]; then ${before:+$before}; b+=("$(refrun)"); fi
  done
  read -r kez_s kez_k < <(printf '%s\n' "${a[@]}" | median)
  ref_s= ref_k=
  [ -z "$ref" ] || read -r ref_s ref_k < <(printf '%s\n' "${b[@]}" | median)
}

"$mk" "$mb" >"$w/orig"
small=$((mb / 100)); [ "$small" -ge 1 ] || small=1
lines=$(wc -l <"$w/orig")
need=$(grep -c '^                                ' "$w/orig" || true)
fresh() { cp "$w/orig" "$w/big/L"; cat "$w/big/L" >/dev/null; }
sedfresh() { cp "$w/orig" "$w/S"; cat "$w/S" >/dev/null; }
drive=$w/big

before=sedfresh; read -r sed_s sed_k < <(timings 3 "$run" sed -i -E 's/^( {31}) /\1|/' "$w/S" | median)
before=fresh; compare 7; fix_s=$kez_s fix_k=$kez_k rfix_s=$ref_s rfix_k=$ref_k
cmp -s "$w/big/L" "$w/S" && same=yes || same=NO
before=; read -r cat_s cat_k < <(timings 9 "$run" cat "$w/big/L" | median)  # benchrun sends stdout to /dev/null
compare 9; none_s=$kez_s none_k=$kez_k rnone_s=$ref_s
cmp -s "$w/big/L" "$w/S" || same=NO
"$mk" "$small" >"$w/orig"
before=fresh; read -r small_s small_k < <(timings 5 kezrun | median)

# The board: 500 listings of 2 to 20 KB, as a real board's are.
"$mk" 0.02 >"$w/one"
for i in $(seq 500); do head -c $((2000 + (i * 7919) % 18000)) "$w/one" >"$w/board/D$i"; done
boardbytes=$(cat "$w/board"/D* | wc -c)
boardfresh() { for i in $(seq 500); do cp "$w/board/D$i" "$w/board/FILES/D$i.DIR"; done; cat "$w/board/FILES"/* >/dev/null; }
drive=$w/board
before=boardfresh; compare 9; bfix_s=$kez_s rbfix_s=$ref_s
before=; compare 15; bnone_s=$kez_s rbnone_s=$ref_s
read -r bcat_s _ < <(timings 15 "$run" sh -c "cat '$w/board/FILES'/* >/dev/null" | median)

# The whole board: 5,000 conferences of 10 listings of 1 KB each, walked by
# one /a run, against reading every file it reads once, and against one /c
# run a conference (each of which reads the conference-names file from its
# start): 100 of those, every 50th conference, scaled up to 5,000.
cnfs=5000
mkdir -p "$w/all/PCB"
head -c 1000 "$w/one" >"$w/onek"
perl - "$w/all" "$cnfs" "$w/onek" <<'EOF2'
my ($d, $n, $one) = @ARGV;
open(my $in, '<', $one) or die; binmode $in; local $/; my $listing = <$in>;
open(my $pcb, '>', "$d/PCB/PCBOARD.DAT") or die; print $pcb "setting\r\n" x 30, "C:\\PCB\\CNAMES\r\n";
open(my $cn, '>', "$d/PCB/CNAMES") or die;
for my $c (0 .. $n - 1) {
  print $cn "x\r\n" x 30, "C:\\PCB\\D$c.LST\r\n \r\n \r\n";
  mkdir "$d/C$c";
  open(my $dl, '>', "$d/PCB/D$c.LST") or die;
  for my $k (1 .. 10) {
    printf $dl "%-30s%-65s\x01", "C:\\C$c\\L$k.DIR", '';
    open(my $l, '>', "$d/C$c/L$k.DIR") or die; binmode $l; print $l $listing;
  }
}
EOF2
allbytes=$(find "$w/all" -type f -exec cat {} + | wc -c)
drive=$w/all
kezall() { KEZ_DRIVE_C=$drive "$run" "$kez" '/pC:\PCB\PCBOARD.DAT' /a "$@"; }
read -r afix_s _ < <(kezall)  # the one repair; the rest find nothing to do
read -r acat_s _ < <(timings 5 "$run" sh -c "find '$w/all' -type f -exec cat {} + >/dev/null" | median)
read -r aall_s _ < <(timings 5 kezall | median)
read -r alook_s _ < <(timings 5 kezall /n | median)
t0=$(date +%s.%N)
for ((c = 0; c < cnfs; c += 50)); do KEZ_DRIVE_C=$drive "$kez" '/pC:\PCB\PCBOARD.DAT' "/c$c" >/dev/null; done
percnf_s=$(echo "($(date +%s.%N) - $t0) * 50" | bc -l)

awk -v mb="$mb" -v lines="$lines" -v need="$need" -v small="$small" -v ref="$ref" \
    -v sed_s="$sed_s" -v sed_k="$sed_k" -v fix_s="$fix_s" -v fix_k="$fix_k" -v rfix_s="$rfix_s" -v rfix_k="$rfix_k" \
    -v cat_s="$cat_s" -v none_s="$none_s" -v none_k="$none_k" -v rnone_s="$rnone_s" -v small_k="$small_k" \
    -v boardbytes="$boardbytes" -v bfix_s="$bfix_s" -v rbfix_s="$rbfix_s" -v bnone_s="$bnone_s" \
    -v rbnone_s="$rbnone_s" -v bcat_s="$bcat_s" -v same="$same" -v cnfs="$cnfs" -v allbytes="$allbytes" \
    -v afix_s="$afix_s" -v acat_s="$acat_s" -v aall_s="$aall_s" -v alook_s="$alook_s" -v percnf_s="$percnf_s" '
function verdict(ok) { return ok ? "ok" : "MISSED" }
function row(name, s, k, note) { printf "%-44s %8.3f %10s   %s\n", name, s, k, note }
function against(name, s, mine) {
  if (ref != "") row("  the reference kez, " name, s, "", sprintf("this kez takes %.2fx its time", mine / s))
}
BEGIN {
  printf "listing of %d MB: %d lines, %d of them need a bar\n\n", mb, lines, need
  printf "%-44s %8s %10s\n", "", "seconds", "peak KiB"
  row("sed -i -E '\''s/^( {31}) /\\1|/'\''", sed_s, sed_k, "")
  row("kez, repairing", fix_s, fix_k, sprintf("%5.1fx faster than sed (at least 12x: %s)", sed_s / fix_s, verdict(sed_s / fix_s >= 12)))
  against("repairing", rfix_s, fix_s)
  row("cat >/dev/null", cat_s, "", "")
  row("kez, nothing to repair", none_s, none_k, sprintf("%5.2fx the time of cat (at most 1.5x: %s)", none_s / cat_s, verdict(none_s / cat_s <= 1.5)))
  against("nothing to repair", rnone_s, none_s)
  printf "%-44s %8s %10d   %s\n", sprintf("kez, repairing a %d MB listing", small), "", small_k, \
    sprintf("peak under 4 MiB, not growing: %s", verdict(fix_k < 4096 && none_k < 4096 && fix_k < small_k + 512))
  printf "\nboard of 500 listings of 2 to 20 KB, %d bytes in all\n\n", boardbytes
  row("cat of every listing", bcat_s, "", "")
  row("kez, repairing", bfix_s, "", "")
  against("repairing", rbfix_s, bfix_s)
  row("kez, nothing to repair", bnone_s, "", sprintf("%5.2fx the time of cat", bnone_s / bcat_s))
  against("nothing to repair", rbnone_s, bnone_s)
  printf "\nwhole board: %d conferences of 10 listings of 1 KB, %d bytes in all files read\n\n", cnfs, allbytes
  row("cat of every file the run reads", acat_s, "", "")
  row("kez /a, repairing every listing", afix_s, "", "one run")
  row("kez /a, nothing to repair", aall_s, "", sprintf("%5.2fx the time of cat (about as long: %s)", aall_s / acat_s, verdict(aall_s / acat_s <= 3)))
  row("kez /a /n", alook_s, "", sprintf("%5.2fx the time of cat", alook_s / acat_s))
  row("kez /c, one run a conference", percnf_s, "", sprintf("%5.0fx the time of /a (from 100 runs, scaled)", percnf_s / aall_s))
  printf "\nkez and sed give the same bytes: %s\n", same
}'

# --- against the floors ------------------------------------------------------
pairs=${KEZ_BENCH_PAIRS:-9}
: >"$w/floors"
# against NAME TARGET -- KEZ-ARGS... -- FLOOR-COMMAND...: kez (drive C: at
# $drive) and the floor in turn, $pairs times each, $before before every
# run; one line of medians, the ratio's median and spread, and the verdict.
against() {
  local name=$1 target=$2 k a b; shift 3
  local -a kargs=() fcmd=()
  while [ "$1" != -- ]; do kargs+=("$1"); shift; done
  shift; fcmd=("$@")
  : >"$w/pairs"
  for ((k = 0; k < pairs; k++)); do
    if ((k % 2 == 0)); then
      ${before:+$before}; a=$(KEZ_DRIVE_C=$drive "$run" "$kez" "${kargs[@]}")
      ${before:+$before}; b=$("$run" "${fcmd[@]}")
    else
      ${before:+$before}; b=$("$run" "${fcmd[@]}")
      ${before:+$before}; a=$(KEZ_DRIVE_C=$drive "$run" "$kez" "${kargs[@]}")
    fi
    echo "$a $b" >>"$w/pairs"
  done
  awk -v name="$name" -v target="$target" '
    { ks[NR] = $1; kk[NR] = $2; fs[NR] = $3; r[NR] = $1 / $3 }
    function med(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return v[int((n + 1) / 2)]
    }
    END {
      n = NR; lo = hi = r[1]; for (i = 2; i <= n; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
      peak = 0; for (i = 1; i <= n; i++) if (kk[i] > peak) peak = kk[i]
      m = med(r, n)
      printf "%-40s %8.4f %8.4f %6.2fx  (%.2f to %.2f)  %7d   at most %.2fx: %s\n", name, med(ks, n), med(fs, n), m, lo, hi, peak, \
        target, m <= target ? "ok" : "MISSED"
    }' "$w/pairs" | tee -a "$w/floors"
}
pcb='/pC:\PCB\PCBOARD.DAT'
printf '\nagainst the floors: %d pairs each, the median of the per-pair ratios and their spread\n\n' "$pairs"
printf '%-40s %8s %8s %7s %18s %8s\n' "" "kez" "floor" "ratio" "" "peak KiB"

"$mk" "$mb" >"$w/orig"
drive=$w/big
floorfresh() { cp "$w/orig" "$w/big/L"; cp "$w/orig" "$w/F"; cat "$w/big/L" "$w/F" >/dev/null; }
before=floorfresh against "repair $mb MB (floor: read, map, store)" 1.5 -- "$pcb" -- "$floor" repair "$w/F"
before= against "$mb MB, nothing to do (floor: read loop)" 1.6 -- "$pcb" -- "$floor" read "$w/big/L"

# A sparse listing of 5 GiB, its holes NULs: nothing to do, against dd.
rm -f "$w/big/L"; truncate -s 5G "$w/big/L"; cat "$w/big/L" >/dev/null
before= against "5 GiB sparse, nothing to do (floor: dd)" 1.10 -- "$pcb" -- dd if="$w/big/L" of=/dev/null bs=128k status=none
rm -f "$w/big/L"
"$mk" 2 >"$w/big/L"
read -r _ two_k < <(KEZ_DRIVE_C=$drive "$run" "$kez" "$pcb")
printf '%-40s %8s %8s %7s %18s %8d   peak at most 2 MiB, as over 5 GiB above\n' "kez over a 2 MB listing" "" "" "" "" "$two_k"

# walked NAME TARGET -- KEZ-ARGS... -- WALK-FLOOR... -- READ-FLOOR...: kez
# (drive C: at $drive), the walk's floor (the calls its guarantees need)
# and the floor that reads each file once, in turn, $pairs times each, which
# goes first turning round; the medians, the ratio to each floor (the
# median of the per-round ratios, and their spread against the walk's),
# and the verdict against the walk's.
walked() {
  local name=$1 target=$2 k; shift 3
  local -a kargs=() wcmd=() rcmd=()
  while [ "$1" != -- ]; do kargs+=("$1"); shift; done
  shift
  while [ "$1" != -- ]; do wcmd+=("$1"); shift; done
  shift; rcmd=("$@")
  : >"$w/rounds"
  for ((k = 0; k < pairs; k++)); do
    local a b c
    case $((k % 3)) in
      0) a=$(KEZ_DRIVE_C=$drive "$run" "$kez" "${kargs[@]}"); b=$("$run" "${wcmd[@]}"); c=$("$run" "${rcmd[@]}") ;;
      1) b=$("$run" "${wcmd[@]}"); c=$("$run" "${rcmd[@]}"); a=$(KEZ_DRIVE_C=$drive "$run" "$kez" "${kargs[@]}") ;;
      2) c=$("$run" "${rcmd[@]}"); a=$(KEZ_DRIVE_C=$drive "$run" "$kez" "${kargs[@]}"); b=$("$run" "${wcmd[@]}") ;;
    esac
    echo "$a $b $c" >>"$w/rounds"
  done
  awk -v name="$name" -v target="$target" '
    { ks[NR] = $1; kk[NR] = $2; ws[NR] = $3; rs[NR] = $5; rw[NR] = $1 / $3; rr[NR] = $1 / $5 }
    function med(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return v[int((n + 1) / 2)]
    }
    END {
      n = NR; lo = hi = rw[1]; for (i = 2; i <= n; i++) { if (rw[i] < lo) lo = rw[i]; if (rw[i] > hi) hi = rw[i] }
      peak = 0; for (i = 1; i <= n; i++) if (kk[i] > peak) peak = kk[i]
      m = med(rw, n)
      printf "%-30s %8.4f %8.4f %6.2fx  (%.2f to %.2f) %8.4f %6.2fx %7d   at most %.2fx the walk: %s\n", name, med(ks, n), med(ws, n), m, \
        lo, hi, med(rs, n), med(rr, n), peak, target, m <= target ? "ok" : "MISSED"
    }' "$w/rounds" | tee -a "$w/floors"
}
printf '\nthe walk against its floor (the calls its guarantees need) and against reading each file once\n\n'
printf '%-30s %8s %8s %7s %14s %8s %7s %8s\n' "" "kez" "walk" "ratio" "" "read" "ratio" "peak KiB"

# 500 small listings of 1 to 4 KB, already repaired.
mkdir -p "$w/small/PCB" "$w/small/FILES"
board "$w/small" "${names[@]}"
"$mk" 0.01 >"$w/one"
for i in $(seq 500); do head -c $((1000 + (i * 7919) % 3000)) "$w/one" >"$w/small/FILES/D$i.DIR"; done
drive=$w/small
KEZ_DRIVE_C=$drive "$kez" "$pcb" >/dev/null
walked "500 listings of 1 to 4 KB" 1.20 -- "$pcb" -- "$floor" walk "$drive" "$drive/PCB/PCBOARD.DAT" -- \
  "$floor" read "$w/small/FILES"/D*.DIR

# The whole board of 5,000 conferences, nothing to do.
drive=$w/all
{ echo "$w/all/PCB/PCBOARD.DAT"; echo "$w/all/PCB/CNAMES"
  for ((c = 0; c < cnfs; c++)); do echo "$w/all/PCB/D$c.LST"; for k in $(seq 10); do echo "$w/all/C$c/L$k.DIR"; done; done
} >"$w/allfiles"
walked "/a, $cnfs conferences" 1.20 -- "$pcb" /a -- "$floor" walk "$drive" "$drive/PCB/PCBOARD.DAT" -- "$floor" read "@$w/allfiles"
walked "/a /n, the same" 1.20 -- "$pcb" /a /n -- "$floor" walk "$drive" "$drive/PCB/PCBOARD.DAT" /n -- "$floor" read "@$w/allfiles"

[ "$same" = yes ]
