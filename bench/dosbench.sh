#!/usr/bin/env bash
# KEZ.EXE against its floor at a 386's pace: DOSBox at cycles=fixed 7000,
# a listing of 40,000 lines (2.8 MB) of which one in six needs a bar, made
# here. A look (/n) and a repair by KEZ.EXE, and the same by dosfloor.com
# (bench/dosfloor.cc: 32 KiB reads, REPNE SCASB to each line feed, REPE
# SCASB over the next 32 bytes, a seek and a write for each bar), each run
# ROUNDS times (3), timed by the BIOS tick before and after; it prints the
# medians side by side and their ratio.
#
#   bench/dosbench.sh path/to/kez.exe path/to/dosfloor.com path/to/fault.com [ROUNDS]
#
# DOSBox counts a cycle for each instruction and each pass of a string
# instruction, and runs INT 21h itself, so this counts instructions rather
# than a real 386's clocks.
set -eu
kez=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
floor=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fault=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rounds=${4:-3}
command -v dosbox >/dev/null || { echo "bench/dosbench.sh needs dosbox"; exit 1; }
w=$(mktemp -d "${TMPDIR:-/tmp}/kez-dosbench-XXXXXX")
trap 'rm -rf "$w"' EXIT
mkdir -p "$w/c/PCB" "$w/c/L" "$w/e"
{ for i in $(seq 30); do printf 'setting %d\r\n' "$i"; done; printf 'C:\\PCB\\CNAMES\r\n'; } >"$w/c/PCB/PCBOARD.DAT"
{ for i in $(seq 30); do printf 'x\r\n'; done; printf 'C:\\PCB\\DIR.LST\r\n \r\n \r\n'; } >"$w/c/PCB/CNAMES"
printf '%-30s%-30s%-35s%s' 'C:\L\BIG.DIR' 'C:\FILES\' 'Listing' 'N' >"$w/c/PCB/DIR.LST"
# Five lines of files, then a continuation line that lost its bar.
perl -e 'for my $g (0 .. 40000 / 6 - 1) {
    for my $k (0 .. 4) { printf "FILE%05d.ZIP  %7d  01-02-93  A file of the board, its description %02d\r\n", $g * 5 + $k, $g, $k }
    print " " x 32, "and its continuation line, which lost its bar\r\n" }' >"$w/c/L/ORIG.DIR"
cp "$kez" "$w/e/KEZ.EXE"; cp "$floor" "$w/e/FLOOR.COM"; cp "$fault" "$w/e/FAULT.COM"
cases=(LOOK:"KEZ.EXE /pC:\\PCB\\PCBOARD.DAT /c0 /n" FLOORL:"FLOOR.COM C:\\L\\BIG.DIR"
       REPAIR:"KEZ.EXE /pC:\\PCB\\PCBOARD.DAT /c0" FLOORR:"FLOOR.COM C:\\L\\BIG.DIR /W")
{
  printf '@ECHO OFF\r\n'
  for r in $(seq "$rounds"); do
    for c in "${cases[@]}"; do
      name=${c%%:*} cmd=${c#*:}
      printf 'COPY C:\\L\\ORIG.DIR C:\\L\\BIG.DIR > NUL\r\n'
      printf 'FAULT.COM /T > %s%d.T0\r\n' "$name" "$r"
      printf '%s > %s%d.OUT\r\n' "$cmd" "$name" "$r"
      printf 'FAULT.COM /T > %s%d.T1\r\n' "$name" "$r"
    done
  done
  printf 'COPY C:\\L\\BIG.DIR C:\\L\\FLOOR.DIR > NUL\r\n'
  printf 'COPY C:\\L\\ORIG.DIR C:\\L\\BIG.DIR > NUL\r\n'
  printf 'KEZ.EXE /pC:\\PCB\\PCBOARD.DAT /c0 > LAST.OUT\r\n'
  printf 'EXIT\r\n'
} >"$w/e/B.BAT"
cat >"$w/dosbox.conf" <<'EOF'
[sdl]
output=surface
[cpu]
core=normal
cycles=fixed 7000
[mixer]
nosound=true
[speaker]
pcspeaker=false
EOF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 1200 \
  dosbox -conf "$w/dosbox.conf" -noautoexec -c "mount e $w/e" -c "mount c $w/c" -c e: -c 'call B.BAT' -c exit \
  >"$w/dosbox.log" 2>&1 || { echo "DOSBox did not finish: $(tail -n 3 "$w/dosbox.log")"; exit 1; }
# seconds NAME: the median of the rounds' times.
seconds() {
  local r
  for r in $(seq "$rounds"); do
    awk -v a="$(tr -d '\r' <"$w/e/$1$r.T0")" -v z="$(tr -d '\r' <"$w/e/$1$r.T1")" 'BEGIN { printf "%.2f\n", (z - a) / 18.2 }'
  done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
lines=$(grep -c '' "$w/c/L/ORIG.DIR")
bytes=$(wc -c <"$w/c/L/ORIG.DIR")
bars=$(grep -c '^                                [^ ]' "$w/c/L/ORIG.DIR")
echo "DOSBox at cycles=fixed 7000: a listing of $bytes bytes, $lines lines, $bars of them need a bar; medians of $rounds rounds"
echo
printf '%-10s %10s %10s %8s\n' '' 'KEZ.EXE' 'floor' 'ratio'
for kind in look repair; do
  K=$(tr a-z A-Z <<<"$kind")
  k=$(seconds "$K") f=$(seconds "FLOOR${K:0:1}")
  printf '%-10s %9ss %9ss %7sx\n' "$kind" "$k" "$f" "$(awk -v k="$k" -v f="$f" 'BEGIN { printf "%.1f", (f > 0 ? k / f : 0) }')"
done
echo
grep -a 'would get a bar' "$w/e/LOOK1.OUT" | tr -d '\r' | sed 's/^/KEZ.EXE: /'
tr -d '\r' <"$w/e/FLOORL1.OUT" | sed 's/^/floor:   /'
echo "bytes where the floor's repair and KEZ.EXE's differ: $(cmp -l "$w/c/L/BIG.DIR" "$w/c/L/FLOOR.DIR" | wc -l)" \
  "(the floor leaves the lines across its blocks' edges alone)"
