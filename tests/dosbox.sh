#!/usr/bin/env bash
# kez.exe for DOS as a board runs it: called from a batch file under DOSBox,
# its ErrorLevel read through IF ERRORLEVEL. Each case is a board of its own,
# mounted as C: in its turn within one DOSBox session; the same board, copied
# first, goes through the Linux kez, and both must leave the same bytes in
# every file, write the same files, and print the same transcript, with
# CR LF line ends from DOS.
#
#   tests/dosbox.sh path/to/kez.exe path/to/linux/kez [KEZnnn.ZIP]
#
# Given the DOS archive, its KEZ.EXE and KEZEVENT.BAT run on the sample board
# (examples/board/) as a sysop would first run them.
#
# fault.com (tests/dos/fault.cc, built beside kez.exe) sets the
# screen's colours and reads the screen and the BIOS timer back.
# KEZ_DOS_BOARDS sets how many random boards go through both (100).
source "$(dirname "$0")/lib.sh" "$2"
DOSKEZ=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
FAULT=$(dirname "$DOSKEZ")/fault.com
command -v dosbox >/dev/null || { echo "tests/dosbox.sh needs dosbox"; exit 1; }
[ -f "$FAULT" ] || { echo "tests/dosbox.sh: no fault.com at $FAULT"; exit 1; }

# E: holds kez.exe, the batch file and what the runs leave.
E=$T/e
mkdir -p "$E/O"
cp "$DOSKEZ" "$E/KEZ.EXE"
cp "$FAULT" "$E/FAULT.COM"
bat=$E/T.BAT
# Nothing but kez.exe writes to the screen, which one case reads back.
printf '@ECHO OFF\r\n' >"$bat"
# A batch file's lines end CR LF; DOS's own batch files do.
b() { printf '%s\r\n' "$@" >>"$bat"; }

runs=0
declare -a rname rboard rwant rcode rdiff rcheck

# dos NAME CODE WANT [DIR] -- ARGS...: a run of kez.exe on board $B, from
# directory DIR of C: (the root if none), wanting exit code CODE and the
# transcript in file WANT ("" for none: the Linux run's is wanted). The
# Linux kez runs on a copy of the board at once, from the same directory.
# DOSLINE, where set, is the command tail DOS gets instead of ARGS (quotes
# and all), which must split into ARGS.
dos() {
  local name=$1 code=$2 want=$3 dir=; shift 3
  if [ "$1" != -- ]; then dir=$1; shift; fi
  shift
  runs=$((runs + 1))
  local r=$runs
  rname[r]=$name rboard[r]=$B rwant[r]= rcode[r]=$code rdiff[r]=yes rcheck[r]=
  if [ -n "$want" ]; then cat "$want" >"$B/want.$r"; rwant[r]=yes; fi
  [ ! -e "$B.lx" ] || { echo "tests/dosbox.sh: a second run on the board of '$name'"; exit 1; }
  old $(find "$B" -type f)
  cp -a "$B" "$B.lx"
  (cd "$B.lx/c/$dir" && KEZ_DRIVE_C="$B.lx/c" timeout 20 setsid -w "$KEZ" "$@" >"$B.lx/out" 2>"$B.lx/err"
   echo $? >"$B.lx/code")
  b "mount -u c" "mount c $B/c" "c:" "cd \\${dir//\//\\}"
  b "E:\\KEZ.EXE ${DOSLINE:-$*} > E:\\O\\$r.TXT"
  # ErrorLevel n holds for n and above: the ladder reads it highest first.
  # (An IF ERRORLEVEL line with a redirection makes its file even when false.)
  # (Labels R<run>K<code>: no two runs' labels alike, in DOS's 8 characters.)
  b "IF ERRORLEVEL 15 GOTO R${r}KX" "IF ERRORLEVEL 14 GOTO R${r}K14" "IF ERRORLEVEL 13 GOTO R${r}K13" \
    "IF ERRORLEVEL 12 GOTO R${r}K12" "IF ERRORLEVEL 11 GOTO R${r}K11" "IF ERRORLEVEL 10 GOTO R${r}KX" \
    "IF ERRORLEVEL 9 GOTO R${r}K9" "IF ERRORLEVEL 8 GOTO R${r}K8" "IF ERRORLEVEL 7 GOTO R${r}K7" \
    "IF ERRORLEVEL 6 GOTO R${r}K6" "IF ERRORLEVEL 5 GOTO R${r}K5" "IF ERRORLEVEL 4 GOTO R${r}K4" "IF ERRORLEVEL 3 GOTO R${r}K3" \
    "IF ERRORLEVEL 2 GOTO R${r}K2" "IF ERRORLEVEL 1 GOTO R${r}K1" "ECHO 0 > E:\\O\\$r.ERR" "GOTO R${r}E"
  local k; for k in X 14 13 12 11 9 8 7 6 5 4 3 2 1; do b ":R${r}K$k" "ECHO $k > E:\\O\\$r.ERR" "GOTO R${r}E"; done
  b ":R${r}E"
}
# also CHECK: after DOSBox has run, CHECK is evaluated too for the last run, with $B its board.
also() { rcheck[runs]="${rcheck[runs]}$1;"; }
# screen LINE...: the last run left these lines on the screen, from its
# top-left corner, and nothing else: what it wrote to handle 2, which the
# batch file cannot redirect ("" for a screen left blank).
screen() {
  b "E:\\FAULT.COM /S > E:\\O\\S$runs.BIN"
  printf '%s\n' "$@" >"$T/screen.$runs"
  also "onscreen \"\$name: the screen\" $runs"
}
# This run is the DOS program's alone: no Linux run to compare with.
dosonly() { rdiff[runs]=; }

# --- cases with their transcripts written out ------------------------------

newboard
dos "no arguments: the usage text" 0 <(printf '%s%s' "$banner" "$usage") --

newboard
L=$B/c/PCB/LISTS
{ fline FILE1.ZIP; printf '\r\n%s more\r\n' "$(sp 40)"; sp 31; printf '| done\r\n'; sp 33; } >"$L/CRLF.DIR"
printf 'no continuation lines here\r\n' >"$L/PLAIN.DIR"
: >"$L/EMPTY.DIR"
dirlist 'C:\PCB\LISTS\CRLF.DIR' 'c:\pcb\lists\plain.dir' 'C:\PCB\LISTS\Empty.Dir'
good '#  1  c:\pcb\lists\crlf.dir' '#  2  c:\pcb\lists\plain.dir' '#  3  c:\pcb\lists\empty.dir' >"$B/want"
dos "three listings" 0 "$B/want" -- '/pC:\PCB\PCBOARD.DAT' /c1
also 'same "the listing repaired" "$B/c/PCB/LISTS/CRLF.DIR" < <(fline FILE1.ZIP; printf "\r\n%s%s more\r\n%s| done\r\n%s " "$(bar)" "$(sp 8)" "$(sp 31)" "$(bar)")'
also 'written "the repaired listing" "$B/c/PCB/LISTS/CRLF.DIR"'
also 'kept "listings that need no bar" "$B/c/PCB/LISTS/PLAIN.DIR" "$B/c/PCB/LISTS/EMPTY.DIR" "$B/c/PCB/DIR1.LST"'

# Headings keep their spaces, as on Linux, and /l shows the lines that get
# a bar. A heading and a continuation line stand across the edges of the
# 24 KiB blocks kez.exe reads, and one bar's line follows a line whose text
# ends 100 spaces before it, which the check at the store reads back for.
headings() {
  perl -e 'my $f = sprintf("%-12s %8s  %s  ", "FILE.ZIP", "1234", "01-02-93");
    my $s = " " x 32 . "The Tool Shop\r\n\r\n" . " " x 32 . "Graph-Clip Art\r\n" . "=" x 79 . "\r\n" . " " x 31 . "| old\r\n";
    $s .= $f . "X" . " " x 100 . "\r\n" . " " x 32 . "after a long line\r\n";
    $s .= $f . "A file\r\n" . " " x 32 . "more\r\n" while length($s) < 24576 - 40;
    $s .= $f . "x" x (24576 - 10 - length($s) - length($f)) . "\r\n\r\n" . " " x 32 . "across the edge\r\n";
    $s .= $f . "A file\r\n" . " " x 32 . "more\r\n" while length($s) < 49152 - 60;
    $s .= $f . "x" x (49152 - 20 - length($s) - length($f)) . "\r\n" . " " x 40 . "\e[1;31mred\r\n";
    print $s'
}
for args in "/c1 /n /l" "/c1 /l"; do
  newboard
  headings >"$B/c/PCB/LISTS/H"
  dirlist 'C:\PCB\LISTS\H'
  dos "headings, $args" "" "" -- "$PCB" $args
done

# The lines before bars that make kez.exe's check read back far or twice:
# a file's line longer than the board writes (its start and its end read
# back), one longer than the 24 KiB block, across the blocks' edges, a
# continuation line before whose bar stands past its first 80 bytes, and a
# bar's line whose leading spaces run on for 30,000 bytes, as Linux has them.
newboard
perl -e 'my $f = sprintf("%-12s %8s  %s  ", "FILE.ZIP", "1234", "01-02-93");
  for my $n (50, 81, 82, 200, 5000, 30000) {
    print $f, "x" x $n, "\r\n", " " x 32, "after a line of ", $n, "\r\n";
    print " " x 31, "|", " " x $n, "\r\n", " " x 32, "after a bar and ", $n, "\r\n";
    print " " x 2, "x" x $n, " | late bar\r\n", " " x 32, "after a late bar\r\n";
    print $f, "y\r\n", " " x ($n + 32), "text\r\n", " " x ($n + 32), "| a bar further on\r\n";
  }' >"$B/c/PCB/LISTS/FAR"
dirlist 'C:\PCB\LISTS\FAR'
dos "lines before bars that are long" "" "" -- "$PCB" /c1
also 'written "the listing of long lines" "$B/c/PCB/LISTS/FAR"'

newboard
dirlist 'C:\PCB\LISTS\GONE.DIR'
dos "a listing missing" 1 <(cantopen 'C:\PCB\LISTS\GONE.DIR') -- '/pc:\pcb\pcboard.dat' /c1

newboard
lines 30 >"$B/c/PCB/PCBOARD.DAT"
dos "a main configuration file of 30 lines" 2 <(early 'c:\pcb\pcboard.dat') -- '/pC:\PCB\PCBOARD.DAT'

newboard
dos "a main configuration file on a drive DOS does not have" 1 <(cantopen 'q:\pcb\pcboard.dat') -- '/pQ:\PCB\PCBOARD.DAT'

# A relative /p, from the current directory as DOS keeps it.
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
dirlist 'C:\PCB\LISTS\A'
dos "a relative /p from C:\\PCB" 0 <(good '#  1  c:\pcb\lists\a') PCB -- /pPCBOARD.DAT /c1
also 'same "the listing of the relative run" "$B/c/PCB/LISTS/A" < <(repaired)'

# A listing on a CD-ROM drive: DOSBox opens it, the write of its bar fails.
newboard
mkdir -p "$B/cd"
broken >"$B/cd/CD.DIR"
broken >"$B/c/PCB/LISTS/AFTER"
dirlist 'D:\CD.DIR' 'C:\PCB\LISTS\AFTER'
b "mount d $B/cd -t cdrom"
dos "a listing whose write fails" 4 <(failed 4 'd:\cd.dir' 'Error Reading or Writing File' '#  1  d:\cd.dir') -- "$PCB" /c1
dosonly
also 'kept "the listing on the CD-ROM" "$B/cd/CD.DIR"'
also 'same "the listing on the CD-ROM" "$B/cd/CD.DIR" < <(broken)'
also 'same "the listing after it" "$B/c/PCB/LISTS/AFTER" < <(broken)'
b "mount -u d"

# A write-protected listing: DOSBox refuses to open it for writing, as DOS
# does a file with the read-only attribute. DOSBox knows no attribute of its
# own: it opens what its user may write, and root may write anything.
if [ "$(id -u)" != 0 ]; then
  newboard
  broken >"$B/c/PCB/LISTS/RO"
  chmod 444 "$B/c/PCB/LISTS/RO"
  dirlist 'C:\PCB\LISTS\RO'
  dos "a write-protected listing" 1 <(cantopen 'C:\PCB\LISTS\RO') -- "$PCB" /c1
  screen 'kez: C:\PCB\LISTS\RO: access denied (DOS 5).' 'kez: read-only files are not repaired (ATTRIB -R); /n reads them.' 
  also 'kept "the write-protected listing" "$B/c/PCB/LISTS/RO"'
else
  echo "skipped as root: a write-protected listing (DOSBox would let root write it)"
fi

# Listings larger than 64 KiB, with a bar on each side of every edge of the
# blocks that kez.exe reads (listblockmax), and a line whose spaces start at one.
dosblock=24576
edges() {  # edges SHIFT: a line's 32nd space SHIFT bytes past each edge, under a file's line
  perl -e 'my ($shift, $block) = @ARGV; my $out = "";
    my $f = sprintf("%-12s %8s  %s  A file", "FILE.ZIP", "1234", "01-02-93");
    for my $k (1 .. 10) {
      my $start = $k * $block + $shift - 31;
      for (my $gap = $start - 2 - length($f) - length($out); $gap > 0;) {
        my $n = $gap > 81 ? 78 : $gap - 2;
        $out .= ("x" x $n) . "\r\n";
        $gap -= $n + 2;
      }
      $out .= $f . "\r\n" . (" " x 40) . "end\r\n";
    }
    print $out;' -- "$1" "$dosblock"
}
newboard
L=$B/c/PCB/LISTS
edges -1 >"$L/EDGE1"; edges 0 >"$L/EDGE2"; edges 31 >"$L/EDGE3"
dirlist 'C:\PCB\LISTS\EDGE1' 'C:\PCB\LISTS\EDGE2' 'C:\PCB\LISTS\EDGE3'
dos "bars on the edges of the blocks" 0 \
  <(good '#  1  c:\pcb\lists\edge1' '#  2  c:\pcb\lists\edge2' '#  3  c:\pcb\lists\edge3') -- "$PCB" /c1
also 'bars "the first edge listing" "$B/c/PCB/LISTS/EDGE1" -1'
also 'bars "the second edge listing" "$B/c/PCB/LISTS/EDGE2" 0'
also 'bars "the third edge listing" "$B/c/PCB/LISTS/EDGE3" 31'

# 1,200 listings, more than one run of the directory list's records on
# every host: a CR and a Ctrl-Z in the description of each record of the
# second half, bytes of their record, which end or move nothing.
newboard
L=$B/c/PCB/LISTS
progress=()
for i in $(seq 1 1200); do
  if [ $((i % 3)) = 0 ]; then printf 'plain\r\n'; else fileline; sp $((31 + i % 3)); printf 'x\r\n'; fi >"$L/L$i"
  progress+=("$(printf '#%3d  c:\\pcb\\lists\\l%d' "$i" "$i")")
  if [ "$i" -le 600 ]; then record "C:\\PCB\\LISTS\\L$i"
  else printf '%-30s%-30s%-35s\002' "C:\\PCB\\LISTS\\L$i" 'C:\FILES\' $'Listing\r\032'; fi >>"$B/c/PCB/DIR1.LST"
done
dos "1,200 listings" 0 <(good "${progress[@]}") -- "$PCB" /c1

# Conference 1986 of 2,000.
newboard
for c in $(seq 0 1999); do lines 30 "C:\\PCB\\DIR$((c % 3)).LST" ' ' ' '; done >"$B/c/PCB/CNAMES"
lines 30 "C:\\PCB\\CONF.LST" ' ' ' ' | dd of="$B/c/PCB/CNAMES" bs=1 seek=$(( $(lines 30 'C:\PCB\DIR0.LST' ' ' ' ' | wc -c) * 1986 )) conv=notrunc status=none
broken >"$B/c/PCB/LISTS/BIG"
record 'C:\PCB\LISTS\BIG' >"$B/c/PCB/CONF.LST"
dos "conference 1986 of 2,000" 0 <(good '#  1  c:\pcb\lists\big') -- "$PCB" /c1986
also 'same "the listing of conference 1986" "$B/c/PCB/LISTS/BIG" < <(repaired)'

# The last conference there is, in a conference-names file of 2 MB of empty
# lines, and one past it. (One run a board: the Linux run's copy is made
# before DOSBox runs any.)
newboard
perl -e 'print "\r" x (65535 * 33 + 30), "C:\\PCB\\CONF.LST\r"' >"$B/c/PCB/CNAMES"
{ broken; sp 1; } >"$B/c/PCB/LISTS/LAST"
record 'C:\PCB\LISTS\LAST' >"$B/c/PCB/CONF.LST"
dos "conference 65535" 0 <(good '#  1  c:\pcb\lists\last') -- "$PCB" /c65535
also 'same "the listing of conference 65535" "$B/c/PCB/LISTS/LAST" < <(repaired; sp 1)'
newboard
dos "conference 65536" 2 <(early 'c:\pcb\cnames') -- "$PCB" /c65536

# Names DOS cuts and trims itself, which the Linux kez must find alike.
newboard
L=$B/c/PCB/LISTS
lines 30 'C:\PCB\CNAMES. ' >"$B/c/PCB/PCBOARD.DAT"
mkdir "$L/LISTSLON"
for f in A UPLOADSN.DIR LISTSLON/IN; do broken >"$L/$f"; done
dirlist 'C:\PCB\LISTS\A.' 'C:\PCB\LISTS\UPLOADSNEW.DIR' 'C:\PCB\LISTS.\LISTSLONGER\IN'
dos "names DOS cuts and trims" 0 <(good '#  1  c:\pcb\lists\a.' '#  2  c:\pcb\lists\uploadsnew.dir' '#  3  c:\pcb\lists.\listslonger\in') -- "$PCB" /c1

# Every conference, and a look first: conference 1 has no file area, 2 no
# directory list, 3 a missing listing before another; the look at a board
# whose listings need 3 bars, and at one whose listings need none.
newboard
L=$B/c/PCB/LISTS
for f in A B C D; do broken >"$L/$f"; done
for c in 'C:\PCB\DIR0.LST' '' 'C:\PCB\GONE.LST' 'C:\PCB\DIR3.LST' 'C:\PCB\DIR4.LST'; do lines 30 "$c" ' ' ' '; done >"$B/c/PCB/CNAMES"
record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR0.LST"
{ record 'C:\PCB\LISTS\B'; record 'C:\PCB\LISTS\MISSING'; record 'C:\PCB\LISTS\C'; } >"$B/c/PCB/DIR3.LST"
record 'C:\PCB\LISTS\D' >"$B/c/PCB/DIR4.LST"
dos "/a" 1 <(cantopen 'c:\pcb\gone.lst' 'Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a' \
  'Conference 2  c:\pcb\gone.lst' '(c:\pcb\gone.lst) Error Opening File!' \
  'Conference 3  c:\pcb\dir3.lst' '#  1  c:\pcb\lists\b' '(C:\PCB\LISTS\MISSING) Error Opening File!' \
  '#  3  c:\pcb\lists\c' 'Conference 4  c:\pcb\dir4.lst' '#  1  c:\pcb\lists\d') -- "$PCB" /a
screen 'kez: c:\pcb\gone.lst: file not found (DOS 2).' \
  "kez: conference 2 (setting 1) names c:\\pcb\\gone.lst as its directory list, in c:\\pcb\\cnames: correct it with the board's setup, or put the list right." \
  'kez: C:\PCB\LISTS\MISSING: file not found (DOS 2).' \
  "kez: record 2 of c:\\pcb\\dir3.lst, in conference 3 (setting 1), names C:\\PCB\\LISTS\\MISSING: correct it with the board's setup, or put the listing back."
also 'same "/a: the listing after the stale record" "$B/c/PCB/LISTS/C" < <(repaired)'
newboard
L=$B/c/PCB/LISTS
for f in A B; do broken >"$L/$f"; done
{ record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\GONE'; record 'C:\PCB\LISTS\B'; } >"$B/c/PCB/DIR1.LST"
dos "/a /n: a stale record and missing bars" 11 "" -- "$PCB" /a /n
screen 'kez: C:\PCB\LISTS\GONE: file not found (DOS 2).' \
  "kez: record 2 of c:\\pcb\\dir1.lst, in conference 1 (setting 1), names C:\\PCB\\LISTS\\GONE: correct it with the board's setup, or put the listing back."

# The log (/e): what handle 2 shows, appended with CR LF, run after run,
# each run's part after its date line, a repair's with its count; a command
# line refused is logged too. On E:, so that the board stays as the Linux
# kez leaves it.
logged=('kez: C:\PCB\LISTS\GONE: file not found (DOS 2).'
  "kez: record 2 of c:\\pcb\\dir1.lst, in conference 1 (setting 1), names C:\\PCB\\LISTS\\GONE: correct it with the board's setup, or put the listing back.")
newboard
L=$B/c/PCB/LISTS
for f in A B; do broken >"$L/$f"; done
{ record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\GONE'; record 'C:\PCB\LISTS\B'; } >"$B/c/PCB/DIR1.LST"
dos "/e: a stale record, logged" 1 <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a') -- "$PCB" /c1 '/eE:\O\KEZ1.LOG'
dosonly
screen "${logged[@]}"
newboard
L=$B/c/PCB/LISTS
for f in A B; do broken >"$L/$f"; done
{ record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\GONE'; record 'C:\PCB\LISTS\B'; } >"$B/c/PCB/DIR1.LST"
dos "/e /n: the same, appended" 1 <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a  (1 line would get a bar)') -- "$PCB" /c1 /n '/eE:\O\KEZ1.LOG'
dosonly
newboard
dos "/e: a refused command line is logged" 7 <(refused /b) -- "$PCB" /b '/eE:\O\KEZ2.LOG'
dosonly
# undated FILE: the log, its date lines' dates as DATE, if well formed.
undated() { sed -E 's/^[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9] kez /DATE kez /' "$1"; }
also 'cases=$((cases + 1)); cmp -s <(undated "$E/O/KEZ2.LOG") <(printf "%s\r\n" "DATE kez $PCB /b /eE:\\O\\KEZ2.LOG" "kez: /b is refused: kez has no switch /b, and passing it over would run another job than the one meant." "kez: kez'"'"'s switches are /p, /c, /a, /n, /u, /l and /e, each after a slash; /? tells what each does.") || { fail "$name: KEZ2.LOG is not the refusal"; od -c "$E/O/KEZ2.LOG" | head; }'
also 'cases=$((cases + 1)); cmp -s <(undated "$E/O/KEZ1.LOG") <(printf "%s\r\n" "DATE kez $PCB /c1 /eE:\\O\\KEZ1.LOG" "${logged[@]}" "kez: wrote 1 bar in 1 listing." "DATE kez $PCB /c1 /n /eE:\\O\\KEZ1.LOG" "${logged[@]}") || { fail "$name: KEZ1.LOG is not the two runs'"'"' parts"; od -c "$E/O/KEZ1.LOG" | head; }'

# --- the board's line reader, and the list changed at a chosen moment --------
# PCBOARD.DAT and the text CNAMES as the board counts their lines and cuts
# their fields (readercases, in lib.sh): kez.exe follows the same lines to
# the same listings as the Linux kez.
for rc in "${readercases[@]}"; do
  IFS='|' read -r name file kind what want <<<"$rc"
  newboard
  rm -r "$B/c/PCB"
  readerboard "$B/c" 'C:\' "$rc"
  # shellcheck disable=SC2046
  dos "the board's reading: $file, $name" "" "" -- "$PCB" $(readerargs "$rc")
done
# Records naming the board's own files, however spelled: each refused in
# its place, the walk going on, none of them written.
newboard
L=$B/c/PCB/LISTS
owned() { fileline; sp 32; printf 'x\r\n'; }
{ lines 30 'C:\PCB\CNAMES'; owned; } >"$B/c/PCB/PCBOARD.DAT"
binary "$B/c/PCB/CNAMES.@@@" 'C:\PCB\DIR0.LST'
for f in CNAMES CNAMES.ADD CNAMES.IDX; do owned >"$B/c/PCB/$f"; done
broken >"$L/A"
for r in 'C:\PCB\PCBOARD.DAT' 'c:\pcb\cnames' 'C:\PCB\.\CNAMES.@@@' 'C:\PCB\LISTS\..\CNAMES.ADD' 'C:\PCB\CNAMES.IDX' \
  'C:\PCB\DIR0.LST' 'C:\PCB\LISTS\A'; do record "$r"; done >"$B/c/PCB/DIR0.LST"
dos "records naming the board's own files" "" "" -- "$PCB" /a
also 'same "the listing after them" "$B/c/PCB/LISTS/A" < <(repaired)'
also 'kept "the board'"'"'s own files" "$B"/c/PCB/*.* "$B/c/PCB/CNAMES"'
# The log itself, named by a record: refused, and only its explanations
# appended to it.
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
owned >"$E/O/KEZ3.LOG"
dirlist 'E:\O\.\KEZ3.LOG' 'C:\PCB\LISTS\A'
dos "a record naming the log" 1 <(cantopen 'E:\O\.\KEZ3.LOG' 'Conference 0  c:\pcb\dir0.lst' 'Conference 1  c:\pcb\dir1.lst' \
  '(E:\O\.\KEZ3.LOG) Error Opening File!' '#  2  c:\pcb\lists\a' 'Conference 2  c:\pcb\dir2.lst') -- "$PCB" /a '/eE:\O\KEZ3.LOG'
dosonly
also 'same "the log named by a record" <(dateless "$E/O/KEZ3.LOG") < <(owned; printf "%s\r\n" "kez: E:\\O\\.\\KEZ3.LOG is the log kez keeps its explanations in, no listing: it gets no bar." "kez: record 1 of c:\\pcb\\dir1.lst, in conference 1 (setting 1), names E:\\O\\.\\KEZ3.LOG; correct it with the board'"'"'s setup." "kez: wrote 1 bar in 1 listing.")'
also 'same "the listing after it" "$B/c/PCB/LISTS/A" < <(repaired)'
# A record that names no listing: its explanation goes to the log too.
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
dirlist '' 'C:\PCB\LISTS\A'
dos "a record that names no listing, logged" 1 <(cantopen '' 'Conference 0  c:\pcb\dir0.lst' 'Conference 1  c:\pcb\dir1.lst' \
  '() Error Opening File!' '#  2  c:\pcb\lists\a' 'Conference 2  c:\pcb\dir2.lst') -- "$PCB" /a '/eE:\O\KEZ4.LOG'
dosonly
also 'same "the log of a record that names no listing" <(dateless "$E/O/KEZ4.LOG") < <(printf "%s\r\n" "kez: record 1 of c:\\pcb\\dir1.lst, in conference 1 (setting 1), names no listing: give it one with the board'"'"'s setup, or remove it." "kez: wrote 1 bar in 1 listing.")'
# No list, though whole records; a name with a space inside.
for sort in 5 10; do
  newboard
  broken >"$B/c/PCB/LISTS/A"
  { record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\A' | head -c 95; printf "\\$(printf '%03o' "$sort")"; } >"$B/c/PCB/DIR1.LST"
  dos "a sort byte of $sort" "" "" -- "$PCB" /c1
done
newboard
(cd "$B/c/PCB" && for i in 1 2 3; do printf '%-17s%-5s %s%s\r\n' 'readme.txt' 1234 01-02-9 "$(printf 'x%.0s' {1..64})"; done >DIR1.LST)
broken >"$B/c/PCB/README.TXT"
dos "a listing of 94-character lines as the list" "" "" -- "$PCB" /c1
newboard
broken >"$B/c/PCB/LISTS/A.DIR"; broken >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A.DIR OLD' 'C:\PCB\LISTS\A'
dos "a name with a space inside" "" "" -- "$PCB" /a
# Names that differ only in case: the Linux kez refuses them; under DOSBox
# the board and kez.exe see one of them as the DOS name (the other as a
# name of DOSBox's own, A~1.DIR), and kez.exe repairs that one.
newboard
L=$B/c/PCB/LISTS
broken >"$L/A.DIR"; broken >"$L/a.dir"
dirlist 'C:\PCB\LISTS\A.DIR'
dos "names that differ only in case" 0 <(good '#  1  c:\pcb\lists\a.dir') -- "$PCB" /c1
dosonly
also 'cases=$((cases + 1)); [ "$(cmp -s "$B/c/PCB/LISTS/A.DIR" <(repaired) && echo 1)$(cmp -s "$B/c/PCB/LISTS/a.dir" <(repaired) && echo 1)" = 1 ] || fail "$name: not exactly one of them repaired"'

# --- help, version, and arguments refused; the explanations on the screen -----
# fault.com blanks the screen in 9Eh first: help and the version leave it so.
for args in '/?' "$PCB /c1 -h" '--help' '-c1 /H'; do
  newboard
  b "E:\\FAULT.COM /K:9E"
  # shellcheck disable=SC2086
  dos "help: $args" 0 <(printf '%s' "$doshelp") -- $args
  dosonly  # the Linux kez adds how its shell takes a DOS path
  b "E:\\FAULT.COM /S > E:\\O\\S$runs.BIN"
  also "colours \"\$name: the screen is not cleared\" 9e $runs"
done
newboard
b "E:\\FAULT.COM /K:9E"
dos "the version" 0 <(printf 'kez 1.00\n') -- --version
b "E:\\FAULT.COM /S > E:\\O\\S$runs.BIN"
also "colours \"\$name: the screen is not cleared\" 9e $runs"
refused() { printf '%s%s' "$banner" "${usage%$'\n'}"; printf '\n(%s) Argument Refused!\nExiting w/ ErrorLevel 7.\n' "$1"; }
newboard
dos "refused: -n" 7 <(refused -n) -- "$PCB" /c1 -n
screen "kez: -n is refused: kez's switches begin with a slash, and passing it over would run another job than the one meant." \
  "kez: kez's switches are /p, /c, /a, /n, /u, /l and /e, each after a slash; /? tells what each does."
newboard
dos "refused: /cgames" 7 <(refused /cgames) -- "$PCB" /cgames
screen 'kez: /cgames is refused: /c takes a conference number, and without one the run would repair conference 0.' \
  'kez: give the number with the switch, as in /c4.'
also 'kept "refused: nothing is written" "$B/c/PCB/DIR1.LST"'
newboard
dos "explained: no /p" 1 <(cantopen '') -- /c1
screen "kez: no /p was given, PCBDAT is not set, and PCBOARD.DAT is not there: name the board's main configuration file, as in /pC:\\PCB\\PCBOARD.DAT."
newboard
dos "explained: a conference past the last" 2 <(early 'c:\pcb\cnames') -- "$PCB" /c3
screen "kez: conference 3 is past the board's last conference, 2: c:\\pcb\\cnames holds 99 lines: give /c one of 0 to 2."
newboard
printf 'Directory list for the games area\r\nsee below\r\n' >"$B/c/PCB/DIR1.LST"
dos "explained: a text file as the directory list" 2 <(early 'c:\pcb\dir1.lst') -- "$PCB" /c1
screen 'kez: c:\pcb\dir1.lst holds 46 bytes, not a whole number of 96-byte records, so it may be no directory list.' \
  "kez: conference 1 (setting 1) names c:\\pcb\\dir1.lst as its directory list, in c:\\pcb\\cnames: correct it with the board's setup, or put the list right."
newboard
dos "explained: a drive DOS does not have" 1 <(cantopen 'q:\pcb\pcboard.dat') -- '/pQ:\PCB\PCBOARD.DAT'
dosonly  # the Linux kez explains an unmapped drive in its own words
screen 'kez: q:\pcb\pcboard.dat: path not found (DOS 3).' 
newboard
L=$B/c/PCB/LISTS
{ fileline; sp 32; printf '\r\n'; sp 40; printf '\r\n'; } >"$L/A"
{ broken; sp 1; } >"$L/B"
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\B'
dos "/n" 5 <(failed 5 '3 lines in 2 listings' 'Bars Missing' '#  1  c:\pcb\lists\a  (2 lines would get a bar)' \
  '#  2  c:\pcb\lists\b  (1 line would get a bar)') -- "$PCB" /c1 /n
also 'kept "/n writes nothing" "$B"/c/PCB/LISTS/*'
newboard
L=$B/c/PCB/LISTS
{ fileline; sp 32; printf '\r\n'; sp 40; printf '\r\n'; } >"$L/A"
{ broken; sp 1; } >"$L/B"
dirlist 'C:\PCB\LISTS\A' 'c:\pcb\lists\a' 'C:\PCB\LISTS\..\LISTS\A' 'C:\PCB\LISTS\B'
dos "/n: a listing named three ways counts once" 5 <(failed 5 '3 lines in 2 listings' 'Bars Missing' \
  '#  1  c:\pcb\lists\a  (2 lines would get a bar)' '#  2  c:\pcb\lists\a  (counted above)' \
  '#  3  c:\pcb\lists\..\lists\a  (counted above)' '#  4  c:\pcb\lists\b  (1 line would get a bar)') -- "$PCB" /c1 /n
newboard
printf 'plain\r\n' >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
dos "/n /a, nothing to repair" 0 <(good 'Conference 0  c:\pcb\dir0.lst' 'Conference 1  c:\pcb\dir1.lst' \
  '#  1  c:\pcb\lists\a  (0 lines would get a bar)' 'Conference 2  c:\pcb\dir2.lst') -- "$PCB" /N /A

# A 15.x board: CNAMES.@@@, found by DOS itself, beside a stale text
# CNAMES that names OLD.LST, whose listing STALE must stay as it is; its
# upload listings with /u; and CNAMES.@@@ out of sync with the board.
board15() {
  newboard
  L=$B/c/PCB/LISTS
  local c; for c in 0 1 2 3; do block 'C:\PCB\OLD.LST' 'C:\PCB\LISTS\STALE' 'C:\PCB\LISTS\STALE'; done >"$B/c/PCB/CNAMES"
  record 'C:\PCB\LISTS\STALE' >"$B/c/PCB/OLD.LST"
  record 'C:\PCB\LISTS\A' >"$B/c/PCB/NEW0.LST"
  { record 'C:\PCB\LISTS\B'; record 'C:\PCB\LISTS\C'; } >"$B/c/PCB/NEW1.LST"
  local f; for f in A B C UP PRIV STALE; do broken >"$L/$f"; done
  binary "$B/c/PCB/CNAMES.@@@" "$@"
}
at='c:\pcb\cnames.@@@'
sync="($at) Unexpected EOF or Out-Of-Sync!"
board15 'C:\PCB\NEW0.LST' 'C:\PCB\NEW1.LST'
dos "15.x: /c1 through CNAMES.@@@" 0 <(good '#  1  c:\pcb\lists\b' '#  2  c:\pcb\lists\c') -- "$PCB" /c1
also 'kept "15.x: the stale list'"'"'s listing" "$B/c/PCB/LISTS/STALE"'
board15 'C:\PCB\NEW0.LST,C:\PCB\LISTS\UP' 0 ',C:\PCB\LISTS\STALE,' '!' 'C:\PCB\NEW1.LST,,C:\PCB\LISTS\PRIV'
rm "$B/c/PCB/CNAMES"
dos "15.x: /a /u, no text file" 2 <(early "$at" 'Conference 0  c:\pcb\new0.lst' '#  1  c:\pcb\lists\a' \
  '#  2  c:\pcb\lists\up' "$sync" 'Conference 4  c:\pcb\new1.lst' '#  1  c:\pcb\lists\b' '#  2  c:\pcb\lists\c' \
  '#  3  c:\pcb\lists\priv') -- "$PCB" /a /u
also 'kept "15.x: the listings of no file area" "$B/c/PCB/LISTS/STALE"'
board15 'C:\PCB\NEW0.LST,C:\PCB\LISTS\A,C:\PCB\LISTS\UP' 'C:\PCB\NEW1.LST'
dos "15.x: /u /n, a listing counted once" 5 <(failed 5 '2 lines in 2 listings' 'Bars Missing' \
  '#  1  c:\pcb\lists\a  (1 line would get a bar)' '#  2  c:\pcb\lists\a  (counted above)' \
  '#  3  c:\pcb\lists\up  (1 line would get a bar)') -- "$PCB" /c0 /u /n
board15 'C:\PCB\NEW0.LST' 'C:\PCB\NEW1.LST'
dos "15.x: a record past the end" 2 <(early "$at") -- "$PCB" /c2
BINHEADER=547 board15 'C:\PCB\NEW0.LST'
dos "15.x: a header of 547" 2 <(early "$at" "$sync") -- "$PCB" /a
board15 'C:\PCB\NEW0.LST' 'C:\PCB\NEW1.LST'
truncate -s -1 "$B/c/PCB/CNAMES.@@@"
dos "15.x: a partial last record" 0 <(good 'Conference 0  c:\pcb\new0.lst' '#  1  c:\pcb\lists\a') -- "$PCB" /a
board15 '' 'C:\PCB\NEW1.LST'
mv "$B/c/PCB/CNAMES.@@@" "$B/c/PCB/cnames.@@@"
dos "15.x: cnames.@@@, an empty DirNameLoc" 1 <(cantopen '') -- "$PCB" /c0 /u
# The upload listings of a 14.x board: lines 15 and 18 of each block.
newboard
L=$B/c/PCB/LISTS
for f in A B UP PRIV; do broken >"$L/$f"; done
{ block 'C:\PCB\DIR0.LST' 'C:\PCB\LISTS\UP'; block 'C:\PCB\DIR1.LST' '' 'C:\PCB\LISTS\PRIV'; block '' 'C:\PCB\LISTS\UP'; } >"$B/c/PCB/CNAMES"
record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR0.LST"
dirlist 'C:\PCB\LISTS\B'
dos "14.x: /a /u" 0 <(good 'Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\up' \
  'Conference 1  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\b' '#  2  c:\pcb\lists\priv') -- "$PCB" /a /u

# Quoted arguments, split as the Windows build splits them: the Linux kez
# gets what CommandLineToArgvW gives.
newboard
broken >"$B/c/PCB/LISTS/Q"
dirlist 'C:\PCB\LISTS\Q'
DOSLINE="\"$PCB\" \"/c1\"" dos "quoted arguments" 0 <(good '#  1  c:\pcb\lists\q') -- "$PCB" /c1
newboard
broken >"$B/c/PCB/LISTS/Q"
dirlist 'C:\PCB\LISTS\Q'
DOSLINE='"/pC:\PCB\PCBOARD.DAT"' dos "a quoted /p" 0 <(good) -- "$PCB"
newboard
broken >"$B/c/PCB/LISTS/Q"
dirlist 'C:\PCB\LISTS\Q'
DOSLINE='/p"C:\PCB"\PCBOARD.DAT /c""1 "x"y' dos "quotes inside arguments" 0 "" -- "$PCB" /c1 xy

# A command tail that DOS may have cut: DOSBox cuts one of more than 126
# characters without a word, and /c12 at its end would become /c1, or go,
# and another conference be repaired. A tail of 126 characters or more (the
# count byte at PSP offset 80h) is refused with code 7 before anything is
# opened; one of 125 runs as ever. Each conference has a listing of its own.
tailboard() {
  newboard
  local c
  for c in $(seq 0 12); do
    lines 30 "C:\\PCB\\DIR$c.LST" ' ' ' '
    record "C:\\PCB\\LISTS\\L$c" >"$B/c/PCB/DIR$c.LST"
    broken >"$B/c/PCB/LISTS/L$c"
  done >"$B/c/PCB/CNAMES"
}
for len in 125 126 127 140; do
  tailboard
  pad=$(printf "%$((len - 27))s" "" | tr ' ' x)  # the tail: a space, $PCB, a space, the pad, a space and /c12
  if [ "$len" = 125 ]; then
    dos "a command tail of $len characters" 0 <(good '#  1  c:\pcb\lists\l12') -- "$PCB" "$pad" /c12
    also 'same "the listing of conference 12, tail '"$len"'" "$B/c/PCB/LISTS/L12" < <(repaired)'
  else
    dos "a command tail of $len characters" 7 \
      <(failed 7 'a command line DOS may have cut: 126 characters or more' 'Argument Refused') -- "$PCB" "$pad" /c12
    dosonly
    also 'kept "every listing, tail '"$len"'" "$B"/c/PCB/LISTS/*'
  fi
done

# The screen, cleared in the colours under the cursor, without the blink
# bit: fault.com blanks it in 9Eh (blinking yellow on blue) first.
newboard
broken >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
b "E:\\FAULT.COM /K:9E"
dos "the screen's colours" 0 <(good '#  1  c:\pcb\lists\a') -- "$PCB" /c1
b "E:\\FAULT.COM /S > E:\\O\\SCREEN.BIN"
also 'colours "the screen after the clear" 1e'

# --- without /p: PCBDAT, then PCBOARD.DAT where kez runs -------------------------
newboard
record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR1.LST"; broken >"$B/c/PCB/LISTS/A"
b 'SET PCBDAT=C:\PCB\PCBOARD.DAT'
PCBDAT='C:\PCB\PCBOARD.DAT' dos "no /p: the file PCBDAT names" 0 <(good '#  1  c:\pcb\lists\a') -- /c1
b 'SET PCBDAT='
also 'same "no /p: the file PCBDAT names: its listing" "$B/c/PCB/LISTS/A" < <(repaired)'
newboard
b 'SET PCBDAT=C:\PCB\NOTHERE.DAT'
PCBDAT='C:\PCB\NOTHERE.DAT' dos "no /p: PCBDAT names a file that is not there" 1 <(cantopen 'c:\pcb\nothere.dat') -- /c1
b 'SET PCBDAT='
newboard
record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR1.LST"; broken >"$B/c/PCB/LISTS/A"
dos "no /p, no PCBDAT: PCBOARD.DAT where kez runs" 0 <(good '#  1  c:\pcb\lists\a') PCB -- /c1
also 'same "no /p, no PCBDAT: its listing" "$B/c/PCB/LISTS/A" < <(repaired)'
newboard
dos "no /p, and a /p mistyped with a backslash: refused" 7 <(refused '\pC:\PCB\PCBOARD.DAT') -- /c1 '\pC:\PCB\PCBOARD.DAT'

# --- the board's own sample, run from its node --------------------------------
# The basic board a 15.22 install lays down, whose paths are relative to the
# node's directory: as it is, nothing changes; with its bars taken out, they
# come back byte for byte. Both programs, from C:\PCB15\NODE1.
sample15=('Conference 0  ..\gen\dir.lst' '#  1  ..\gen\dir1' '#  2  ..\gen\dir2' '#  3  ..\gen\dir3' '#  4  ..\gen\dir4'
  '#  5  ..\gen\dir5' '#  6  ..\gen\dir6' '#  7  ..\gen\dir7' '#  8  ..\main\public' '#  9  ..\main\private')
sameboard() {  # sameboard NAME: the sample board as it came
  cases=$((cases + 1))
  diff -r "$here/data/pcb1522-basic" "$B/c/PCB15" -x NODE1 >/dev/null || fail "$1: not the board as it came"
}
newboard
cp -r "$here/data/pcb1522-basic" "$B/c/PCB15"; mkdir "$B/c/PCB15/NODE1"
dos "the sample board from its node" 0 <(good "${sample15[@]}") PCB15/NODE1 -- '/p..\PCBOARD.DAT' /a /u
also 'sameboard "the sample board from its node"'
newboard
cp -r "$here/data/pcb1522-basic" "$B/c/PCB15"; mkdir "$B/c/PCB15/NODE1"
for f in "$B"/c/PCB15/GEN/DIR? "$B"/c/PCB15/MAIN/PUBLIC "$B"/c/PCB15/MAIN/PRIVATE; do perl -pi -e 's/^( {31})\|/$1 /' "$f"; done
dos "the sample board without its bars" 0 <(good "${sample15[@]}") PCB15/NODE1 -- '/p..\PCBOARD.DAT' /a /u
also 'sameboard "the sample board without its bars"'

# --- memory --------------------------------------------------------------
# DOSBox leaves 632 KiB free to a program; LOADFIX with no program to run
# takes some of it until LOADFIX -F, and MEM shows what is left. The figure
# in the message is the one the link computed, and the README's.

need=$(grep -ao 'Not enough memory for KEZ.EXE: it needs [0-9]* KiB\.' "$DOSKEZ" | head -n 1 | tr -cd 0-9)
[ -n "$need" ] || { echo "tests/dosbox.sh: no memory figure in kez.exe's message"; exit 1; }
cases=$((cases + 1))
for said in $(grep -o 'needs [0-9]* KiB' "$here/../README.md" "$here/../doc/dos.md" "$here/../doc/kez.1" | sed 's/.*needs \([0-9]*\) KiB/\1/'); do
  [ "$said" = "$need" ] || fail "the README or the manual page says kez.exe needs $said KiB, its message $need"
done
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
dirlist 'C:\PCB\LISTS\A'
b "LOADFIX -$((632 - need + 16)) > NUL" "MEM > E:\\O\\MEM1.TXT"
dos "too little memory" 8 <(printf 'Not enough memory for KEZ.EXE: it needs %s KiB.\n' "$need") -- "$PCB" /c1
dosonly
also 'same "the listing, with too little memory" "$B/c/PCB/LISTS/A" < <(broken)'
also 'kept "the listing, with too little memory" "$B/c/PCB/LISTS/A"'
also 'memfree 1 0 $((need - 1))'
b "LOADFIX -F > NUL"
# Two KiB short of the figure as MEM shows it, it refuses; at the figure, it
# runs. (MEM rounds down, the figure up, and DOS takes the environment's
# copy from the same memory.)
newboard
broken >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
b "LOADFIX -$((632 - need + 2)) > NUL" "MEM > E:\\O\\MEM3.TXT"
dos "2 KiB short of the figure" 8 <(printf 'Not enough memory for KEZ.EXE: it needs %s KiB.\n' "$need") -- "$PCB" /c1
dosonly
also 'memfree 3 $((need - 3)) $((need - 2))'
b "LOADFIX -F > NUL"
newboard
broken >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
b "LOADFIX -$((632 - need)) > NUL" "MEM > E:\\O\\MEM4.TXT"
dos "at the figure" 0 <(good '#  1  c:\pcb\lists\a') -- "$PCB" /c1
also 'memfree 4 $((need)) $((need + 1))'
b "LOADFIX -F > NUL"

newboard
L=$B/c/PCB/LISTS
for i in 1 2 3; do edges $((i * 7 - 10)) >"$L/E$i"; done
dirlist 'C:\PCB\LISTS\E1' 'C:\PCB\LISTS\E2' 'C:\PCB\LISTS\E3'
b "LOADFIX -504 > NUL" "MEM > E:\\O\\MEM2.TXT"
dos "a repair in 128 KiB" 0 <(good '#  1  c:\pcb\lists\e1' '#  2  c:\pcb\lists\e2' '#  3  c:\pcb\lists\e3') -- "$PCB" /c1
also 'memfree 2 120 128'
b "LOADFIX -F > NUL"

# Too little memory, and the memory just past what DOS gave kez.exe held by
# fault.com: nothing there may change, not even by the start-up code's stack.
newboard
broken >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
b "E:\\FAULT.COM /O:0" "E:\\FAULT.COM /H:$((need - 12))"
dos "too little memory, the memory past it held" 8 <(printf 'Not enough memory for KEZ.EXE: it needs %s KiB.\n' "$need") -- "$PCB" /c1
dosonly
b "E:\\FAULT.COM /V > E:\\O\\HELD.TXT" "E:\\FAULT.COM /F"
also 'same "the memory past kez.exe'"'"'s, held" "$E/O/HELD.TXT" < <(printf "held memory intact\r\n")'

# --- the list changed at a chosen moment ---------------------------------------
# (After the memory cases: fault.com stays resident once loaded.) A list of
# 150 records, two runs of kez.exe's 100, changed by fault.com before the
# nth open (/M): the open of the list itself (3), of listing k
# (4 + 2k in the first run, 5 + 2k in the second, each after its record's
# read again). The same changes as src/repair_test.cc makes on Linux and
# Windows, with the same result: the listings the list named at their
# turn, up to the first record that changed at its check.
# changed NAME OPEN UPTO CODE OTHER PERL: the list as PERL rewrites it
# ($s, its bytes), copied over it before that open.
changed() {
  local name=$1 at=$2 upto=$3 code=$4 other=$5 i
  newboard
  L=$B/c/PCB/LISTS
  progress=()
  for i in $(seq 150); do broken >"$L/L$i"; record "C:\\PCB\\LISTS\\L$i"; done >"$B/c/PCB/DIR1.LST"
  for i in 40 60 120 151; do broken >"$L/Y$i"; done
  perl -e 'local $/; my $s = <STDIN>; '"$6"'; print $s' <"$B/c/PCB/DIR1.LST" >"$B/c/PCB/NEW.LST"
  for i in $(seq "$upto"); do
    if [ "Y$i" = "$other" ]; then progress+=("$(printf '#%3d  c:\\pcb\\lists\\y%d' "$i" "$i")")
    else progress+=("$(printf '#%3d  c:\\pcb\\lists\\l%d' "$i" "$i")"); fi
  done
  b "E:\\FAULT.COM /M:$at,C:\\PCB\\NEW.LST,C:\\PCB\\DIR1.LST"
  if [ "$code" = 0 ]; then good "${progress[@]}"; else early 'c:\pcb\dir1.lst' "${progress[@]}"; fi >"$B/want"
  dos "the list changed: $name" "$code" "$B/want" -- "$PCB" /c1
  dosonly
  b "E:\\FAULT.COM /O:0"
  also 'for i in $(seq 150); do if [ "$i" -le '"$upto"' ] && [ "Y$i" != "'"$other"'" ]; then w=repaired; else w=broken; fi; cmp -s "$B/c/PCB/LISTS/L$i" <($w) || { cases=$((cases + 1)); fail "$name: L$i is not $w"; break; }; done'
  also 'for i in 40 60 120 151; do if [ "Y$i" = "'"$other"'" ]; then w=repaired; else w=broken; fi; same "$name: Y$i" "$B/c/PCB/LISTS/Y$i" < <($w); done'
}
rename() { printf 'substr($s, %d * 96, 16) = sprintf("%%-16s", "C:\\\\PCB\\\\LISTS\\\\Y%d")' $(($1 - 1)) "$1"; }
changed "a record renamed before the run" 3 150 0 Y60 "$(rename 60)"
changed "record 60 renamed during the first run" 104 59 2 - "$(rename 60)"
changed "record 40 renamed after its listing" 104 150 0 - "$(rename 40)"
changed "a record appended during the first run" 104 100 2 - '$s .= substr($s, 0, 96)'
changed "48 bytes put in front during the first run" 24 10 2 - '$s = " " x 48 . $s'
changed "a record renamed before the second run" 204 100 2 - "$(rename 120)"
changed "the last record removed during the second run" 245 149 2 - '$s = substr($s, 0, 149 * 96)'
changed "a record appended after the last listing opened" 305 150 0 - '$s .= substr($s, 0, 96)'

# --- the README's event batch file, as written there ----------------------

event=$(awk '/^```bat/ { on = 1; next } on && /^```/ { exit } on' "$here/../doc/dos.md")
[ -n "$event" ] || { echo "tests/dosbox.sh: no batch file in the README's DOS section"; exit 1; }
eventboards=()
for listing in A GONE; do
  newboard
  broken >"$B/c/PCB/LISTS/A"
  record "C:\\PCB\\LISTS\\$listing" >"$B/c/PCB/DIR0.LST"
  mkdir -p "$B/c/PCB/NODE1"
  cp "$DOSKEZ" "$B/c/PCB/KEZ.EXE"
  printf '%s\n' "$event" | sed 's/$/\r/' >"$B/c/PCB/EVENT.BAT"
  b "mount -u c" "mount c $B/c" "c:" "cd \\" "CALL C:\\PCB\\EVENT.BAT"
  eventboards+=("$B")
done

# --- the nights: the DOS archive's KEZEVENT.BAT on PCBoard 15.22's board ---------
# KEZEVENT.BAT as the archive (else examples/) holds it, its SET lines as
# they stand (the board is C:\PCB, its node C:\PCB\NODE1, KEZ.EXE in C:\PCB,
# as the archive's KEZ.EXE), called from the root as the board's event: one
# night for each thing that goes wrong (lib.sh's nights). Each must take its
# branch, EVENT.LOG say why in one line, KEZ.ERR hold its dated runs, their
# explanations and the count of bars, and the board be left as the night
# leaves it. The Linux kez makes the same look and repair on a copy, from
# the same node directory: the same transcripts.
mkdir -p "$T/zip"
if [ -n "${3:-}" ]; then
  unzip -q -j "$3" KEZ.EXE KEZEVENT.BAT -d "$T/zip" || { echo "tests/dosbox.sh: no KEZ.EXE and KEZEVENT.BAT in $3"; exit 1; }
else
  cp "$DOSKEZ" "$T/zip/KEZ.EXE"
  sed 's/$/\r/' "$here/../examples/KEZEVENT.BAT" >"$T/zip/KEZEVENT.BAT"
fi
declare -A nightdir
for night in $nights; do
  if [ "$night" = readonly ] && [ "$(id -u)" = 0 ]; then
    echo "skipped as root: KEZEVENT.BAT's night with a read-only listing (DOSBox would let root write it)"
    continue
  fi
  n=$((n + 1)); B=$T/$n
  nightboard "$B/c" "$night"
  [ "$night" = nokez ] || cp "$T/zip/KEZ.EXE" "$B/c/PCB/KEZ.EXE"
  cp "$T/zip/KEZEVENT.BAT" "$B/c/PCB/KEZEVENT.BAT"
  # A mistyped switch: the look's /n typed as /b.
  [ "$night" != mistyped ] || sed -i 's|^\(%KEZEXE% .*\) /n |\1 /b |' "$B/c/PCB/KEZEVENT.BAT"
  [ "$night" != readonly ] || chmod a-w "$B/c/PCB/GEN/DIR1"
  cp -a "$B" "$B.lx"
  if [ "$night" != nokez ]; then
    lookargs=$(sed -n 's/^%KEZEXE% \(.*\) > LOOK.LOG.$/\1/p' "$B/c/PCB/KEZEVENT.BAT")
    # shellcheck disable=SC2086
    (cd "$B.lx/c/PCB/NODE1" && export KEZ_DRIVE_C="$B.lx/c" &&
     { "$KEZ" $lookargs >"$B.lx/look" 2>/dev/null; "$KEZ" '/p..\PCBOARD.DAT' /a /u /eKEZ.ERR >"$B.lx/repair" 2>/dev/null; })
  fi
  b "mount -u c" "mount c $B/c" "c:" "cd \\" "CALL C:\\PCB\\KEZEVENT.BAT"
  nightdir[$night]=$B
done
# --- random boards, through both programs -----------------------------------
# Listings of lines that need a bar, lines that have one, lines a space
# short, CR and LF line ends and Ctrl-Zs; directory lists that name missing
# listings, devices and directories; conference-names files that end early.
for seed in $(seq 1 "${KEZ_DOS_BOARDS:-100}"); do
  newboard
  perl - "$seed" "$B/c/PCB" <<'EOF'
my ($seed, $dir) = @ARGV;
srand($seed);
sub pick { $_[int(rand(@_))] }
sub put { my ($name, $bytes) = @_; open(my $f, '>', "$dir/$name") or die; binmode $f; print $f $bytes; close $f }
my @pieces = (" " x 32, " " x 31, " " x 33, " " x 40 . "| x", " " x 31 . "|", "FILE.ZIP          1234  01-02-93  text",
              "FILE.ZIP          1234  13-02-93  text", "FILE.ZIP          1234  ARCHIVED", "=" x 20,
              "\r\n", "\n", "\n", "\r\n", "\x1a", "\t", "", " \t ", "X" . " " x 100, "\e[1;31m");
my @listings;
for my $i (1 .. 1 + int(rand(12))) {
  my $out = "";
  my $want = int(rand(3)) == 0 ? int(rand(40000)) : int(rand(3000));
  while (length($out) < $want) { $out .= pick(@pieces); $out .= pick("\r\n", "\n") if rand() < 0.5 }
  put("LISTS/R$i", $out);
  push @listings, "C:\\PCB\\LISTS\\R$i";
}
push @listings, 'C:\PCB\LISTS\NONE', 'C:\PCB\LISTS', 'C:\PCB\LISTS\R1   ', 'c:\pcb\lists\r2', 'NUL' if rand() < 0.3;
my $dirlist = "";
for (1 .. 1 + int(rand(15))) {
  my $rec = sprintf('%-30s%-30s%-35s%s', pick(@listings), 'C:\FILES\\', 'Listing', chr(int(rand(3))));
  $rec = substr($rec, 0, int(rand(96))) if rand() < 0.05;
  $dirlist .= $rec;
}
put("DIR1.LST", $dirlist);
my $cnames = "";
for my $c (0 .. 2) { $cnames .= "x\r\n" x 30 . "C:\\PCB\\DIR$c.LST\r\n \r\n \r\n" }
$cnames = substr($cnames, 0, int(rand(length $cnames))) if rand() < 0.15;
put("CNAMES", $cnames);
EOF
  case $((seed % 5)) in
    2) dos "random board $seed, /l" "" "" -- "$PCB" /c1 /l $([ $((seed % 10)) = 2 ] && echo /n) ;;
    3) dos "random board $seed, /a" "" "" -- "$PCB" /a ;;
    4) dos "random board $seed, /n" "" "" -- "$PCB" /c1 /n ;;
    *) dos "random board $seed" "" "" -- "$PCB" /c1 ;;
  esac
done

# --- one session of DOSBox for every run -------------------------------------

cat >"$T/dosbox.conf" <<'EOF'
[sdl]
output=surface
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
EOF
b "EXIT"
start=$(date +%s)
# DOSBox can ignore SIGTERM while busy, so the timeout ends with SIGKILL.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 300 \
  dosbox -conf "$T/dosbox.conf" -noautoexec -c "mount e $E" -c "mount c $T" -c e: -c 'call T.BAT' -c exit \
  >"$T/dosbox.log" 2>&1 || { echo "DOSBox did not finish: $(tail -n 3 "$T/dosbox.log")"; exit 1; }
echo "DOSBox ran $runs runs of kez.exe in $(($(date +%s) - start)) s"

# --- /a at a 386's pace ----------------------------------------------------------
# DOSBox at cycles=fixed 7000 runs about as fast as a 386: 300 conferences,
# each with a directory list of one listing, through one /a run, timed by
# the BIOS timer before and after.
P=$T/pace
mkdir -p "$P/c/PCB/LISTS" "$P/e"
lines 30 'C:\PCB\CNAMES' >"$P/c/PCB/PCBOARD.DAT"
for c in $(seq 0 299); do
  lines 30 "C:\\PCB\\D$c.LST" ' ' ' '
  record "C:\\PCB\\LISTS\\L$c" >"$P/c/PCB/D$c.LST"
  { fileline; sp 32; printf 'more\r\n'; } >"$P/c/PCB/LISTS/L$c"
done >"$P/c/PCB/CNAMES"
cp "$DOSKEZ" "$P/e/KEZ.EXE"; cp "$FAULT" "$P/e/FAULT.COM"
printf '%s\r\n' '@ECHO OFF' 'FAULT.COM /T > T0.TXT' "KEZ.EXE $PCB /a > OUT.TXT" 'FAULT.COM /T > T1.TXT' EXIT >"$P/e/P.BAT"
sed 's/^cycles=max$/cycles=fixed 7000/' "$T/dosbox.conf" >"$P/dosbox.conf"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 300 \
  dosbox -conf "$P/dosbox.conf" -noautoexec -c "mount e $P/e" -c "mount c $P/c" -c e: -c 'call P.BAT' -c exit \
  >"$P/dosbox.log" 2>&1 || { echo "DOSBox did not finish the timed run: $(tail -n 3 "$P/dosbox.log")"; exit 1; }
cases=$((cases + 1))
pace=$(awk -v a="$(tr -d '\r' <"$P/e/T0.TXT")" -v z="$(tr -d '\r' <"$P/e/T1.TXT")" 'BEGIN { printf "%.2f", (z - a) / 18.2 }')
echo "/a over 300 conferences at cycles=fixed 7000: $pace s"
awk -v s="$pace" 'BEGIN { exit !(s <= 3) }' || fail "/a over 300 conferences at cycles=fixed 7000 takes $pace s, more than 3"
cases=$((cases + 1))
[ "$(grep -c '^#  1  ' "$P/e/OUT.TXT")" = 300 ] && [ "$(tail -n 1 "$P/e/OUT.TXT")" = $'Exiting w/ ErrorLevel 0.\r' ] ||
  fail "the timed /a run: not 300 listings repaired: $(tail -n 2 "$P/e/OUT.TXT")"

# --- what each run left --------------------------------------------------------

# bars NAME FILE SHIFT: FILE is the listing that edges SHIFT made, with a
# space made a bar SHIFT bytes past each edge and no other change.
bars() {
  cases=$((cases + 1))
  local want; want=$(for k in $(seq 1 10); do echo "$((k * dosblock + $3 + 1)) 40 174"; done)
  [ "$(cmp -l <(edges "$3") "$2" | sed 's/^ *//; s/  */ /g')" = "$want" ] || fail "$1: not the bars wanted"
}
# colours NAME HH: every cell of the screen that fault.com read back has
# the attribute HH (hex).
colours() {
  cases=$((cases + 1))
  local file=$E/O/SCREEN.BIN; [ -z "${3:-}" ] || file=$E/O/S$3.BIN
  local got; got=$(od -An -v -tx1 -w2 "$file" | awk '{print $2}' | sort | uniq -c | sed 's/^ *//')
  [ "$got" = "2000 $2" ] || fail "$1: the attributes are $(echo "$got" | tr '\n' ' '), wanted 2000 of $2"
}
# onscreen NAME N: the characters of the screen after run N are the lines
# screen gave, as the BIOS puts them: wrapped at 80 columns, the rest blank.
onscreen() {
  cases=$((cases + 1))
  local got want
  got=$(perl -e 'local $/; my $s = <STDIN>; my $t = join "", map { substr($_, 0, 1) } unpack("(a2)*", $s);
    for my $r (0 .. 24) { (my $l = substr($t, $r * 80, 80)) =~ s/ +$//; print "$l\n" }' <"$E/O/S$2.BIN")
  want=$(while IFS= read -r line; do
      [ -z "$line" ] && continue
      while [ ${#line} -gt 80 ]; do printf '%s\n' "${line:0:80}" | sed 's/ *$//'; line=${line:80}; done
      printf '%s\n' "$line"; [ ${#line} = 80 ] && echo
    done <"$T/screen.$2"; yes '' | head -n 25)
  want=$(printf '%s\n' "$want" | head -n 25)
  [ "$got" = "$want" ] || { fail "$1 (wanted, then got)"; printf '%s\n' "$want" | head -n 4; printf '%s\n' "$got" | head -n 4; }
}
# memfree N LOW HIGH: MEM, run under the same LOADFIX, left LOW to HIGH KiB.
memfree() {
  cases=$((cases + 1))
  local kb; kb=$(sed -n 's/^ *\([0-9]*\) Kb free conventional memory.*/\1/p' "$E/O/MEM$1.TXT" | head -n 1)
  [ -n "$kb" ] && [ "$kb" -ge "$2" ] && [ "$kb" -le "$3" ] ||
    fail "memory for case MEM$1: ${kb:-no figure} KiB free, wanted $2 to $3"
}
# A DOS transcript is the Linux one with CR LF line ends.
crlf() { sed 's/$/\r/' "$1"; }
# The files of a board and whether each was written, as a list to compare.
tree() { (cd "$1" && find . -type f -printf '%p %s %TY\n' | sed 's/ 2001$/ kept/; s/ [0-9]*$/ written/' | sort); }

for r in $(seq 1 "$runs"); do
  B=${rboard[r]} name=${rname[r]}
  out=$E/O/$r.TXT
  cases=$((cases + 1))
  if [ ! -f "$E/O/$r.ERR" ]; then fail "$name: no ErrorLevel"; continue; fi
  code=$(tr -d '\r\n ' <"$E/O/$r.ERR")
  want=${rcode[r]:-$(cat "$B.lx/code")}
  [ "$code" = "$want" ] || fail "$name: ErrorLevel $code, wanted $want"
  if [ -n "${rwant[r]}" ]; then
    cmp -s <(crlf "$B/want.$r") "$out" || { fail "$name: the transcript differs (wanted, then got)"; crlf "$B/want.$r" | tail -n 4 | od -c | tail -n 6; tail -n 4 "$out" | od -c | tail -n 6; }
  fi
  if [ -n "${rdiff[r]}" ]; then
    [ "$(cat "$B.lx/code")" = "$code" ] || fail "$name: the Linux kez exits $(cat "$B.lx/code"), kez.exe $code"
    cmp -s <(crlf "$B.lx/out") "$out" || fail "$name: the transcripts differ beyond their line ends"
    diff -r -q "$B.lx/c" "$B/c" >/dev/null || fail "$name: the files differ: $(diff -r -q "$B.lx/c" "$B/c" | head -n 3)"
    cmp -s <(tree "$B.lx/c") <(tree "$B/c") || fail "$name: not the same files written: $(diff <(tree "$B.lx/c") <(tree "$B/c") | head -n 4)"
  fi
  [ -z "${rcheck[r]}" ] || eval "${rcheck[r]}"
done
B=${eventboards[0]}
same "the README's batch file: its log after a repair" "$B/c/PCB/NODE1/EVENT.LOG" < <(printf 'Listings repaired.\r\n')
same "the README's batch file: the transcript" "$B/c/PCB/NODE1/KEZ.LOG" < <(good '#  1  c:\pcb\lists\a' | sed 's/$/\r/')
same "the README's batch file: the listing" "$B/c/PCB/LISTS/A" < <(repaired)
B=${eventboards[1]}
same "the README's batch file: its log after a missing listing" "$B/c/PCB/NODE1/EVENT.LOG" \
  < <(printf 'KEZ: a file could not be opened, see C:\\PCB\\NODE1\\KEZ.ERR\r\n')
same "the README's batch file: the transcript of the missing listing" "$B/c/PCB/NODE1/KEZ.LOG" \
  < <(cantopen 'C:\PCB\LISTS\GONE' | sed 's/$/\r/')

# --- a board mounted by DOSBox's own configuration ----------------------------
# The configuration DOSBox runs with, whose [autoexec] mounts the board (C:
# in quotes, after an unmount, a decoy mounted before and after it; D: a
# CD-ROM under ~) and calls KEZ.EXE, is the one the Linux kez reads through
# KEZ_DOSBOX_CONF alone. Both run on the same board in turn, the Linux kez
# first, and must print the same transcripts and leave the same bytes.
G=$T/conf
mkdir -p "$G/bbs c/PCB/LISTS" "$G/home/cdrom" "$E/G"
B="$G/bbs c"
lines 30 'C:\PCB\CNAMES' >"$B/PCB/PCBOARD.DAT"
{ lines 30 'C:\PCB\DIR0.LST' ' ' ' '; lines 30 'D:\DIR1.LST' ' ' ' '; } >"$B/PCB/CNAMES"
{ record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\B'; } >"$B/PCB/DIR0.LST"
{ fileline; sp 32; printf '\r\n'; sp 40; printf 'x\r\n'; } >"$B/PCB/LISTS/A"
printf 'plain\r\n' >"$B/PCB/LISTS/B"
record 'D:\CD.DIR' >"$G/home/cdrom/DIR1.LST"
{ broken; sp 1; } >"$G/home/cdrom/CD.DIR"
cp -a "$B" "$G/decoy"
find "$G" -type f -exec touch -d @981173106 {} +  # as old() does, for names with spaces
{ cat "$T/dosbox.conf"
  printf '%s\r\n' '[autoexec]' '@echo off' "mount c $G/decoy" 'mount -u c' "  @MOUNT C: \"$B\" -freesize 200" \
    "mount c $G/decoy" 'mount d ~/cdrom -t cdrom -label BBSCD' "mount e $E" 'c:' 'call E:\G\CONF.BAT' 'exit'
} >"$G/dosbox.conf"
# ladder N: the ErrorLevel of run N into E:\G\N.ERR.
ladder() {
  printf '%s\r\n' "IF ERRORLEVEL 6 GOTO C${1}X" "IF ERRORLEVEL 5 GOTO C${1}5" "IF ERRORLEVEL 1 GOTO C${1}X" \
    "ECHO 0 > E:\\G\\$1.ERR" "GOTO C${1}E" ":C${1}X" "ECHO X > E:\\G\\$1.ERR" "GOTO C${1}E" \
    ":C${1}5" "ECHO 5 > E:\\G\\$1.ERR" ":C${1}E"
}
confargs=("/pC:\\PCB\\PCBOARD.DAT /a /n" "/pC:\\PCB\\PCBOARD.DAT /c0")
confwant=(5 0)
{ printf 'E:\\KEZ.EXE %s > E:\\G\\1.TXT\r\n' "${confargs[0]}"; ladder 1
  printf 'E:\\KEZ.EXE %s > E:\\G\\2.TXT\r\n' "${confargs[1]}"; ladder 2; } >"$E/G/CONF.BAT"
cp -a "$G" "$T/conf.orig"
for r in 1 2; do
  # shellcheck disable=SC2086
  (cd "$T" && env -u KEZ_DRIVE_C HOME="$G/home" KEZ_DOSBOX_CONF="$G/dosbox.conf" timeout 20 setsid -w "$KEZ" ${confargs[r-1]} \
     >"$T/conf.$r.out" 2>"$T/conf.$r.err"; echo $? >"$T/conf.$r.code")
done
mv "$G" "$T/conf.lx" && cp -a "$T/conf.orig" "$G"
(cd "$T" && HOME="$G/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 60 dosbox -conf "$G/dosbox.conf" \
   >"$T/dosbox-conf.log" 2>&1) || fail "DOSBox did not finish its own configuration: $(tail -n 3 "$T/dosbox-conf.log")"
looked=('Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a  (2 lines would get a bar)'
  '#  2  c:\pcb\lists\b  (0 lines would get a bar)' 'Conference 1  d:\dir1.lst' '#  1  d:\cd.dir  (1 line would get a bar)')
failed 5 '3 lines in 2 listings' 'Bars Missing' "${looked[@]}" >"$T/conf.1.want"
good '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\b' >"$T/conf.2.want"
for r in 1 2; do
  name="DOSBox's own configuration, run $r (${confargs[r-1]})"
  cases=$((cases + 1))
  cmp -s "$T/conf.$r.want" "$T/conf.$r.out" || fail "$name: the Linux kez printed $(od -c "$T/conf.$r.out" | tail -n 5)"
  [ "$(cat "$T/conf.$r.code")" = "${confwant[r-1]}" ] || fail "$name: the Linux kez exits $(cat "$T/conf.$r.code")"
  # The look tells that the repair will not write the CD-ROM's listing.
  if [ "$r" = 1 ]; then
    printf '%s\n' "kez: D:\\CD.DIR is $G/home/cdrom/CD.DIR here: on drive D:, which $G/dosbox.conf mounts read-only (-t cdrom or -ro)." \
      'kez: mount the drive as a plain directory to have it repaired; /n looks at it as it is.' | cmp -s - "$T/conf.$r.err" ||
      fail "$name: the Linux kez's look on the CD-ROM: $(head -c 300 "$T/conf.$r.err")"
  else
    [ -s "$T/conf.$r.err" ] && fail "$name: the Linux kez wrote to standard error: $(head -c 200 "$T/conf.$r.err")"
  fi
  cmp -s <(crlf "$T/conf.$r.out") "$E/G/$r.TXT" || fail "$name: the transcripts differ beyond their line ends"
  [ "$(tr -d '\r\n ' <"$E/G/$r.ERR" 2>/dev/null)" = "${confwant[r-1]}" ] || fail "$name: kez.exe ends with $(cat "$E/G/$r.ERR" 2>&1)"
done
for d in "bbs c" home/cdrom decoy; do
  cases=$((cases + 1))
  diff -r -q "$T/conf.lx/$d" "$G/$d" >/dev/null || fail "DOSBox's own configuration: the files of $d differ"
  cmp -s <(tree "$T/conf.lx/$d") <(tree "$G/$d") || fail "DOSBox's own configuration: not the same files of $d written"
done
same "DOSBox's own configuration: the listing on C:" "$G/bbs c/PCB/LISTS/A" < <(fileline; bar; printf '\r\n'; bar; sp 8; printf 'x\r\n')
kept "DOSBox's own configuration: the decoy and the CD-ROM" "$G/decoy/PCB/LISTS/A" "$G/home/cdrom/CD.DIR"
for night in "${!nightdir[@]}"; do
  B=${nightdir[$night]}
  N=$B/c/PCB/NODE1
  name="KEZEVENT.BAT, night $night"
  case $night in
    good) said='KEZ: no listing needs a bar' ;;
    lost) said='KEZ: listings repaired, the bars counted in KEZ.ERR' ;;
    missing | readonly) said='KEZ failed: see C:\PCB\NODE1\KEZ.ERR' ;;
    mistyped) said='KEZ: argument refused: see C:\PCB\NODE1\KEZ.ERR' ;;
    nokez) said='KEZ: C:\PCB\KEZ.EXE is not there: nothing looked at or repaired' ;;
  esac
  same "$name: EVENT.LOG" "$N/EVENT.LOG" < <(printf '%s\r\n' "$said")
  look='kez /p..\PCBOARD.DAT /a /u /n /eKEZ.ERR' repair='kez /p..\PCBOARD.DAT /a /u /eKEZ.ERR'
  case $night in
    missing) nightlog "$name" "$night" "$N/KEZ.ERR" "$look"$'\n'"$repair" 'kez: ..\GEN\DIR3: file not found (DOS 2).' \
      "kez: record 3 of ..\\gen\\dir.lst, in conference 0 (Main Board), names ..\\GEN\\DIR3: from C:\\PCB\\NODE1 (the current directory) that is C:\\PCB\\GEN\\DIR3, which is not there: correct it with the board's setup, or put the listing back." ;;
    readonly) nightlog "$name" "$night" "$N/KEZ.ERR" "$look"$'\n'"$repair" 'kez: ..\GEN\DIR1: access denied (DOS 5).' ;;
    mistyped) nightlog "$name" "$night" "$N/KEZ.ERR" "${look/ \/n / /b }" \
      'kez: /b is refused: kez has no switch /b, and passing it over would run another job than the one meant.' ;;
    *) nightlog "$name" "$night" "$N/KEZ.ERR" "$repair" ;;
  esac
  nightfiles "$name" "$night" "$B/c"
  if [ "$night" != nokez ]; then
    same "$name: the look's transcript, as the Linux kez's" "$N/LOOK.LOG" < <(crlf "$B.lx/look")
    case $night in
      lost | missing | readonly) same "$name: the repair's transcript, as the Linux kez's" "$N/KEZ.LOG" < <(crlf "$B.lx/repair") ;;
      *) cases=$((cases + 1)); [ ! -e "$N/KEZ.LOG" ] || fail "$name: a repair where none was due" ;;
    esac
  fi
done
[ -z "${KEEP:-}" ] || { trap - EXIT; echo "kept $T"; }
summary
