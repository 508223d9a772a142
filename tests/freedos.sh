#!/usr/bin/env bash
# kez.exe on a real DOS kernel: FreeDOS booted in QEMU from the boot floppy
# that KEZ_FREEDOS names (a 1.44 MB image, gzipped or not; by default the
# one in ../shared/freedos/ beside the repository), the boards on a second floppy as drive B:, every
# run called from AUTOEXEC.BAT with its ErrorLevel read through IF
# ERRORLEVEL. Where DOS and Linux must agree, the same board, copied first,
# goes through the Linux kez (KEZ_DRIVE_B standing for the floppy), and both
# must leave the same bytes, write the same files and print the same
# transcript, with CR LF line ends from DOS. Each boot ends the machine
# through QEMU's debug-exit port and takes about a second; one that waits at
# a prompt is ended by a timeout, and fails.
#
#   tests/freedos.sh path/to/kez.exe path/to/fault.com path/to/linux/kez
#
# fault.com (tests/dos/fault.cc) is loaded resident before the runs that
# need DOS to misbehave: opens failing with a sharing violation, critical
# errors on a write or an open, a Ctrl-C, a byte changed between kez.exe's
# read and its write, an inherited INT 24h handler that answers Abort.
source "$(dirname "$0")/lib.sh" "$3"
DOSKEZ=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
FAULT=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
for tool in qemu-system-i386 mcopy mmd mattrib mkfs.fat; do
  command -v $tool >/dev/null || { echo "tests/freedos.sh needs $tool (qemu-system-x86, mtools, dosfstools)"; exit 1; }
done
FLOPPY=${KEZ_FREEDOS:-$here/../../shared/freedos/freedos-boot-1440k.img.gz}
[ -f "$FLOPPY" ] || { echo "tests/freedos.sh: no FreeDOS boot floppy at $FLOPPY"; exit 1; }

runs=0 boots=0
declare -a rname rdir rcase rwant rcode rdiff rcheck

# A boot: its batch file, and the board floppy's tree in $R/b.
newboot() {
  boots=$((boots + 1)) R=$T/boot$boots k=0
  mkdir -p "$R/b" "$R/lx"
  bat=$R/AUTOEXEC.BAT
  printf '@ECHO OFF\r\n' >"$bat"
}
b() { printf '%s\r\n' "$@" >>"$bat"; }

# A board of its own on the floppy: B:\Kn\PCB\PCBOARD.DAT, whose line 31
# names B:\Kn\PCB\CNAMES, whose conferences 0 to 2 name DIR0.LST to DIR2.LST
# beside it; DIR1.LST, which most cases fill, starts empty. $K is its root
# on DOS, $B on this host, $L its LISTS directory.
fdboard() {
  k=$((k + 1)) K="B:\\K$k" B=$R/b/K$k L=$R/b/K$k/PCB/LISTS
  mkdir -p "$L"
  lines 30 "$K\\PCB\\CNAMES" >"$B/PCB/PCBOARD.DAT"
  local c; for c in 0 1 2; do lines 30 "$K\\PCB\\DIR$c.LST" ' ' ' '; done >"$B/PCB/CNAMES"
  : >"$B/PCB/DIR0.LST"; : >"$B/PCB/DIR1.LST"; : >"$B/PCB/DIR2.LST"
  PCB="/p$K\\PCB\\PCBOARD.DAT"
}
lc() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }
fddirlist() { local p; for p in "$@"; do record "$p"; done >"$B/PCB/DIR1.LST"; }

# fd NAME CODE WANT -- ARGS...: a run of kez.exe on the last board, wanting
# exit code CODE ("" for the Linux run's) and the transcript in file WANT
# ("" for the Linux run's). DOSLINE, where set, is the command tail DOS
# gets instead of ARGS (quotes and all). The Linux kez runs on a copy of
# the board at once.
fd() {
  local name=$1 code=$2 want=$3; shift 4
  runs=$((runs + 1))
  local r=$runs
  rname[r]=$name rdir[r]=$R rcase[r]=K$k rwant[r]= rcode[r]=$code rdiff[r]=yes rcheck[r]=
  if [ -n "$want" ]; then cat "$want" >"$R/want.$r"; rwant[r]=yes; fi
  mkdir -p "$R/lx/$r"
  old $(find "$B" -type f)
  cp -a "$B" "$R/lx/$r/"
  (cd "$R/lx/$r/${FDDIR:-}" && KEZ_DRIVE_B="$R/lx/$r" timeout 20 setsid -w "$KEZ" "$@" >"$R/lx/$r/out" 2>"$R/lx/$r/err"
   echo $? >"$R/lx/$r/code")
  [ -z "${FDDIR:-}" ] || b "B:" "CD \\${FDDIR//\//\\}"
  b "A:\\KEZ.EXE ${DOSLINE:-$*} > A:\\O\\$r.TXT"
  [ -z "${FDDIR:-}" ] || b "CD \\" "A:"
  # (Labels R<run>K<code>: no two runs' labels alike, in DOS's 8 characters.)
  b "IF ERRORLEVEL 15 GOTO R${r}KX" "IF ERRORLEVEL 14 GOTO R${r}K14" "IF ERRORLEVEL 13 GOTO R${r}K13" \
    "IF ERRORLEVEL 12 GOTO R${r}K12" "IF ERRORLEVEL 11 GOTO R${r}K11" "IF ERRORLEVEL 10 GOTO R${r}KX" \
    "IF ERRORLEVEL 9 GOTO R${r}K9" "IF ERRORLEVEL 8 GOTO R${r}K8" "IF ERRORLEVEL 7 GOTO R${r}K7" \
    "IF ERRORLEVEL 6 GOTO R${r}K6" "IF ERRORLEVEL 5 GOTO R${r}K5" "IF ERRORLEVEL 4 GOTO R${r}K4" \
    "IF ERRORLEVEL 3 GOTO R${r}K3" "IF ERRORLEVEL 2 GOTO R${r}K2" "IF ERRORLEVEL 1 GOTO R${r}K1" \
    "ECHO 0 > A:\\O\\$r.ERR" "GOTO R${r}E"
  local x; for x in X 14 13 12 11 9 8 7 6 5 4 3 2 1; do b ":R${r}K$x" "ECHO $x > A:\\O\\$r.ERR" "GOTO R${r}E"; done
  b ":R${r}E"
}
also() { rcheck[runs]="${rcheck[runs]}$1;"; }
dosonly() { rdiff[runs]=; }
# fault ARGS...: fault.com with these settings (the first call loads it).
fault() { b "A:\\FAULT.COM $*"; }
# seen N: what fault.com saw during the last run, into A:\O\N.REC.
seen() { b "A:\\FAULT.COM /R > A:\\O\\$runs.REC"; }

# boot [ro]: the machine, from the batch file so far; ro write-protects B:.
# With onbar set, QEMU's monitor gets that command once the first bars have
# reached the board floppy (its image has changed), then afterkey, where
# set, as a key pressed a moment later.
boot() {
  b 'A:\QUIT.COM'
  gzip -dcf "$FLOPPY" >"$R/a.img"  # gzipped or not
  printf '\xba\xf4\x00\xb0\x00\xee\xcd\x20' >"$R/QUIT.COM"
  cp "$DOSKEZ" "$R/KEZ.EXE"; cp "$FAULT" "$R/FAULT.COM"
  mcopy -o -i "$R/a.img" "$bat" "$R/QUIT.COM" "$R/KEZ.EXE" "$R/FAULT.COM" ::/
  mmd -i "$R/a.img" ::/O
  mkfs.fat -C -F 12 "$R/b.img" 1440 >/dev/null
  mcopy -s -m -i "$R/b.img" "$R"/b/* ::/
  [ -z "${attrib:-}" ] || eval "$attrib"
  attrib=
  local ro=; [ "${1:-}" != ro ] || ro=,readonly=on
  local start; start=$(date +%s.%N)
  local mon=(-monitor none)
  if [ -n "${onbar:-}" ]; then
    cp "$R/b.img" "$R/b.before"
    mkfifo "$R/mon.in" "$R/mon.out"
    exec 7<>"$R/mon.in" 8<>"$R/mon.out"
    mon=(-monitor none -chardev pipe,id=mon,path="$R/mon" -mon chardev=mon,mode=readline)
  fi
  timeout -k 2 "${KEZ_FREEDOS_TIMEOUT:-30}" qemu-system-i386 -display none -m 16 -no-reboot \
    -drive file="$R/a.img",if=floppy,index=0,format=raw -drive file="$R/b.img",if=floppy,index=1,format=raw$ro \
    -boot a -device isa-debug-exit,iobase=0xf4,iosize=0x04 "${mon[@]}" -serial file:"$R/serial.log" >"$R/qemu.log" 2>&1 &
  local pid=$!
  if [ -n "${onbar:-}" ]; then
    while kill -0 $pid 2>/dev/null && cmp -s "$R/b.img" "$R/b.before"; do sleep 0.05; done
    printf '%s\n' "$onbar" >&7
    if [ -n "${afterkey:-}" ]; then sleep 0.2; printf 'sendkey %s\n' "$afterkey" >&7; fi
  fi
  wait $pid
  local rc=$?
  if [ -n "${onbar:-}" ]; then exec 7>&- 8<&-; fi
  onbar= afterkey=
  # The debug-exit port makes QEMU exit with 1; a timeout gives 124 or 137.
  [ "$rc" = 1 ] || fail "boot $boots: QEMU exits with $rc, not by the batch file's end (a prompt?)"
  awk -v b="$boots" -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "boot %d: %.1f s\n", b, e - s }'
  mkdir -p "$R/o" "$R/out"
  mcopy -s -n -i "$R/a.img" '::/O/*' "$R/o/" 2>/dev/null
  mcopy -s -m -n -i "$R/b.img" '::/*' "$R/out/" 2>/dev/null
}

# --- boot 1: the DOS suite's cases on a real kernel -------------------------

newboot

fdboard
{ fline FILE1.ZIP; printf '\r\n%s more\r\n' "$(sp 40)"; sp 31; printf '| done\r\n'; sp 33; } >"$L/CRLF.DIR"
printf 'no continuation lines here\r\n' >"$L/PLAIN.DIR"
: >"$L/EMPTY.DIR"
fddirlist "$K\\PCB\\LISTS\\CRLF.DIR" "$K\\PCB\\LISTS\\PLAIN.DIR" "$K\\PCB\\LISTS\\Empty.Dir"
fd "a repair" 0 "" -- "$PCB" /c1

fdboard
{ fileline; sp 32; printf '\r\n'; sp 40; printf '\r\n'; } >"$L/A"
{ broken; sp 1; } >"$L/B"
fddirlist "$K\\PCB\\LISTS\\A" "$K\\PCB\\LISTS\\B"
fd "/n" 5 "" -- "$PCB" /c1 /n

fdboard
lines 30 "$K\\PCB\\CNAMES. " >"$B/PCB/PCBOARD.DAT"
mkdir "$B/PCB/LISTSLON"
for f in LISTS/A LISTS/UPLOADSN.DIR LISTSLON/IN; do broken >"$B/PCB/$f"; done
fddirlist "$K\\PCB\\LISTS\\A." "$K\\PCB\\LISTS\\UPLOADSNEW.DIR" "$K\\PCB.\\LISTSLONGER\\IN"
fd "names DOS cuts and trims" 0 "" -- "$PCB" /c1

# The read-only attribute on the floppy; mode 0444 on Linux, which refuses
# it even to root.
fdboard
broken >"$L/RO"
broken >"$L/AFTER"
fddirlist "$K\\PCB\\LISTS\\RO" "$K\\PCB\\LISTS\\AFTER"
chmod 444 "$L/RO"
attrib="mattrib -i \"\$R/b.img\" +r ::/K$k/PCB/LISTS/RO"
fd "a listing with the read-only attribute" 1 "" -- "$PCB" /c1
chmod 644 "$L/RO"

# Quoted arguments, split as Windows splits them: the Linux kez gets what
# CommandLineToArgvW gives.
fdboard
broken >"$L/Q"
fddirlist "$K\\PCB\\LISTS\\Q"
DOSLINE="\"$PCB\" \"/c1\"" fd "quoted arguments" 0 "" -- "$PCB" /c1
fdboard
broken >"$L/Q"
fddirlist "$K\\PCB\\LISTS\\Q"
DOSLINE="\"/p$K\\PCB\"\\PCBOARD.DAT /c\"\"1" fd "quotes inside an argument" 0 "" -- "$PCB" /c1

# A 15.x board: CNAMES.@@@, found by the kernel itself (INT 21h 4300h),
# beside a stale text CNAMES whose list names STALE; with /u the upload
# listings after each list's, a conference without a file area, and a
# record out of sync reported in its place.
fdboard
for c in 0 1 2; do block "$K\\PCB\\OLD.LST" "$K\\PCB\\LISTS\\STALE" "$K\\PCB\\LISTS\\STALE"; done >"$B/PCB/CNAMES"
record "$K\\PCB\\LISTS\\STALE" >"$B/PCB/OLD.LST"
record "$K\\PCB\\LISTS\\A" >"$B/PCB/NEW0.LST"
record "$K\\PCB\\LISTS\\B" >"$B/PCB/NEW1.LST"
for f in A B UP PRIV STALE; do broken >"$L/$f"; done
binary "$B/PCB/CNAMES.@@@" "$K\\PCB\\NEW0.LST,$K\\PCB\\LISTS\\UP" 0 '!' "$K\\PCB\\NEW1.LST,,$K\\PCB\\LISTS\\PRIV"
fd "15.x: /a /u through CNAMES.@@@" 2 "" -- "$PCB" /a /u
also 'same "15.x: the stale list'"'"'s listing" "$B0/PCB/LISTS/STALE" < <(broken)'
also 'same "15.x: the private upload listing" "$B0/PCB/LISTS/PRIV" < <(repaired)'
fdboard
binary "$B/PCB/CNAMES.@@@" "$K\\PCB\\DIR0.LST"
fd "15.x: a record past the end" 2 "" -- "$PCB" /c1
# The basic board a 15.22 install lays down, run from its node's directory
# (FDDIR, where both programs run), whose paths are relative to it: as it
# is, nothing changes; with its bars taken out, they come back byte for byte.
sample15=('Conference 0  ..\gen\dir.lst' '#  1  ..\gen\dir1' '#  2  ..\gen\dir2' '#  3  ..\gen\dir3' '#  4  ..\gen\dir4'
  '#  5  ..\gen\dir5' '#  6  ..\gen\dir6' '#  7  ..\gen\dir7' '#  8  ..\main\public' '#  9  ..\main\private')
sameboard() {  # sameboard NAME DIR: the sample board as it came
  cases=$((cases + 1))
  diff -r "$here/data/pcb1522-basic" "$2" -x NODE1 >/dev/null || fail "$1: not the board as it came"
}
fdboard
cp -r "$here/data/pcb1522-basic" "$B/PCB15"; mkdir "$B/PCB15/NODE1"
FDDIR="K$k/PCB15/NODE1" fd "the sample board from its node" 0 <(good "${sample15[@]}") -- '/p..\PCBOARD.DAT' /a /u
also 'sameboard "the sample board from its node" "$B0/PCB15"'
fdboard
cp -r "$here/data/pcb1522-basic" "$B/PCB15"; mkdir "$B/PCB15/NODE1"
for f in "$B"/PCB15/GEN/DIR? "$B"/PCB15/MAIN/PUBLIC "$B"/PCB15/MAIN/PRIVATE; do perl -pi -e 's/^( {31})\|/$1 /' "$f"; done
FDDIR="K$k/PCB15/NODE1" fd "the sample board without its bars" 0 <(good "${sample15[@]}") -- '/p..\PCBOARD.DAT' /a /u
also 'sameboard "the sample board without its bars" "$B0/PCB15"'

# --- DOS misbehaving, through fault.com -------------------------------------

# Another node holds the files a while: three opens fail with a sharing
# violation, and are tried again. Every file opens deny-none: the
# configuration files and the list for reading (40h), the list twice (once
# to check it whole, its one run taken from that read, once to read its
# record again before the listing opens), the listing for reading and
# writing (42h).
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /O:3
fd "three sharing violations" 0 "" -- "$PCB" /c1
seen
also 'rec "the open modes" modes "64 64 64 64 64 64 64 66"'
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /O:3:33
fd "three lock violations" 0 "" -- "$PCB" /c1
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /O:65535
b "A:\\FAULT.COM /T > A:\\O\\T$((runs + 1))A.TXT"
fd "a main configuration file held for good" 1 <(cantopen "$(lc "$K")\\pcb\\pcboard.dat") -- "$PCB" /c1
dosonly
b "A:\\FAULT.COM /T > A:\\O\\T${runs}B.TXT"
also 'waited "the retries" "$R/o/T${r}A.TXT" "$R/o/T${r}B.TXT" 2.5 6'
also 'same "the listing, never reached" "$B0/PCB/LISTS/A" < <(broken)'

# DOS 3.3 or later: an older version (fault.com answers INT 21h function
# 30h) ends the run at once with code 9, no file opened; 3.30 itself runs.
for v in 2:11 3:20; do
  fdboard
  fault /O:0 /D:$v
  fd "DOS ${v/:/.}" 9 <(printf 'Wrong DOS version for KEZ.EXE: it needs DOS 3.3 or later.\n') -- "$PCB" /c1
  dosonly
  seen
  also 'rec "the opens under an old DOS" modes ""'
done
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /O:0 /D:3:30
fd "DOS 3.30" 0 "" -- "$PCB" /c1
fault /O:0

# A critical error on the first bar's write, with an inherited handler that
# answers Abort: kez.exe's own answers Retry 3 times, then Fail, and the run
# reports code 4 with its closing line.
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /O:0 /E:w:1:9 /A
fd "a write that keeps failing" 4 <(failed 4 "$(lc "$K")\\pcb\\lists\\a" 'Error Reading or Writing File' "#  1  $(lc "$K")\\pcb\\lists\\a") -- "$PCB" /c1
dosonly
seen
also 'rec "the answers" answers "1 1 1 3"'
also 'rec "the inherited handler" aborts 0'
also 'rec "the handler in force after the run, the parent'"'"'s" int24 abort'
also 'same "the listing" "$B0/PCB/LISTS/A" < <(broken)'
# One that a retry cures.
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /E:w:1:2 /A
fd "a write that a retry cures" 0 "" -- "$PCB" /c1
seen
also 'rec "the answers" answers "1 1"'
# Where DOS allows no Fail, kez.exe's handler takes the call back itself.
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /E:w:1:9:30 /A
fd "a write that keeps failing, no Fail allowed" 4 <(failed 4 "$(lc "$K")\\pcb\\lists\\a" 'Error Reading or Writing File' "#  1  $(lc "$K")\\pcb\\lists\\a") -- "$PCB" /c1
dosonly
seen
also 'rec "the answers" answers "1 1 1"'
also 'rec "the inherited handler" aborts 0'
# On a read: the listing's first block (the sixth read of a file, after
# its record's), code 4.
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /E:r:6:9 /A
fd "a read that keeps failing" 4 <(failed 4 "$(lc "$K")\\pcb\\lists\\a" 'Error Reading or Writing File' "#  1  $(lc "$K")\\pcb\\lists\\a") -- "$PCB" /c1
dosonly
seen
also 'rec "the answers" answers "1 1 1 3"'
also 'rec "the inherited handler" aborts 0'
also 'same "the listing" "$B0/PCB/LISTS/A" < <(broken)'
# On an open: the conference-names file, code 1 naming it.
fdboard
fault /E:o:2:9 /A
fd "an open that keeps failing" 1 <(cantopen "$(lc "$K")\\pcb\\cnames") -- "$PCB" /c1
dosonly
seen
also 'rec "the answers" answers "1 1 1 3"'
also 'rec "the inherited handler" aborts 0'

# Ctrl-C at the 48th file call, part way through the second listing's bars:
# code 6 and the closing line; on disk, bars only.
fdboard
for f in A B C; do { fileline; sp 32; printf '\r\n'; sp 32; printf '\r\n'; sp 40; printf '\r\n'; } >"$L/$f"; done
fddirlist "$K\\PCB\\LISTS\\A" "$K\\PCB\\LISTS\\B" "$K\\PCB\\LISTS\\C"
fault /C:48
fd "a Ctrl-C" 6 "" -- "$PCB" /c1
dosonly
seen
also 'rec "the Ctrl-C" breaks 1'
also 'closing "the Ctrl-C" 6 "(Ctrl-C or Ctrl-Break) Run Interrupted!"'
also 'onlybars "the listings after a Ctrl-C" A B C'

# Another node changes the second line's spaces after kez.exe has read the
# block and before its first bar: that line gets no bar, the byte stays.
fdboard
{ fileline; sp 32; printf '\r\n'; sp 32; printf '\r\n'; } >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /X:1:81:120
fd "a byte changed between the read and the write" 0 "" -- "$PCB" /c1
dosonly
also 'same "the listing" "$B0/PCB/LISTS/A" < <(fileline; bar; printf "\r\n"; sp 6; printf "x"; sp 25; printf "\r\n")'
fault /O:0

# The same past the bytes kez.exe reads back beside a bar: a bar put in at
# column 37 of the third line, whose spaces run on to column 41, leaves no
# bar at 32 beside it.
fdboard
{ fileline; sp 32; printf '\r\n'; sp 40; printf 'x\r\n'; } >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /X:1:111:124
fd "a bar put in past the bytes read back" 0 "" -- "$PCB" /c1
dosonly
also 'same "the listing" "$B0/PCB/LISTS/A" < <(fileline; bar; printf "\r\n"; sp 36; printf "|"; sp 3; printf "x\r\n")'
fault /O:0

# The same with a file's line of 300 bytes, its first byte made a space
# before the first bar: the board cuts that line at 120 bytes, so the
# 32 spaces under it get no bar either way, and the listing is told as
# misread (code 3); the only byte kez.exe writes is the first bar.
fdboard
long=$(fline FILE.ZIP 1234 01-02-93 "$(printf 'x%.0s' $(seq 300))")
{ fileline; sp 32; printf 'y\r\n%s\r\n' "$long"; sp 32; printf 'z\r\n'; } >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /X:1:76:32
fd "a long line before made text between the read and the write" 3 "" -- "$PCB" /c1
dosonly
also 'same "the listing" "$B0/PCB/LISTS/A" < <(fileline; bar; printf "y\r\n %s\r\n" "${long:1}"; sp 32; printf "z\r\n")'
fault /O:0

boot

# --- boot 2: the board floppy write-protected ----------------------------------

newboot
fdboard
{ fileline; sp 32; printf '\r\n'; } >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fd "a repair on a write-protected floppy" 4 <(failed 4 'b:\k1\pcb\lists\a' 'Error Reading or Writing File' '#  1  b:\k1\pcb\lists\a') -- "$PCB" /c1
dosonly
also 'same "the write-protected listing" "$B0/PCB/LISTS/A" < <(fileline; sp 32; printf "\r\n")'
fdboard
{ fileline; sp 32; printf '\r\n'; } >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fd "/n on a write-protected floppy" 5 "" -- "$PCB" /c1 /n
boot ro

# --- boot 3: a directory list of 1,200 records ----------------------------------
# 1,200 records naming 12 listings in turn, twelve runs of kez.exe's 100
# records, a CR and a Ctrl-Z in each record's description, bytes of the
# record: 1,200 opens of a listing on a floppy take
# their time, so this boot has more of it.

newboot
fdboard
for i in $(seq 0 11); do broken >"$L/L$i"; done
for i in $(seq 0 1199); do printf '%-30s%-30s%-35s\002' "$K\\PCB\\LISTS\\L$((i % 12))" 'C:\FILES\' $'Listing\r\032'; done >"$B/PCB/DIR1.LST"
fd "1,200 records" 0 "" -- "$PCB" /c1
also 'cases=$((cases + 1)); [ "$(grep -c "^#" "$out")" = 1200 ] || fail "$name: not 1,200 progress lines"'
KEZ_FREEDOS_TIMEOUT=$((${KEZ_FREEDOS_TIMEOUT:-30} * 3)) boot

# --- boot 4: the BIOS tick stopped ---------------------------------------------
# A main configuration file held for good, as above, with the BIOS tick
# stopped, as a resident program that swallows the timer's interrupt leaves
# it: the tries are counted too, and each of the 29 pauses ends on the timer
# chip's count (about 0.2 s in QEMU), so the run still ends, refused; and a
# Ctrl-C at the second try ends it at once.
newboot
fdboard
broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A"
fault /O:65535
fault /Z:1
fd "a main configuration file held for good, the tick stopped" 1 <(cantopen "$(lc "$K")\\pcb\\pcboard.dat") -- "$PCB" /c1
dosonly
seen
also 'rec "the tries with the tick stopped" modes "$(printf "64 %.0s" $(seq 29) | sed "s/ $//")"'
also 'same "the listing, never reached with the tick stopped" "$B0/PCB/LISTS/A" < <(broken)'
fault /O:65535 /C:2
fd "a Ctrl-C in the wait, the tick stopped" 6 \
  <(failed 6 'Ctrl-C or Ctrl-Break' 'Run Interrupted') -- "$PCB" /c1
dosonly
seen
also 'rec "the tries before the Ctrl-C" modes "64 64"'
fault /Z:0
fault /O:0
boot

# --- boots 5 and 6: the board floppy ejected part way through a repair -----------
# The listing needs 30,210 bars; once the first of them is on the floppy,
# QEMU's monitor ejects it, then (in boot 6) a Ctrl-C is pressed; fault.com
# holds the 2,000th write for a second, so the eject comes mid-repair
# however fast the repair. No prompt
# may stop the batch file, not even at DOS's own closing of what kez.exe
# held or writing what it left in DOS's buffers: the run ends with its
# closing line, code 4, and the floppy holds whole bars only.
for key in "" ctrl-c; do
  newboot
  b 'BREAK ON'
  fdboard
  # A file's line and the 57 continuation lines the board shows, 530 times.
  perl -e 'print((sprintf("%-12s %8s  %s  %s\r\n", "FILE.ZIP", 1234, "01-02-93", "A file") . ((" " x 32) . "x\r\n") x 57) x 530)' >"$L/BIG"
  fddirlist "$K\\PCB\\LISTS\\BIG"
  fault /W:2000:18
  fd "the board floppy ejected mid-repair${key:+, then a Ctrl-C}" 4 \
    <(failed 4 'b:\k1\pcb\lists\big' 'Error Reading or Writing File' '#  1  b:\k1\pcb\lists\big') -- "$PCB" /c1
  dosonly
  also 'onlybars "the listing on the ejected floppy" BIG'
  also 'same "the batch file after the ejected run" "$R/o/ON.TXT" < <(printf "carried on\r\n")'
  b "ECHO carried on> A:\\O\\ON.TXT"
  onbar="eject -f floppy1" afterkey=$key boot
done

# --- boot 7: handle 2, the console, on the serial port -------------------------
# CTTY AUX makes COM1 the console, whose handles kez.exe inherits: its
# standard output goes to a file as ever, and what it writes to handle 2,
# which no batch file can redirect, lands in QEMU's serial log, between
# the markers the batch file echoes.

newboot
b 'CTTY AUX'
# explained N LINE...: what run N wrote to handle 2.
declare -a rerr
mark() { b "ECHO ==$((runs + 1))=="; }
fdboard
for f in A B C; do broken >"$L/$f"; done
fddirlist "$K\\PCB\\LISTS\\A" "$K\\PCB\\LISTS\\GONE" "$K\\PCB\\LISTS\\B"
{ fileline; printf '%s\r\n' "$(sp 32)"; } >"$L/C"
record "$K\\PCB\\LISTS\\C" >"$B/PCB/DIR2.LST"
mark; fd "/a /n: a stale record and missing bars" 11 "" -- "$PCB" /a /n '/eA:\O\KEZ.LOG'
dosonly  # the Linux kez has no A: for the log
gone1="kez: $K\\PCB\\LISTS\\GONE: file not found (DOS 2)."$'\n'"kez: record 2 of $(lc "$K")\\pcb\\dir1.lst, in conference 1 (setting 1), names $K\\PCB\\LISTS\\GONE: correct it with the board's setup, or put the listing back."
rerr[runs]=$gone1
# The log holds what handle 2 showed, CR LF ended, after the run's date line.
logdated="DATE kez $PCB /a /n /eA:\O\KEZ.LOG"
also 'cases=$((cases + 1)); cmp -s <(sed -E "s/^[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9] kez /DATE kez /" "$R/o/KEZ.LOG") <(printf "%s\n" "$logdated" "$gone1" | sed "s/\$/\r/") || fail "$name: KEZ.LOG is not the date line and what handle 2 showed: $(od -c "$R/o/KEZ.LOG" 2>&1 | head -n 3)"'
fdboard
for f in A B; do broken >"$L/$f"; done
fddirlist "$K\\PCB\\LISTS\\A" "$K\\PCB\\LISTS\\GONE" "$K\\PCB\\LISTS\\B"
mark; fd "/a past a stale record" 1 "" -- "$PCB" /a
rerr[runs]="kez: $K\\PCB\\LISTS\\GONE: file not found (DOS 2)."$'\n'"kez: record 2 of $(lc "$K")\\pcb\\dir1.lst, in conference 1 (setting 1), names $K\\PCB\\LISTS\\GONE: correct it with the board's setup, or put the listing back."
also 'same "the listing after the stale record" "$B0/PCB/LISTS/B" < <(repaired)'
fdboard
mark; fd "help" 0 <(printf '%s' "$doshelp") -- "$PCB" /c1 /?
dosonly  # the Linux kez adds how its shell takes a DOS path
rerr[runs]=
mark; fd "refused: -n" 7 "" -- "$PCB" /c1 -n
rerr[runs]="kez: -n is refused: kez's switches begin with a slash, and passing it over would run another job than the one meant."$'\n'"kez: kez's switches are /p, /c, /a, /n, /u, /l and /e, each after a slash; /? tells what each does."
mark; fd "a drive DOS does not have" 1 "" -- '/pQ:\PCB\PCBOARD.DAT'
dosonly
rerr[runs]='kez: q:\pcb\pcboard.dat: path not found (DOS 3).'
b 'CTTY CON'
boot

# --- boot 8: the nights ---------------------------------------------------------
# KEZEVENT.BAT on PCBoard 15.22's sample board laid out as its installer lays
# it, one board a night on the board floppy (B:\Kn\PCB, its node
# B:\Kn\PCB\NODE1, KEZ.EXE beside the board), only its SET lines edited for
# the floppy's drive and directories, called as the board's event: one night
# for each thing that goes wrong (lib.sh's nights), the read-only listing
# with DOS's attribute. Each must take its branch, EVENT.LOG say why, KEZ.ERR
# hold the dated runs, their explanations and the count of bars.
newboot
declare -A fdnight
for night in $nights; do
  k=$((k + 1)) B=$R/b/K$k
  nightboard "$B" "$night"
  [ "$night" = nokez ] || cp "$DOSKEZ" "$B/PCB/KEZ.EXE"
  sed -e 's/\r$//' -e "s|^SET KEZDRIVE=.*|SET KEZDRIVE=B:|" -e "s|^SET KEZNODE=.*|SET KEZNODE=\\\\K$k\\\\PCB\\\\NODE1|" \
    -e "s|^SET KEZEXE=.*|SET KEZEXE=B:\\\\K$k\\\\PCB\\\\KEZ.EXE|" -e 's/$/\r/' "$here/../examples/KEZEVENT.BAT" >"$B/PCB/KEZEVENT.BAT"
  [ "$night" != mistyped ] || sed -i 's|^\(%KEZEXE% .*\) /n |\1 /b |' "$B/PCB/KEZEVENT.BAT"
  [ "$night" != readonly ] || attrib="${attrib:-}mattrib -i \"\$R/b.img\" +r ::/K$k/PCB/GEN/DIR1;"
  b "CALL B:\\K$k\\PCB\\KEZEVENT.BAT" "A:" "CD \\"
  fdnight[$night]=$k
done
boot
for night in "${!fdnight[@]}"; do
  k=${fdnight[$night]}
  K="B:\\K$k" N=$R/out/K$k/PCB/NODE1
  name="KEZEVENT.BAT on FreeDOS, night $night"
  case $night in
    good) said='KEZ: no listing needs a bar' ;;
    lost) said='KEZ: listings repaired, the bars counted in KEZ.ERR' ;;
    missing | readonly) said="KEZ failed: see $K\\PCB\\NODE1\\KEZ.ERR" ;;
    mistyped) said="KEZ: argument refused: see $K\\PCB\\NODE1\\KEZ.ERR" ;;
    nokez) said="KEZ: $K\\PCB\\KEZ.EXE is not there: nothing looked at or repaired" ;;
  esac
  same "$name: EVENT.LOG" "$N/EVENT.LOG" < <(printf '%s\r\n' "$said")
  look='kez /p..\PCBOARD.DAT /a /u /n /eKEZ.ERR' repair='kez /p..\PCBOARD.DAT /a /u /eKEZ.ERR'
  case $night in
    missing) nightlog "$name" "$night" "$N/KEZ.ERR" "$look"$'\n'"$repair" 'kez: ..\GEN\DIR3: file not found (DOS 2).' \
      "kez: record 3 of ..\\gen\\dir.lst, in conference 0 (Main Board), names ..\\GEN\\DIR3: from $K\\PCB\\NODE1 (the current directory) that is $K\\PCB\\GEN\\DIR3, which is not there: correct it with the board's setup, or put the listing back." ;;
    readonly) nightlog "$name" "$night" "$N/KEZ.ERR" "$look"$'\n'"$repair" \
      'kez: ..\GEN\DIR1: read-only, so the repair leaves it (ATTRIB -R mends that); /n reads it.' 'kez: ..\GEN\DIR1: access denied (DOS 5).' ;;
    mistyped) nightlog "$name" "$night" "$N/KEZ.ERR" "${look/ \/n / /b }" \
      'kez: /b is refused: kez has no switch /b, and passing it over would run another job than the one meant.' ;;
    *) nightlog "$name" "$night" "$N/KEZ.ERR" "$repair" ;;
  esac
  nightfiles "$name" "$night" "$R/out/K$k"
  case $night in
    lost | missing | readonly) cases=$((cases + 1)); grep -q '^Exiting w/ ErrorLevel' "$N/KEZ.LOG" || fail "$name: no repair's transcript" ;;
    *) cases=$((cases + 1)); [ ! -e "$N/KEZ.LOG" ] || fail "$name: a repair where none was due" ;;
  esac
done

# --- boot 9: the board's reading, and the list changed at a chosen moment -------
# PCBOARD.DAT and the text CNAMES as the board counts their lines and cuts
# their fields (readercases, in lib.sh), each board's paths relative to
# its own directory, where both programs run, so that each field's width
# is the same as on drive C:.
newboot
for rc in "${readercases[@]}"; do
  IFS='|' read -r name file kind what want <<<"$rc"
  fdboard
  rm -r "$B/PCB"
  readerboard "$B" '' "$rc"
  # shellcheck disable=SC2046
  FDDIR="K$k" fd "the board's reading: $file, $name" "" "" -- '/pPCB\PCBOARD.DAT' $(readerargs "$rc")
done
KEZ_FREEDOS_TIMEOUT=$((${KEZ_FREEDOS_TIMEOUT:-30} * 2)) boot

# A list of 120 records, two runs of kez.exe's 100, changed by fault.com
# before the nth open (/M), as in tests/dosbox.sh and src/repair_test.cc:
# listing k is the open 4 + 2k in the first run, 5 + 2k in the second.
newboot
fdchanged() {  # NAME OPEN UPTO CODE PERL
  local i
  fdboard
  for i in $(seq 120); do broken >"$L/L$i"; record "$K\\PCB\\LISTS\\L$i"; done >"$B/PCB/DIR1.LST"
  perl -e 'local $/; my $s = <STDIN>; '"$5"'; print $s' <"$B/PCB/DIR1.LST" >"$B/PCB/NEW.LST"
  progress=()
  for i in $(seq "$3"); do progress+=("$(printf '#%3d  %s\\pcb\\lists\\l%d' "$i" "$(lc "$K")" "$i")"); done
  if [ "$4" = 0 ]; then good "${progress[@]}"; else early "$(lc "$K")\\pcb\\dir1.lst" "${progress[@]}"; fi >"$R/want"
  fault "/M:$2,$K\\PCB\\NEW.LST,$K\\PCB\\DIR1.LST"
  fd "the list changed: $1" "$4" "$R/want" -- "$PCB" /c1
  dosonly
  fault /O:0
  also 'for i in $(seq 120); do if [ "$i" -le '"$3"' ]; then w=repaired; else w=broken; fi; cmp -s "$B0/PCB/LISTS/L$i" <($w) || { cases=$((cases + 1)); fail "$name: L$i is not $w"; break; }; done'
}
fdchanged "record 60 renamed during the first run" 104 59 2 'substr($s, 59 * 96, 1) = "Q"'
fdchanged "48 bytes put in front during the first run" 24 10 2 '$s = " " x 48 . $s'
fdchanged "a record renamed before the second run" 204 100 2 'substr($s, 109 * 96, 1) = "Q"'
fdchanged "the last record removed during the second run" 225 119 2 '$s = substr($s, 0, 119 * 96)'
fdchanged "a record appended after the last listing opened" 245 120 0 '$s .= substr($s, 0, 96)'
# Records naming the board's own files, however spelled, a sort byte past
# 4, a name with a space inside.
fdboard
owned() { fileline; sp 32; printf 'x\r\n'; }
{ lines 30 "$K\\PCB\\CNAMES"; owned; } >"$B/PCB/PCBOARD.DAT"
binary "$B/PCB/CNAMES.@@@" "$K\\PCB\\DIR0.LST"
for f in CNAMES CNAMES.ADD CNAMES.IDX; do owned >"$B/PCB/$f"; done
broken >"$L/A"
for r in "$K\\PCB\\PCBOARD.DAT" "$(lc "$K")\\pcb\\cnames" "$K\\PCB\\.\\CNAMES.@@@" "$K\\PCB\\LISTS\\..\\CNAMES.ADD" \
  "$K\\PCB\\CNAMES.IDX" "$K\\PCB\\DIR0.LST" "$K\\PCB\\LISTS\\A"; do record "$r"; done >"$B/PCB/DIR0.LST"
fd "records naming the board's own files" "" "" -- "$PCB" /a
also 'same "the listing after them" "$B0/PCB/LISTS/A" < <(repaired)'
fdboard
broken >"$L/A"
{ record "$K\\PCB\\LISTS\\A"; record "$K\\PCB\\LISTS\\A" | head -c 95; printf '\005'; } >"$B/PCB/DIR1.LST"
fd "a sort byte of 5" "" "" -- "$PCB" /c1
fdboard
broken >"$L/A.DIR"; broken >"$L/A"
fddirlist "$K\\PCB\\LISTS\\A.DIR OLD" "$K\\PCB\\LISTS\\A"
fd "a name with a space inside" "" "" -- "$PCB" /a
KEZ_FREEDOS_TIMEOUT=$((${KEZ_FREEDOS_TIMEOUT:-30} * 2)) boot

# --- boot 10: FILES=8 ------------------------------------------------------------
# DOS's file table of 8, three of them its own devices': kez.exe holds the
# log, the conference-names file and a listing at once, and opens the
# directory list again for each read, so every conference's listings and
# upload listing are repaired, each record read again.
newboot
fdboard
for f in A B C UP; do broken >"$L/$f"; done
{ block "$K\PCB\DIR0.LST" "$K\PCB\LISTS\UP"; block "$K\PCB\DIR1.LST"; block "$K\PCB\DIR2.LST"; } >"$B/PCB/CNAMES"
{ record "$K\PCB\LISTS\A"; record "$K\PCB\LISTS\B"; } >"$B/PCB/DIR0.LST"
fddirlist "$K\PCB\LISTS\C"
fd "FILES=8: /a /u, a log kept" 0 "" -- "$PCB" /a /u '/eA:\O\KEZ8.LOG'
also 'for f in A B C UP; do same "FILES=8: listing $f" "$B0/PCB/LISTS/$f" < <(repaired); done'
gzip -dcf "$FLOPPY" >"$R/orig.img"
mtype -i "$R/orig.img" ::/CONFIG.SYS | sed 's/^FILES=.*/FILES=8\r/' >"$R/CONFIG.SYS"
grep -q '^FILES=8' "$R/CONFIG.SYS" || { echo "tests/freedos.sh: no FILES line in the floppy's CONFIG.SYS"; exit 1; }
attrib="mcopy -o -i \"\$R/a.img\" \"\$R/CONFIG.SYS\" ::/CONFIG.SYS"
boot

# --- what each run left ---------------------------------------------------------

crlf() { sed 's/$/\r/' "$1"; }
tree() { (cd "$1" && find . -type f ! -name out ! -name err ! -name code -printf '%p %s %TY\n' | sed 's/ 2001$/ kept/; s/ [0-9]*$/ written/' | sort); }
# rec NAME KEY VALUE: fault.com's record of the run holds "KEY VALUE".
rec() {
  cases=$((cases + 1))
  local got; got=$(tr -d '\r' <"$R/o/$r.REC" 2>/dev/null | sed -n "s/^$2 *//p")
  [ "$got" = "$3" ] || fail "$name: $1: fault.com saw '$2 $got', wanted '$2 $3'"
}
# closing NAME CODE LINE: the transcript ends with LINE and the closing line.
closing() {
  cases=$((cases + 1))
  [ "$(tail -n 2 "$out" | tr -d '\r')" = "$3"$'\n'"Exiting w/ ErrorLevel $2." ] ||
    fail "$name: $1: the transcript ends $(tail -n 2 "$out" | od -c | head -n 3)"
}
# onlybars NAME LISTING...: each listing differs from its bytes before only
# where the Linux kez put a bar.
onlybars() {
  cases=$((cases + 1))
  local f
  for f in "${@:2}"; do
    local before=$R/b/${rcase[r]}/PCB/LISTS/$f lx=$R/lx/$r/${rcase[r]}/PCB/LISTS/$f got=$B0/PCB/LISTS/$f
    comm -23 <(cmp -l "$before" "$got" | awk '{print $1, $3}' | sort) <(cmp -l "$before" "$lx" | awk '{print $1, $3}' | sort) |
      grep -q . && fail "$name: $1: $f changed beyond its bars"
  done
}
# waited NAME BEFORE AFTER LOW HIGH: the BIOS ticks in two files lie LOW to HIGH seconds apart.
waited() {
  cases=$((cases + 1))
  local t0 t1; t0=$(tr -d '\r' <"$2") t1=$(tr -d '\r' <"$3")
  awk -v a="$t0" -v z="$t1" -v lo="$4" -v hi="$5" 'BEGIN { s = (z - a) / 18.2; exit !(s >= lo && s <= hi) }' ||
    fail "$name: $1: $(awk -v a="$t0" -v z="$t1" 'BEGIN { printf "%.2f", (z - a) / 18.2 }') s, wanted $4 to $5"
}

for r in $(seq 1 "$runs"); do
  R=${rdir[r]} name=${rname[r]}
  B0=$R/out/${rcase[r]}
  out=$R/o/$r.TXT
  cases=$((cases + 1))
  if [ ! -f "$R/o/$r.ERR" ]; then fail "$name: no ErrorLevel"; continue; fi
  code=$(tr -d '\r\n ' <"$R/o/$r.ERR")
  want=${rcode[r]:-$(cat "$R/lx/$r/code")}
  [ "$code" = "$want" ] || fail "$name: ErrorLevel $code, wanted $want"
  if [ -n "${rwant[r]}" ]; then
    cmp -s <(crlf "$R/want.$r") "$out" || { fail "$name: the transcript differs (wanted, then got)"; crlf "$R/want.$r" | tail -n 3; tail -n 3 "$out"; }
  fi
  if [ -n "${rdiff[r]}" ]; then
    lx=$R/lx/$r
    [ "$(cat "$lx/code")" = "$code" ] || fail "$name: the Linux kez exits $(cat "$lx/code"), kez.exe $code"
    cmp -s <(crlf "$lx/out") "$out" || { fail "$name: the transcripts differ beyond their line ends"; diff <(crlf "$lx/out") "$out" | head -n 6; }
    diff -r -q "$lx/${rcase[r]}" "$B0" >/dev/null || fail "$name: the files differ: $(diff -r -q "$lx/${rcase[r]}" "$B0" | head -n 3)"
    cmp -s <(tree "$lx/${rcase[r]}") <(tree "$B0") || fail "$name: not the same files written: $(diff <(tree "$lx/${rcase[r]}") <(tree "$B0") | head -n 4)"
  fi
  [ -z "${rcheck[r]}" ] || eval "${rcheck[r]}"
  if [ -n "${rerr[r]+set}" ]; then
    cases=$((cases + 1))
    got=$(tr -d '\r' <"$R/serial.log" | awk -v m="==$r==" -v n="==$((r + 1))==" '$0 == m { on = 1; next } $0 == n { exit } on')
    [ "$got" = "${rerr[r]}" ] || fail "$name: handle 2 held '$got', wanted '${rerr[r]}'"
  fi
done
echo "FreeDOS ran $runs runs of kez.exe in $boots boots"
[ -z "${KEEP:-}" ] || { trap - EXIT; echo "kept $T"; }
summary
