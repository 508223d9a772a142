#!/usr/bin/env bash
# KEZ.EXE against its floor at a 386's pace: DOSBox at cycles=fixed 7000, in
# one session for every run, each timed by the BIOS tick before and after,
# ROUNDS times (KEZ_DOSBENCH_ROUNDS, 3), the medians printed side by side.
#
#   bench/dosbench.sh path/to/dosfloor.com path/to/fault.com KEZ.EXE [KEZ.EXE ...]
#
# (doswalk.com, the walk's floor, is taken from beside dosfloor.com.)
#
# Each KEZ.EXE given (the GCC and the Clang build, say) runs:
# - a look (/n) and a repair of a listing of 40,000 lines (3 MB) in the
#   board's columns, one line in six a continuation line that lost its bar,
#   and of one four times as long, where the 55 ms tick weighs less;
# - a repair of each shape of listing that the board reads otherwise than
#   the common one, beside its twin, the same lines with CR LF line ends:
#   lines ended by a CR alone, which the fast search takes too; lines ended
#   by an LF alone, one line to the board, which its reader takes a byte at
#   a time; and a file's line of 200 bytes before each line that lost its
#   bar, which gets none (300 files of each).
# dosfloor.com (bench/dosfloor.cc) does the same job the plain way, each
# line feed found with REPNE SCASB and nothing checked: a look (with a
# REPNE SCASB over every byte for a ^Z), a repair
# that seeks and writes each bar, and a repair that before each bar also
# makes the read back KEZ.EXE makes, the same bytes, which is what KEZ.EXE's
# repair is held against. Then a line a figure: pass or fail.
#
# And the walk of the night: a board of 200 conferences of 10 listings of
# 2 KB each, and a public upload listing each, none of them needing a bar,
# walked by KEZ.EXE /a /u and /a /u /n against doswalk.com
# (bench/doswalk.cc), the same walk in the DOS calls its guarantees need and
# no more, and not a byte of any listing looked at; and beside it against
# doswalk.com /S, which also searches each listing's bytes as the look's
# floor does.
#
# DOSBox counts a cycle for each instruction and each pass of a string
# instruction, and for a read of n bytes 4n more (to the end of its
# millisecond at most), so this counts work much as a 386 with a disk cache
# does, rather than its clocks.
set -eu
[ $# -ge 3 ] || { echo "usage: bench/dosbench.sh DOSFLOOR.COM FAULT.COM KEZ.EXE..."; exit 2; }
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
floor=$(abs "$1") fault=$(abs "$2") walk=$(dirname "$(abs "$1")")/doswalk.com; shift 2
[ -f "$walk" ] || { echo "bench/dosbench.sh: no doswalk.com beside $1"; exit 2; }
kezes=(); for k in "$@"; do kezes+=("$(abs "$k")"); done
rounds=${KEZ_DOSBENCH_ROUNDS:-3}
command -v dosbox >/dev/null || { echo "bench/dosbench.sh needs dosbox"; exit 1; }
w=$(mktemp -d "${TMPDIR:-/tmp}/kez-dosbench-XXXXXX")
trap 'rm -rf "$w"' EXIT
mkdir -p "$w/c/PCB" "$w/c/L" "$w/e"
{ for i in $(seq 30); do printf 'setting %d\r\n' "$i"; done; printf 'C:\\PCB\\CNAMES\r\n'; } >"$w/c/PCB/PCBOARD.DAT"
{ for i in $(seq 30); do printf 'x\r\n'; done; printf 'C:\\PCB\\DIR.LST\r\n \r\n \r\n'; } >"$w/c/PCB/CNAMES"
printf '%-30s%-30s%-35s%s' 'C:\L\BIG.DIR' 'C:\FILES\' 'Listing' "$(printf '\001')" >"$w/c/PCB/DIR.LST"

# listing GROUPS: five lines of files in the board's columns (the name in 1
# to 12, the size flush right in 21, the date at 24), then a continuation
# line that lost its bar, GROUPS times.
listing() {
  perl -e 'for my $g (0 .. $ARGV[0] - 1) {
      for my $k (0 .. 4) { printf "F%07d.ZIP %8d  01-02-93  A file of the board, its description %02d\r\n", $g * 5 + $k, $g, $k }
      print " " x 32, "and its continuation line, which lost its bar\r\n" }' -- "$1"
}
listing 6666 >"$w/c/L/BIG.ORG"
listing 26664 >"$w/c/L/LONG.ORG"
# shape KIND TWIN: files of the shape, each with the continuation line that
# needs its bar, 3,000 of them; TWIN 1 the same lines, with CR LF.
shape() {
  perl -e 'my ($kind, $twin) = @ARGV;
    for my $g (0 .. 2999) {
      my $file = sprintf "F%07d.ZIP %8d  01-02-93  A file of the board", $g, $g;
      my $bar = " " x 32 . "its continuation line, which lost its bar";
      my $end = $twin || $kind eq "long" ? "\r\n" : $kind eq "cr" ? "\r" : "\n";
      $file .= " " . "x" x 160 if $kind eq "long" && !$twin;
      print "$file$end$bar$end" }' -- "$1" "$2"
}
shapes=(cr lf long)
names=(CRONLY LFONLY LONG20)
for i in 0 1 2; do
  shape "${shapes[i]}" 0 >"$w/c/L/${names[i]:0:6}0.ORG"
  shape "${shapes[i]}" 1 >"$w/c/L/${names[i]:0:6}1.ORG"
done
# The walk's board, C:\W: conference k's list C:\W\PCB\Dk.LST names
# C:\W\Ck\L1.DIR to L10.DIR, its block's line 15 C:\W\Ck\UP.DIR.
mkdir -p "$w/c/W/PCB"
perl -e 'my ($root, $n) = @ARGV;
  my $l = "";
  for (my $g = 0; length($l) < 2000; $g++) {
    $l .= sprintf "F%07d.ZIP %8d  01-02-93  A file of the board, its description\r\n", $g, $g * 7;
    $l .= " " x 31 . "| and its continuation line, with its bar\r\n" if $g % 3 == 0;
  }
  sub put { open(my $f, ">", $_[0]) or die; binmode $f; print $f $_[1] }
  put("$root/PCB/PCBOARD.DAT", join("", map({ "setting $_\r\n" } 1 .. 30)) . "C:\\W\\PCB\\CNAMES\r\n");
  my $cn = "";
  for my $k (0 .. $n - 1) {
    for my $line (1 .. 33) {
      $cn .= ($line == 1 ? "Conference $k" : $line == 15 ? "C:\\W\\C$k\\UP.DIR" : $line == 31 ? "C:\\W\\PCB\\D$k.LST"
              : $line == 18 ? "" : "x") . "\r\n";
    }
    mkdir "$root/C$k";
    my $d = "";
    for my $j (1 .. 10) {
      $d .= sprintf "%-30s%-30s%-35s\x01", "C:\\W\\C$k\\L$j.DIR", "C:\\FILES\\", "Listing $j";
      put("$root/C$k/L$j.DIR", $l);
    }
    put("$root/PCB/D$k.LST", $d);
    put("$root/C$k/UP.DIR", $l);
  }
  put("$root/PCB/CNAMES", $cn);' -- "$w/c/W" 200
cp "$floor" "$w/e/FLOOR.COM"; cp "$fault" "$w/e/FAULT.COM"; cp "$walk" "$w/e/DOSWALK.COM"
for i in "${!kezes[@]}"; do cp "${kezes[i]}" "$w/e/KEZ$i.EXE"; done

# The runs of a round, NAME:LISTING:COMMAND, the listing copied fresh to
# C:\L\BIG.DIR before each.
cases=()
for l in BIG LONG; do
  cases+=("FL$l:$l:FLOOR.COM C:\\L\\BIG.DIR" "FW$l:$l:FLOOR.COM C:\\L\\BIG.DIR /W" "FR$l:$l:FLOOR.COM C:\\L\\BIG.DIR /R")
  for i in "${!kezes[@]}"; do
    cases+=("L$i$l:$l:KEZ$i.EXE /pC:\\PCB\\PCBOARD.DAT /c0 /n" "R$i$l:$l:KEZ$i.EXE /pC:\\PCB\\PCBOARD.DAT /c0")
  done
done
for i in "${!kezes[@]}"; do
  for n in "${names[@]}"; do
    for t in 0 1; do cases+=("S$i${n:0:3}$t:${n:0:6}$t:KEZ$i.EXE /pC:\\PCB\\PCBOARD.DAT /c0"); done
  done
done
# The walk: nothing to copy, nothing to repair.
cases+=("WFA::DOSWALK.COM C:\\W\\PCB\\PCBOARD.DAT" "WFN::DOSWALK.COM C:\\W\\PCB\\PCBOARD.DAT /N")
cases+=("WSA::DOSWALK.COM C:\\W\\PCB\\PCBOARD.DAT /S" "WSN::DOSWALK.COM C:\\W\\PCB\\PCBOARD.DAT /N /S")
for i in "${!kezes[@]}"; do
  cases+=("W${i}A::KEZ$i.EXE /pC:\\W\\PCB\\PCBOARD.DAT /a /u" "W${i}N::KEZ$i.EXE /pC:\\W\\PCB\\PCBOARD.DAT /a /u /n")
done
{
  printf '@ECHO OFF\r\n'
  for r in $(seq "$rounds"); do
    for c in "${cases[@]}"; do
      IFS=: read -r name src cmd <<<"$c"
      [ -z "$src" ] || printf 'COPY C:\\L\\%s.ORG C:\\L\\BIG.DIR > NUL\r\n' "$src"
      printf 'FAULT.COM /T > %s.T%d\r\n' "$name" "$r"
      printf '%s > %s.O%d\r\n' "$cmd" "$name" "$r"
      printf 'FAULT.COM /T > %s.U%d\r\n' "$name" "$r"
      # The bytes each repair leaves, from the first round.
      [ "$r" != 1 ] || [ "${name:0:1}" = L ] || [ -z "$src" ] || printf 'COPY C:\\L\\BIG.DIR C:\\L\\%s.OUT > NUL\r\n' "$name"
    done
  done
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
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 3000 \
  dosbox -conf "$w/dosbox.conf" -noautoexec -c "mount e $w/e" -c "mount c $w/c" -c e: -c 'call B.BAT' -c exit \
  >"$w/dosbox.log" 2>&1 || { echo "DOSBox did not finish: $(tail -n 3 "$w/dosbox.log")"; exit 1; }

# seconds NAME: the median of the rounds' times.
seconds() {
  local r
  for r in $(seq "$rounds"); do
    awk -v a="$(tr -d '\r' <"$w/e/$1.T$r")" -v z="$(tr -d '\r' <"$w/e/$1.U$r")" 'BEGIN { printf "%.2f\n", (z - a) / 18.2 }'
  done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "pass" : "FAIL") }'; }
failed=0
line() {  # line NAME SECONDS FLOOR-SECONDS TARGET
  local r v; r=$(ratio "$2" "$3") v=$(verdict "$r" "$4")
  [ "$v" = pass ] || failed=$((failed + 1))
  printf '%-34s %7ss %7ss %6sx   within %sx: %s\n' "$1" "$2" "$3" "$r" "$4" "$v"
}
bars=$(grep -c '^                                [^ ]' "$w/c/L/BIG.ORG")
echo "DOSBox at cycles=fixed 7000, medians of $rounds rounds. A listing of $(wc -c <"$w/c/L/BIG.ORG") bytes," \
  "$(grep -c '' "$w/c/L/BIG.ORG") lines, $bars of them need a bar, and one four times as long."
echo
printf '%-34s %8s %8s %7s\n' '' 'KEZ.EXE' 'floor' 'ratio'
for l in BIG LONG; do
  fl=$(seconds "FL$l") fw=$(seconds "FW$l") fr=$(seconds "FR$l")
  look=1.15 repair=1.3
  [ $l = BIG ] || look=1.1 repair=1.25
  size=3; [ $l = BIG ] || size=12
  for i in "${!kezes[@]}"; do
    line "KEZ$i.EXE look, $size MB" "$(seconds "L$i$l")" "$fl" "$look"
    line "KEZ$i.EXE repair, $size MB" "$(seconds "R$i$l")" "$fr" "$repair"
    printf '%-34s %7ss %7ss %6sx\n' "  against bars written alone" "$(seconds "R$i$l")" "$fw" \
      "$(ratio "$(seconds "R$i$l")" "$fw")"
  done
done
echo
printf '%-34s %8s %8s %7s\n' '' 'shape' 'twin' 'ratio'
# The reader a byte at a time costs what it costs: its figure is shown, and
# held to no target.
for i in "${!kezes[@]}"; do
  for k in 0 1 2; do
    n=${names[k]:0:3}
    if [ "${shapes[k]}" = lf ]; then
      printf '%-34s %7ss %7ss %6sx\n' "KEZ$i.EXE repair, ${shapes[k]}" "$(seconds "S$i${n}0")" "$(seconds "S$i${n}1")" \
        "$(ratio "$(seconds "S$i${n}0")" "$(seconds "S$i${n}1")")"
    else
      line "KEZ$i.EXE repair, ${shapes[k]}" "$(seconds "S$i${n}0")" "$(seconds "S$i${n}1")" 1.5
    fi
  done
done
echo
listings=$(grep -c '^#' "$w/e/W0A.O1" || true)
printf '%-34s %8s %8s %7s   the walk: 200 conferences, %s listings of 2 KB\n' '' 'KEZ.EXE' 'floor' 'ratio' "$listings"
# Each beside the floor that also searches every listing's bytes as the
# look's floor does, the least a walk that tells a listing of LF line ends
# or with a ^Z looks at; held to no target.
for i in "${!kezes[@]}"; do
  for r in A N; do
    args="/a /u"; [ $r = A ] || args="/a /u /n"
    line "KEZ$i.EXE $args" "$(seconds "W$i$r")" "$(seconds "WF$r")" 1.3
    printf '%-34s %7ss %7ss %6sx\n' "  against the floor searching too" "$(seconds "W$i$r")" "$(seconds "WS$r")" \
      "$(ratio "$(seconds "W$i$r")" "$(seconds "WS$r")")"
  done
done
echo
# Every repair of the same listing leaves the same bytes.
for l in BIG LONG; do
  for i in "${!kezes[@]}"; do
    cmp -s "$w/c/L/R0$l.OUT" "$w/c/L/R$i$l.OUT" || { echo "KEZ$i.EXE's repair of $l differs from KEZ0.EXE's"; failed=$((failed + 1)); }
  done
done
echo "KEZ.EXE: $(grep -a 'would get a bar' "$w/e/L0BIG.O1" | tr -d '\r' | sed 's/^ *//')"
echo "floor:   $(tr -d '\r' <"$w/e/FLBIG.O1")"
# The walk found every listing, and nothing to do.
for i in "${!kezes[@]}"; do
  for r in A N; do
    got=$(grep -c '^#' "$w/e/W$i$r.O1" || true) code=$(grep -a 'Exiting w/ ErrorLevel' "$w/e/W$i$r.O1" | tr -d '\r')
    [ "$got" = "$(grep -c '^#' "$w/e/WF$r.O1" || true)" ] && [ "$code" = "Exiting w/ ErrorLevel 0." ] ||
      { echo "KEZ$i.EXE's walk ($r) named $got listings and ended: $code"; failed=$((failed + 1)); }
  done
done
echo "figures missed: $failed"
