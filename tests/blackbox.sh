#!/usr/bin/env bash
# kez as a user runs it: each case makes a board in a directory of its own,
# runs the program with the C: drive mapped there, and checks the exact bytes
# of standard output, the exit code, and the listings' bytes and times after.
#
#   tests/blackbox.sh path/to/kez
source "$(dirname "$0")/lib.sh" "$1"

# --- the command line and the main configuration file -------------------

newboard
kez
expect "no arguments: usage, code 0, no closing line" 0 < <(printf '%s%s' "$banner" "$usage")

kez '/pD:\PCB0\PCBOARD.DAT'
expect "the usage example where D: is not mapped" 1 < <(cantopen 'd:\pcb0\pcboard.dat')
mkdir -p "$B/d"
(cd "$B" && KEZ_DRIVE_D=$(drive "$B/d") timeout 20 setsid -w $EMU "$KEZ" '/pD:\PCB0\PCBOARD.DAT' >"$B/out" 2>"$B/err"; echo $? >"$B/code")
expect "the usage example where D: has no such file" 1 < <(cantopen 'd:\pcb0\pcboard.dat')

kez /c1
expect "no /p, no PCBDAT, no PCBOARD.DAT here: an empty path, code 1" 1 < <(cantopen '')
kez /c1 pcboard.dat
expect "no /p, and an argument passed over: refused" 7 < <(refused 'pcboard.dat')
kez /c1 '\pC:\PCB\PCBOARD.DAT'
expect "no /p, and a /p mistyped with a backslash: refused" 7 < <(refused '\pC:\PCB\PCBOARD.DAT')
# Without /p, the file PCBDAT names, else PCBOARD.DAT where kez runs, as
# the board finds it; a PCBDAT whose file is missing is told as a /p would be.
newboard
dirlist 'C:\PCB\LISTS\A'; broken >"$B/c/PCB/LISTS/A"
AS='env PCBDAT=C:\PCB\PCBOARD.DAT' kez /c1
expect "no /p: the file PCBDAT names" 0 < <(good '#  1  c:\pcb\lists\a')
AS='env PCBDAT=C:\PCB\NOTHERE.DAT' kez /c1
expect "no /p: PCBDAT names a file that is not there" 1 < <(cantopen 'c:\pcb\nothere.dat')
broken >"$B/c/PCB/LISTS/A"
RUNIN=$B/c/PCB kez /c1
expect "no /p, no PCBDAT: PCBOARD.DAT where kez runs" 0 < <(good '#  1  c:\pcb\lists\a')
same "no /p, no PCBDAT: the listing repaired" "$B/c/PCB/LISTS/A" < <(repaired)
RUNIN=$B/c/PCB AS='env PCBDAT=' kez /c1 /n
expect "an empty PCBDAT is none" 0 < <(good '#  1  c:\pcb\lists\a  (0 lines would get a bar)')
long=$(printf 'X%.0s' {1..200})
kez "/pC:\\$long"
expect "a /p path past 127 characters" 1 < <(cantopen "c:\\$(printf 'x%.0s' {1..124})")
kez '/pC:\PCB'
expect "/p names a directory" 1 < <(cantopen 'c:\pcb')

newboard
lines 30 >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
expect "a main configuration file of 30 lines" 2 < <(early 'c:\pcb\pcboard.dat')
{ lines 20; printf '\x1a'; lines 20 'C:\PCB\CNAMES'; } >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
expect "a Ctrl-Z before line 31" 2 < <(early 'c:\pcb\pcboard.dat')
{ lines 30; printf 'C:\\PCB\\CNAMES'; } >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
expect "line 31 without a line end is taken whole" 0 < <(good)
lines 30 '' >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
expect "an empty line 31: an empty path, code 1" 1 < <(cantopen '')
{ lines 3; printf '%0200d\r\n' 0; lines 26 'C:\PCB\CNAMES' 'C:\WRONG'; } >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
expect "a 200-character line counts once" 0 < <(good)
{ lines 30 'C:\PCB\CNAMES   '; } >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
expect "line 31's trailing spaces are none of its path" 0 < <(good)
if posix && [ -r /proc/self/mem ]; then
  kez /p/proc/self/mem
  expect "a main configuration file whose reads fail" 2 < <(early '/proc/self/mem')
fi
if posix; then
  mkfifo "$B/c/FIFO"
  devices=('C:\FIFO' /dev/zero /dev/tty)
else
  devices=(NUL 'C:\PCB\CON.DAT' COM1)
fi
for p in "${devices[@]}"; do
  kez "/p$p"
  expect "a main configuration file at '$p' is no regular file" 1 < <(cantopen "$(printf '%s' "$p" | tr A-Z a-z)")
done

# --- the board's line reader, and the widths of its fields --------------------
# PCBOARD.DAT and the text CNAMES counted as the board counts their lines,
# each line cut to the field the board keeps it in (readercases, in
# lib.sh): the listing the board's reading leads to is the one repaired,
# never the one another reading would, and a cut is said.
for rc in "${readercases[@]}"; do
  IFS='|' read -r name file kind what want <<<"$rc"
  newboard
  rm -r "$B/c/PCB"
  readerboard "$B/c" 'C:\' "$rc"
  old $(find "$B/c" -type f)
  PD=$(whereat "$B/c" PCB/PCBOARD.DAT) CN=$(whereat "$B/c" PCB/CNAMES)
  # shellcheck disable=SC2046
  kez "$PCB" $(readerargs "$rc")
  base='C:\PCB\ABCDEFGH\IJKLMNOP\'
  case $file.$kind.$want in
    pcbdat.line.eof) experr "kez: c:\\pcb\\pcboard.dat$PD holds 10 lines before the Ctrl-Z at byte 101 that ends it as the board reads it: take the Ctrl-Z out." ;;
    cnames.line.eof) experr "kez: c:\\pcb\\cnames$CN holds 10 lines before the Ctrl-Z at byte 101 that ends it as the board reads it: take the Ctrl-Z out." ;;
    pcbdat.ends.eof) experr "kez: c:\\pcb\\pcboard.dat$PD holds 1 line, and its line 31 names the conference-names file." \
      "kez: /p must name the board's main configuration file, PCBOARD.DAT." ;;
    cnames.ends.eof) experr "kez: c:\\pcb\\cnames$CN holds 1 line, fewer than conference 0's 31: line 31 of PCBOARD.DAT may name some other file." ;;
    pcbdat.width.*) [ "$what" = 31 ] || experr "kez: line 31 of c:\\pcb\\pcboard.dat$PD is $what characters; the board reads its first 31: ${base}CNAMES" ;;
    cnames.width.*) [ "$what" = 32 ] || experr "kez: line 31 of c:\\pcb\\cnames$CN, a directory list, is $what characters; the board reads its first 32: ${base}DIRLIST" ;;
    cnames.upload.*) [ "$what" = 28 ] || experr "kez: line 15 of c:\\pcb\\cnames$CN, a public upload listing, is $what characters; the board reads its first 28: ${base}UPL" ;;
  esac
  case $want in
    A) expect "$file, $name" 0 < <(good '#  1  c:\pcb\lists\a') ;;
    X) expect "$file, $name" 0 < <(good '#  1  c:\pcb\lists\x') ;;
    AU) expect "$file, $name" 0 < <(good '#  1  c:\pcb\lists\a' '#  2  c:\pcb\abcdefgh\ijklmnop\upl') ;;
    eof) expect "$file, $name" 2 < <(early "$(if [ "$file" = pcbdat ]; then echo 'c:\pcb\pcboard.dat'; else echo 'c:\pcb\cnames'; fi)") ;;
  esac
  for f in A X; do
    if [ "$want" = "$f" ] || [ "$want.$f" = AU.A ]; then
      same "$file, $name: listing $f repaired" "$B/c/PCB/LISTS/$f" < <(repaired)
    else
      kept "$file, $name: listing $f not written" "$B/c/PCB/LISTS/$f"
    fi
  done
  kept "$file, $name: no other file written" "$B/c/PCB/ABCDEFGH/IJKLMNOP/UPLX" "$B"/c/PCB/*.* "$B/c/PCB/CNAMES"
done

# --- the conference-names file and the directory list ---------------------

newboard
rm "$B/c/PCB/CNAMES"
kez "$PCB"
expect "no conference-names file" 1 < <(cantopen 'c:\pcb\cnames')
newboard
kez "$PCB" /c3
expect "a conference past the end of the file" 2 < <(early 'c:\pcb\cnames')
kez "$PCB" /c-1
expect "a negative conference" 2 < <(early 'c:\pcb\cnames')
kez "$PCB" /c2
expect "conference 2" 0 < <(good)
rm "$B/c/PCB/DIR2.LST"
kez "$PCB" /C2
expect "no directory list" 1 < <(cantopen 'c:\pcb\dir2.lst')
# A line longer than a path counts once, wherever it stands; a line 31 that
# long is refused, never cut or taken from the next line.
newboard
dirlist 'C:\PCB\LISTS\A'; broken >"$B/c/PCB/LISTS/A"
{ block 'C:\PCB\DIR0.LST' "$(printf 'U%.0s' {1..200})"; block 'C:\PCB\DIR1.LST'; block 'C:\PCB\DIR2.LST'; } >"$B/c/PCB/CNAMES"
kez "$PCB" /c1
expect "a 200-character line 15 counts once" 0 < <(good '#  1  c:\pcb\lists\a')
kez "$PCB" /a
expect "/a: a 200-character line 15 counts once" 0 < <(good 'Conference 0  c:\pcb\dir0.lst' 'Conference 1  c:\pcb\dir1.lst' \
  '#  1  c:\pcb\lists\a' 'Conference 2  c:\pcb\dir2.lst')

if posix && [ -r /proc/self/mem ]; then
  newboard
  lines 30 '/proc/self/mem' >"$B/c/PCB/PCBOARD.DAT"
  kez "$PCB"
  expect "a conference-names file whose reads fail" 2 < <(early '/proc/self/mem')
fi

newboard
# Conferences up to 65536, each naming LAST.LST, in a file made here.
perl -e 'for $n (1 .. 65536 * 33 + 30) { print $n % 33 == 31 ? "C:\\PCB\\LAST.LST\r\n" : "x\r\n" }' >"$B/c/PCB/CNAMES"
record 'C:\PCB\LISTS\A' >"$B/c/PCB/LAST.LST"
printf '%s\r\n' "$(sp 40)" >"$B/c/PCB/LISTS/A"
kez "$PCB" /c65535
expect "conference 65535" 0 < <(good '#  1  c:\pcb\lists\a')
kez "$PCB" /c65536
expect "conference 65536 is refused" 2 < <(early 'c:\pcb\cnames')
kez "$PCB" /c4294967327
expect "a number that would wrap to conference 31" 2 < <(early 'c:\pcb\cnames')
# /a over 65,537 blocks: the last conference served is repaired, and the one
# past it is reported, not passed over in silence.
perl -e 'for $c (0 .. 65536) { print "x\r\n" x 30, $c == 65535 ? "C:\\PCB\\LAST.LST\r\n" : "\r\n", "x\r\nx\r\n" }' \
  >"$B/c/PCB/CNAMES"
{ fileline; printf '%s\r\n' "$(sp 40)"; } >"$B/c/PCB/LISTS/A"
kez "$PCB" /a
expect "/a past conference 65535" 2 < <(early 'c:\pcb\cnames' 'Conference 65535  c:\pcb\last.lst' \
  '#  1  c:\pcb\lists\a' '(c:\pcb\cnames) Unexpected EOF or Out-Of-Sync!')
same "/a past conference 65535 repairs conference 65535" "$B/c/PCB/LISTS/A" < <(fileline; printf '%s%s\r\n' "$(bar)" "$(sp 8)")
head -c -98 "$B/c/PCB/CNAMES" >"$B/cnames" && mv "$B/cnames" "$B/c/PCB/CNAMES"  # one block fewer: 65,536
kez "$PCB" /a
expect "/a over exactly 65,536 conferences" 0 < <(good 'Conference 65535  c:\pcb\last.lst' '#  1  c:\pcb\lists\a')

# --- listing repair -------------------------------------------------------

newboard
L=$B/c/PCB/LISTS
{ fline FILE1.ZIP; printf '\r%s more\r' "$(sp 40)"; sp 32; printf '\r%s\r' "$(sp 32)"; } >"$L/CR.DIR"
{ fline FILE2.ZIP; printf '\r\n%s| done\r\n' "$(sp 31)"; printf '%s| x\r\n' "$(sp 32)"; sp 33; } >"$L/CRLF.DIR"
cp "$here/data/notes-sample.dir" "$L/SAMPLE.DIR"
printf 'no continuation lines here\r\n' >"$L/PLAIN.DIR"
: >"$L/EMPTY.DIR"
old "$L"/*
dirlist 'C:\PCB\LISTS\CR.DIR' 'c:\pcb\lists\crlf.dir' 'C:\PCB\LISTS\Sample.Dir' 'C:\PCB\LISTS\PLAIN.DIR' 'C:\PCB\LISTS\EMPTY.DIR'
progress=('#  1  c:\pcb\lists\cr.dir' '#  2  c:\pcb\lists\crlf.dir' '#  3  c:\pcb\lists\sample.dir'
  '#  4  c:\pcb\lists\plain.dir' '#  5  c:\pcb\lists\empty.dir')
kez "$PCB" /c1
expect "five listings" 0 < <(good "${progress[@]}")
same "CR lines" "$L/CR.DIR" < <(fline FILE1.ZIP; printf '\r%s%s more\r%s\r%s\r' "$(bar)" "$(sp 8)" "$(bar)" "$(bar)")
same "CR LF lines" "$L/CRLF.DIR" < <(fline FILE2.ZIP; printf '\r\n%s done\r\n%s| x\r\n%s ' "$(bar)" "$(sp 32)" "$(bar)")
same "a listing already repaired" "$L/SAMPLE.DIR" <"$here/data/notes-sample.dir"
kept "listings that need no bar are not written" "$L/SAMPLE.DIR" "$L/PLAIN.DIR" "$L/EMPTY.DIR"
written "repaired listings have the time of their repair" "$L/CR.DIR" "$L/CRLF.DIR"
cp "$L/CR.DIR" "$B/cr.first"; cp "$L/CRLF.DIR" "$B/crlf.first"
old "$L"/*
kez "$PCB" /c1
expect "a second run" 0 < <(good "${progress[@]}")
same "a second run leaves CR lines" "$L/CR.DIR" <"$B/cr.first"
same "a second run leaves CR LF lines" "$L/CRLF.DIR" <"$B/crlf.first"
kept "a second run writes nothing" "$L"/*

newboard
L=$B/c/PCB/LISTS
for f in A B C; do broken >"$L/$f"; done
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\Gone.DIR   ' 'C:\PCB\LISTS\C'
kez "$PCB" /c1
expect "a missing listing: the cause trimmed, its case kept" 1 < <(cantopen 'C:\PCB\LISTS\Gone.DIR' '#  1  c:\pcb\lists\a')
same "the listing before it is repaired" "$L/A" < <(repaired)
same "the listing after it is untouched" "$L/C" < <(broken)
mkdir "$L/SUB"
if posix; then
  mkfifo "$L/FIFO"
  devices=('C:\PCB\LISTS\FIFO' /dev/null)
else
  devices=(NUL 'C:\PCB\LISTS\AUX.DIR')
fi
for p in "${devices[@]}" 'C:\PCB\LISTS\SUB' 'C:\PCB\LISTS\A\B' '' 'Q:\A'; do
  dirlist "$p" 'C:\PCB\LISTS\C'
  kez "$PCB" /c1
  expect "a listing named '$p' is no regular file" 1 < <(cantopen "$p")
done
same "nothing after it is opened" "$L/C" < <(broken)

# A board on tmpfs, where a store into a mapping leaves the file's time
# alone: a backup that goes by the time must still see the repair.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/kez-blackbox-XXXXXX)
  T=$shm newboard
  broken >"$B/c/PCB/LISTS/A"
  dirlist 'C:\PCB\LISTS\A'
  old "$B/c/PCB/LISTS/A"
  kez "$PCB" /c1
  expect "a board on tmpfs" 0 < <(good '#  1  c:\pcb\lists\a')
  same "the listing on tmpfs" "$B/c/PCB/LISTS/A" < <(repaired)
  written "the listing on tmpfs has the time of its repair" "$B/c/PCB/LISTS/A"
  rm -rf "$shm"
else
  echo "skipped: a board on tmpfs (no /dev/shm)"
fi

# A listing kez may not write: as root, the run is made as nobody.
newboard
L=$B/c/PCB/LISTS
for f in A B C; do broken >"$L/$f"; done
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\B' 'C:\PCB\LISTS\C'
AS=
if ! posix; then
  echo "skipped under the emulator: a listing kez may not write"; AS=skip
elif [ "$(id -u)" != 0 ]; then
  chmod a-w "$L/B"
elif command -v setpriv >/dev/null; then
  # nobody may not reach the build tree (a clone in a private home), so it
  # runs a copy from the test's directory.
  chmod 755 "$T" "$B"; chmod 666 "$L/A" "$L/C"; chmod 644 "$L/B"
  cp "$KEZ" "$T/kez-as-nobody"; chmod 755 "$T/kez-as-nobody"
  AS="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
  echo "skipped: running as root without setpriv(1)"; AS=skip
fi
if [ "$AS" != skip ]; then
  real=$KEZ; [ -z "$AS" ] || KEZ=$T/kez-as-nobody
  kez "$PCB" /c1
  KEZ=$real
  expect "a listing kez may not write" 1 < <(cantopen 'C:\PCB\LISTS\B' '#  1  c:\pcb\lists\a')
  same "the listing before it keeps its bar" "$L/A" < <(repaired)
  same "the listing it may not write is untouched" "$L/B" < <(broken)
  same "the listing after it is untouched" "$L/C" < <(broken)
fi
AS=

# A listing nobody may write (read-only, as DOS has it) is left alone by
# every user, root too.
newboard
L=$B/c/PCB/LISTS
for f in A B C; do broken >"$L/$f"; done
chmod 444 "$L/B"
old "$L/B"
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\B' 'C:\PCB\LISTS\C'
kez "$PCB" /c1
expect "a read-only listing, run as $(id -un)" 1 < <(cantopen 'C:\PCB\LISTS\B' '#  1  c:\pcb\lists\a')
same "the read-only listing is untouched" "$L/B" < <(broken)
kept "the read-only listing is not written" "$L/B"
same "the listing after it is untouched" "$L/C" < <(broken)

# --- every conference (/a), and a look first (/n) ---------------------------

# conferences BLOCK...: CNAMES of these blocks, each its 33 lines with the
# text given as line 31 ("-" for an empty line 31).
conferences() {
  local c; for c in "$@"; do [ "$c" = - ] && c=; block "$c"; done >"$B/c/PCB/CNAMES"
}
newboard
L=$B/c/PCB/LISTS
for f in A B C D; do broken >"$L/$f"; done
conferences 'C:\PCB\DIR0.LST' - 'C:\PCB\GONE.LST' 'C:\PCB\DIR3.LST' 'C:\PCB\DIR4.LST'
record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR0.LST"
{ record 'C:\PCB\LISTS\B'; record 'C:\PCB\LISTS\MISSING'; record 'C:\PCB\LISTS\C'; } >"$B/c/PCB/DIR3.LST"
record 'C:\PCB\LISTS\D' >"$B/c/PCB/DIR4.LST"
old "$L"/*
allprogress=('Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a'
  'Conference 2  c:\pcb\gone.lst' '(c:\pcb\gone.lst) Error Opening File!'
  'Conference 3  c:\pcb\dir3.lst' '#  1  c:\pcb\lists\b' '(C:\PCB\LISTS\MISSING) Error Opening File!'
  '#  3  c:\pcb\lists\c' 'Conference 4  c:\pcb\dir4.lst' '#  1  c:\pcb\lists\d')
kez "$PCB" /A /c3
expect "/a: every conference, failures in their place, an empty line 31 passed over" 1 \
  < <(cantopen 'c:\pcb\gone.lst' "${allprogress[@]}")
for f in A B C D; do same "/a repairs listing $f" "$L/$f" < <(repaired); done
written "/a: the listing after a failure in its conference is repaired" "$L/C"

for f in A B C D; do broken >"$L/$f"; done
lines 20 >>"$B/c/PCB/CNAMES"
kez "$PCB" /a
expect "/a: a conference-names file that ends inside a block, before its line 31" 2 \
  < <(early 'c:\pcb\cnames' "${allprogress[@]}" '(c:\pcb\cnames) Unexpected EOF or Out-Of-Sync!')
same "/a: the listing of the last conference" "$L/D" < <(repaired)

conferences 'C:\PCB\DIR0.LST' - 'C:\PCB\DIR4.LST'
head -c -8 "$B/c/PCB/CNAMES" >"$B/cnames" && mv "$B/cnames" "$B/c/PCB/CNAMES"  # no lines 32 and 33
broken >"$L/A"; broken >"$L/D"
kez "$PCB" /a
expect "/a: a conference-names file that ends after a block's line 31" 0 < <(good 'Conference 0  c:\pcb\dir0.lst' \
  '#  1  c:\pcb\lists\a' 'Conference 2  c:\pcb\dir4.lst' '#  1  c:\pcb\lists\d')
same "/a: the listing of the cut block" "$L/D" < <(repaired)
: >"$B/c/PCB/CNAMES"
kez "$PCB" /a
expect "/a: an empty conference-names file has no conference 0" 2 < <(early 'c:\pcb\cnames' '(c:\pcb\cnames) Unexpected EOF or Out-Of-Sync!')

# /n: the same chain and scan, nothing opened for writing, nothing written.
newboard
L=$B/c/PCB/LISTS
{ fileline; sp 32; printf '\r\n'; sp 40; printf '\r\n'; printf 'FILE.ZIP\r\n'; } >"$L/A"
printf '%s| x\r\n' "$(sp 31)" >"$L/B"
{ broken; sp 1; } >"$L/RO"
posix && chmod a-w "$L/RO"
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\B' 'C:\PCB\LISTS\RO'
cp -a "$L" "$B/before"
old "$L"/* "$B"/c/PCB/*.*
look=('#  1  c:\pcb\lists\a  (2 lines would get a bar)' '#  2  c:\pcb\lists\b  (0 lines would get a bar)'
  '#  3  c:\pcb\lists\ro  (1 line would get a bar)')
# The look tells what the repair will meet: a listing it counts bars in,
# which the repair may not write, named with the mend; the code as ever.
rotold() {
  posix || return 0
  experr "kez: C:\\PCB\\LISTS\\RO is $B/c/PCB/LISTS/RO here: read-only (mode $(printf '%04o' "0$(stat -c %a "$L/RO")")): nobody may write it, so it is not repaired." \
    'kez: make it writable (chmod u+w) to have it repaired; /n looks at it as it is.'
}
rotold
kez "$PCB" /c1 /N
expect "/n: what a repair would do, a read-only listing too" 5 < <(failed 5 '3 lines in 2 listings' 'Bars Missing' "${look[@]}")
for f in A B RO; do same "/n leaves listing $f" "$L/$f" <"$B/before/$f"; done
kept "/n writes nothing" "$L"/* "$B"/c/PCB/*.*
dirlist 'C:\PCB\LISTS\B'
kez "$PCB" /c1 /n
expect "/n where nothing needs a bar" 0 < <(good '#  1  c:\pcb\lists\b  (0 lines would get a bar)')
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\GONE'
kez "$PCB" /c1 /n
expect "/n: a failure outranks the finding" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a  (2 lines would get a bar)')
conferences 'C:\PCB\DIR0.LST' 'C:\PCB\DIR1.LST'
record 'C:\PCB\LISTS\RO' >"$B/c/PCB/DIR0.LST"
dirlist 'C:\PCB\LISTS\A'
rotold
kez "$PCB" /n /a
expect "/n with /a" 5 < <(failed 5 '3 lines in 2 listings' 'Bars Missing' 'Conference 0  c:\pcb\dir0.lst' \
  '#  1  c:\pcb\lists\ro  (1 line would get a bar)' 'Conference 1  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\a  (2 lines would get a bar)')
kept "/n with /a writes nothing" "$L"/*
posix && chmod u+w "$L/RO"
# Headings: a line of 32 spaces first in a listing or after a text line
# continues no file and keeps its space; a chain of continuation lines after
# a file's line gets its bars, a line of spaces among them too. /l shows each
# line that gets a bar, its control bytes as dots, cut to 79 columns, and a
# bar that an earlier repair wrote under a rule line, where no file is,
# which stays.
heading() {  # the listing H, with its bars (1) or without (0)
  local b; if [ "$1" = 1 ]; then b=$(bar); else b=$(sp 32); fi
  printf '%sThe Tool Shop\r\n\r\n%sGraph-Clip Art\r\n%s\r\n' "$(sp 32)" "$(sp 32)" "$(fline GAME.ZIP 12345 01-02-93 'A door game')"
  printf '%sSector map\r\n%s%s\r\n%s\e[1;31mRed\e[0m text\r\n \t \r\n%s(empty)\r\n' "$b" "$b" "$(sp 8)" "$b" "$(sp 32)"
  printf '%s\r\n%s%s\r\n' "$(fline UTIL.ZIP 1 01-02-93 x)" "$b" "$(printf 'x%.0s' $(seq 100))"
  printf '%s\r\n%s a bar of old\r\n' "$(printf '=%.0s' $(seq 79))" "$(bar)"
}
shown=('  line 5: |Sector map' "  line 6: |$(sp 8)" '  line 7: |.[1;31mRed.[0m text'
  "  line 11: |$(printf 'x%.0s' $(seq 67))")
stray='  line 13 (no file above): | a bar of old'
dirlist 'C:\PCB\LISTS\H'
heading 0 >"$L/H"
old "$L/H"
kez "$PCB" /c1 /n
expect "/n over headings" 5 < <(failed 5 '4 lines in 1 listing' 'Bars Missing' '#  1  c:\pcb\lists\h  (4 lines would get a bar)')
kez "$PCB" /c1 /n /l
expect "/n /l: each line that would get a bar" 5 < <(failed 5 '4 lines in 1 listing' 'Bars Missing' \
  '#  1  c:\pcb\lists\h  (4 lines would get a bar)' "${shown[@]}" "$stray")
kept "/n /l writes nothing" "$L/H"
kez "$PCB" /c1 /l
expect "/l: each line that gets a bar" 0 < <(good '#  1  c:\pcb\lists\h' "${shown[@]}" "$stray")
same "headings keep their spaces, continuation lines get their bars" "$L/H" < <(heading 1)
kez "$PCB" /c1 /l /n
expect "/l over a repaired listing shows the bar where no file is" 0 < <(good \
  '#  1  c:\pcb\lists\h  (0 lines would get a bar)' "$stray")
dirlist 'C:\PCB\LISTS\H' 'C:\PCB\LISTS\H'
heading 0 >"$L/H"
kez "$PCB" /c1 /l /n
expect "/n /l: a listing counted above shows no lines" 5 < <(failed 5 '4 lines in 1 listing' 'Bars Missing' \
  '#  1  c:\pcb\lists\h  (4 lines would get a bar)' "${shown[@]}" "$stray" '#  2  c:\pcb\lists\h  (counted above)')
# A listing counts once, whatever names it: twice in one list, in another
# case, through a second link, or through a list that two conferences share.
dirlist 'C:\PCB\LISTS\A' 'c:\pcb\lists\a' 'C:\PCB\LISTS\B' 'C:\PCB\LISTS\LINK'
if posix; then ln "$L/A" "$L/LINK"; else cp "$L/B" "$L/LINK"; fi
linked='  (counted above)'
posix || linked='  (0 lines would get a bar)'  # a copy under wine: a file of its own
kez "$PCB" /c1 /n
expect "/n: a listing named twice counts once" 5 < <(failed 5 '2 lines in 1 listing' 'Bars Missing' \
  '#  1  c:\pcb\lists\a  (2 lines would get a bar)' '#  2  c:\pcb\lists\a  (counted above)' \
  '#  3  c:\pcb\lists\b  (0 lines would get a bar)' "#  4  c:\\pcb\\lists\\link$linked")
conferences 'C:\PCB\DIR1.LST' 'C:\PCB\DIR0.LST' 'C:\PCB\DIR1.LST'
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\RO'
kez "$PCB" /a /n
expect "/a /n: a list two conferences share counts once" 5 < <(failed 5 '3 lines in 2 listings' 'Bars Missing' \
  'Conference 0  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\a  (2 lines would get a bar)' \
  '#  2  c:\pcb\lists\ro  (1 line would get a bar)' 'Conference 1  c:\pcb\dir0.lst' \
  '#  1  c:\pcb\lists\ro  (counted above)' 'Conference 2  c:\pcb\dir1.lst' \
  '#  1  c:\pcb\lists\a  (counted above)' '#  2  c:\pcb\lists\ro  (counted above)')
kez "$PCB" /a
expect "/a: a list two conferences share is repaired, then found repaired" 0 < <(good \
  'Conference 0  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\ro' 'Conference 1  c:\pcb\dir0.lst' \
  '#  1  c:\pcb\lists\ro' 'Conference 2  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\ro')

# --- a listing the board reads otherwise than an editor shows it ---------
# LF line ends, lines after a ^Z, a line of 120 bytes or more above a line of
# 32 spaces: every bar the board would see goes in all the same, the listing
# is named with what the board makes of it and its mend, and the run ends
# with 3 (with /n and bars missing, 13), but a failure outranks it.
newboard
L=$B/c/PCB/LISTS
{ fline LF.ZIP; printf '\n'; sp 32; printf 'lost\n'; } >"$L/LF"
broken >"$L/B"
{ fileline; bar; printf ' one\r\n\x1a'; fline MORE.ZIP; printf '\r\n'; sp 32; printf 'after\r\n'; } >"$L/Z"
{ fline LONG.ZIP 1 01-02-93 "$(printf 'd%.0s' $(seq 90))"; printf '\r\n'; sp 32; printf 'detached\r\n'; broken; } >"$L/LONG"
{ fileline; sp 32; printf 'ab\ncd\r\n'; } >"$L/MIX"
cp -a "$L" "$B/before"
dirlist 'C:\PCB\LISTS\LF' 'C:\PCB\LISTS\B'
misread() {  # misread NAME: the explanation of listing NAME
  local w; w=$(whereat "$B/c" "PCB/LISTS/$1" spelled)
  case $1 in
    LF) printf 'kez: C:\\PCB\\LISTS\\LF%s: its lines end with LF alone, which PCBoard reads as one line; save it with CR LF line ends, then run kez again.\n' "$w" ;;
    MIX) printf 'kez: C:\\PCB\\LISTS\\MIX%s: some of its lines end with LF alone, which PCBoard reads as part of the line; save it with CR LF line ends, then run kez again.\n' "$w" ;;
    Z) printf "kez: C:\\\\PCB\\\\LISTS\\\\Z%s: lines stand after a ^Z, where PCBoard's listing ends and it shows none; remove the ^Z, then run kez again.\n" "$w" ;;
    LONG) printf 'kez: C:\\PCB\\LISTS\\LONG%s: a line of 120 bytes or more stands above a line of 32 spaces, which PCBoard then shows detached; cut it to 119, then run kez again.\n' "$w" ;;
  esac
}
kez "$PCB" /c1
experr "$(misread LF)"
expect "an LF listing: told, no bar in it, the other repaired" 3 < <(failed 3 'c:\pcb\lists\lf' 'Listing Misread by PCBoard' \
  '#  1  c:\pcb\lists\lf' '#  2  c:\pcb\lists\b')
same "an LF listing keeps its bytes" "$L/LF" <"$B/before/LF"
same "the listing beside it is repaired" "$L/B" < <(repaired)
broken >"$L/B"
kez "$PCB" /c1 /n
experr "$(misread LF)"
expect "/n: a misread listing and a bar missing, 13" 13 < <(printf '%s' "$banner"
  printf '%s\n' '#  1  c:\pcb\lists\lf  (0 lines would get a bar)' '#  2  c:\pcb\lists\b  (1 line would get a bar)'
  printf '\n(c:\\pcb\\lists\\lf) Listing Misread by PCBoard!\n(1 line in 1 listing) Bars Missing!\nExiting w/ ErrorLevel 13.\n')
dirlist 'C:\PCB\LISTS\Z' 'C:\PCB\LISTS\LONG' 'C:\PCB\LISTS\MIX'
kez "$PCB" /c1 /n /l
experr "$(misread Z)" "$(misread LONG)" "$(misread MIX)"
expect "/n /l: a ^Z, a long line, an LF inside a line, each line told" 13 < <(printf '%s' "$banner"
  printf '%s\n' '#  1  c:\pcb\lists\z  (0 lines would get a bar)' '  line 3 (after the ^Z): MORE.ZIP         1234  01-02-93  A file' \
    '  line 4 (after the ^Z):                                 after' \
    '#  2  c:\pcb\lists\long  (1 line would get a bar)' \
    '  line 2 (under a line of 120 bytes):                                 detached' \
    '  line 4: |' '#  3  c:\pcb\lists\mix  (1 line would get a bar)' '  line 2: |ab' "  line 2 (LF inside a line): $(bar)ab"
  printf '\n(c:\\pcb\\lists\\z) Listing Misread by PCBoard!\n(2 lines in 2 listings) Bars Missing!\nExiting w/ ErrorLevel 13.\n')
kez "$PCB" /c1 '/eC:\PCB\KEZ.ERR'
expect "the repair: every bar the board would see, code 3" 3 < <(failed 3 'c:\pcb\lists\z' 'Listing Misread by PCBoard' \
  '#  1  c:\pcb\lists\z' '#  2  c:\pcb\lists\long' '#  3  c:\pcb\lists\mix')
same "after the ^Z: no bar" "$L/Z" <"$B/before/Z"
same "under the long line: no bar, the next file's line gets its" "$L/LONG" < <(
  fline LONG.ZIP 1 01-02-93 "$(printf 'd%.0s' $(seq 90))"; printf '\r\n'; sp 32; printf 'detached\r\n'; repaired)
same "an LF inside a line: the bar before it" "$L/MIX" < <(fileline; bar; printf 'ab\ncd\r\n')
tr -d '\r' <"$B/c/PCB/KEZ.ERR" >"$B/log"  # CR LF ended on every host
cmp -s <(tail -n +2 "$B/log") <(misread Z; misread LONG; misread MIX; echo 'kez: wrote 2 bars in 2 listings.') ||
  fail "the log holds the explanations: $(cat "$B/log")"
cases=$((cases + 1))
dirlist 'C:\PCB\LISTS\LF' 'C:\PCB\LISTS\GONE'
kez "$PCB" /c1
expect "a failure outranks a misread listing" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\lf')

# --- a 15.x board: CNAMES.@@@, and the upload listings (/u) ---------------------
# The board PCBoard 15 reads: CNAMES.@@@, whose records name NEW0.LST to
# NEW2.LST (listings A, B and C), beside a stale text CNAMES, as a quick
# save in PCBSetup leaves it, whose every conference names OLD.LST and
# whose upload lines name STALE. kez never follows the text file there.

# case15 NAME CODE CAUSE ARGS... -- ENTRY... -- LINE...: a fresh 15.x board
# whose CNAMES.@@@ holds these entries (as binary writes them; BINHEADER
# and CUT, the bytes cut off its end, where set; NOTEXT: no text file at
# all; LINE31: line 31 of PCBOARD.DAT; DANGLING: CNAMES.@@@ a link to no
# file), kez run with ARGS, wanting exit code CODE, the cause CAUSE and these
# progress lines. Each listing a progress line names has its bar after a
# repair, every other is untouched.
case15() {
  local name="15.x: $1" code=$2 cause=$3 args=() entries=() lines=() f l; shift 3
  while [ "$1" != -- ]; do args+=("$1"); shift; done; shift
  while [ "$1" != -- ]; do entries+=("$1"); shift; done; shift
  lines=("$@")
  newboard
  L=$B/c/PCB/LISTS
  local c; for c in 0 1 2 3; do block 'C:\PCB\OLD.LST' 'C:\PCB\LISTS\STALE' 'C:\PCB\LISTS\STALE'; done >"$B/c/PCB/CNAMES"
  [ -z "${NOTEXT:-}" ] || rm "$B/c/PCB/CNAMES"
  record 'C:\PCB\LISTS\STALE' >"$B/c/PCB/OLD.LST"
  record 'C:\PCB\LISTS\A' >"$B/c/PCB/NEW0.LST"
  record 'C:\PCB\LISTS\B' >"$B/c/PCB/NEW1.LST"
  record 'C:\PCB\LISTS\C' >"$B/c/PCB/NEW2.LST"
  for f in A B C UP PRIV STALE; do broken >"$L/$f"; done
  binary "$B/c/PCB/CNAMES.@@@" "${entries[@]}"
  [ -z "${CUT:-}" ] || truncate -s "-$CUT" "$B/c/PCB/CNAMES.@@@"
  [ -z "${LINE31:-}" ] || lines 30 "$LINE31" >"$B/c/PCB/PCBOARD.DAT"
  [ -z "${DANGLING:-}" ] || { rm "$B/c/PCB/CNAMES.@@@"; ln -s GONE.@@@ "$B/c/PCB/CNAMES.@@@"; }
  old "$L"/*
  kez "$PCB" "${args[@]}"
  case $code in
    0) expect "$name" 0 < <(good "${lines[@]}") ;;
    1) expect "$name" 1 < <(cantopen "$cause" "${lines[@]}") ;;
    2) expect "$name" 2 < <(early "$cause" "${lines[@]}") ;;
    5) expect "$name" 5 < <(failed 5 "$cause" 'Bars Missing' "${lines[@]}") ;;
  esac
  for f in A B C UP PRIV STALE; do
    local barred=
    for l in "${lines[@]}"; do [[ $l == '#'* && $l != *'would get a bar)' && ${l,,} == *"\\lists\\${f,,}" ]] && barred=yes; done
    if [ -n "$barred" ]; then
      same "$name: listing $f is repaired" "$L/$f" < <(repaired)
    else
      same "$name: listing $f is untouched" "$L/$f" < <(broken)
      kept "$name: listing $f is not written" "$L/$f"
    fi
  done
}
at='c:\pcb\cnames.@@@'
sync="($at) Unexpected EOF or Out-Of-Sync!"
N0='C:\PCB\NEW0.LST' N1='C:\PCB\NEW1.LST' N2='C:\PCB\NEW2.LST'
UP='C:\PCB\LISTS\UP' PRIV='C:\PCB\LISTS\PRIV'
case15 "/c1 takes the record, not the stale text file" 0 '' /c1 -- "$N0" "$N1" -- '#  1  c:\pcb\lists\b'
case15 "/c0, the case of the record's names" 0 '' /c0 -- 'c:\pcb\New0.lst' -- '#  1  c:\pcb\lists\a'
NOTEXT=1 case15 "no text file beside it" 0 '' /c1 -- "$N0" "$N1" -- '#  1  c:\pcb\lists\b'
NOTEXT=1 case15 "/a with no text file beside it" 0 '' /a -- "$N0" "$N1" -- \
  'Conference 0  c:\pcb\new0.lst' '#  1  c:\pcb\lists\a' 'Conference 1  c:\pcb\new1.lst' '#  1  c:\pcb\lists\b'
case15 "/a: an unused slot and an empty DirNameLoc have no file area" 0 '' /a -- "$N0" 0 ",$UP,$PRIV" "$N2" -- \
  'Conference 0  c:\pcb\new0.lst' '#  1  c:\pcb\lists\a' 'Conference 3  c:\pcb\new2.lst' '#  1  c:\pcb\lists\c'
case15 "/a /u: nor any upload listing" 0 '' /a /u -- "$N0" ",$UP,$PRIV" -- 'Conference 0  c:\pcb\new0.lst' '#  1  c:\pcb\lists\a'
case15 "/c1: an unused slot has no file area" 1 '' /c1 -- "$N0" 0 --
case15 "/c1: an empty DirNameLoc, no file area" 1 '' /c1 /u -- "$N0" ",$UP,$PRIV" --
case15 "/c3: a record past the end" 2 "$at" /c3 -- "$N0" "$N1" "$N2" --
CUT=1 case15 "/c2: a partial last record is none" 2 "$at" /c2 -- "$N0" "$N1" "$N2" --
CUT=547 case15 "/a: a partial last record is none" 0 '' /a -- "$N0" "$N1" "$N2" -- \
  'Conference 0  c:\pcb\new0.lst' '#  1  c:\pcb\lists\a' 'Conference 1  c:\pcb\new1.lst' '#  1  c:\pcb\lists\b'
case15 "/c65536" 2 "$at" /c65536 -- "$N0" --
LINE31='C:\PCB\CNAMES   ' case15 "line 31 with trailing spaces: the record beside it" 0 '' /c1 -- "$N0" "$N1" -- \
  '#  1  c:\pcb\lists\b'
if posix; then
  DANGLING=1 case15 "a CNAMES.@@@ that links to no file: never the text file" 1 "$at" /c1 -- "$N0" "$N1" --
fi
case15 "a negative conference" 2 "$at" /c-1 -- "$N0" --
BINHEADER=547 case15 "a header of 547" 2 "$at" /c0 -- "$N0" --
BINHEADER=9218 case15 "/a: a header of 548 written big-endian" 2 "$at" /a -- "$N0" -- "$sync"
case15 "/a: a header and no record: no conference 0" 2 "$at" /a -- -- "$sync"
CUT=2 case15 "/c0: no header at all" 2 "$at" /c0 -- --
case15 "/c1: a DirNameLoc without its NUL" 2 "$at" /c1 -- "$N0" '!' --
case15 "/a: a record without its NUL, reported in its place" 2 "$at" /a -- "$N0" '!' "$N2" -- \
  'Conference 0  c:\pcb\new0.lst' '#  1  c:\pcb\lists\a' "$sync" 'Conference 2  c:\pcb\new2.lst' '#  1  c:\pcb\lists\c'
case15 "/u: an UpldDir without its NUL" 2 "$at" /c0 /u -- "$N0,!,$PRIV" --
case15 "an UpldDir without its NUL, not read without /u" 0 '' /c0 -- "$N0,!,!" -- '#  1  c:\pcb\lists\a'
case15 "/u: the upload listings after the list's" 0 '' /c1 /u -- "$N0" "$N1,$UP,$PRIV" -- \
  '#  1  c:\pcb\lists\b' '#  2  c:\pcb\lists\up' '#  3  c:\pcb\lists\priv'
case15 "without /u the upload listings are left alone" 0 '' /c1 -- "$N0" "$N1,$UP,$PRIV" -- '#  1  c:\pcb\lists\b'
case15 "/u: a private upload listing only" 0 '' /c0 /u -- "$N0,,$PRIV" -- '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\priv'
case15 "/u: an upload listing not made yet, in its directory" 0 '' /c0 /u -- "$N0,C:\\PCB\\LISTS\\GONE,$PRIV" -- \
  '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\gone  (not there yet: the board makes it at the first upload)' \
  '#  3  c:\pcb\lists\priv'
case15 "/u: an upload listing in a directory that is not there" 1 'c:\pcb\gone\up' /c0 /u -- "$N0,C:\\PCB\\GONE\\UP,$PRIV" -- \
  '#  1  c:\pcb\lists\a'
case15 "/u /n: a listing counts once" 5 '2 lines in 2 listings' /c0 /u /n -- "$N0,C:\\PCB\\LISTS\\A,$UP" -- \
  '#  1  c:\pcb\lists\a  (1 line would get a bar)' '#  2  c:\pcb\lists\a  (counted above)' \
  '#  3  c:\pcb\lists\up  (1 line would get a bar)'
case15 "/a /u: each conference's upload listings after its list's" 1 'c:\pcb\gone.lst' /a /u -- \
  "$N0,$UP" 'C:\PCB\GONE.LST,C:\PCB\LISTS\STALE' "$N1,,$PRIV" -- 'Conference 0  c:\pcb\new0.lst' \
  '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\up' 'Conference 1  c:\pcb\gone.lst' '(c:\pcb\gone.lst) Error Opening File!' \
  'Conference 2  c:\pcb\new1.lst' '#  1  c:\pcb\lists\b' '#  2  c:\pcb\lists\priv'

# CNAMES.@@@ found as any DOS name is, and what is not one.
newboard
broken >"$B/c/PCB/LISTS/A"; broken >"$B/c/PCB/LISTS/B"
record 'C:\PCB\LISTS\A' >"$B/c/PCB/NEW0.LST"
binary "$B/c/PCB/cnames.@@@" 'C:\PCB\NEW0.LST'
dirlist 'C:\PCB\LISTS\B'
kez "$PCB" /c0
expect "15.x: cnames.@@@ in lower case" 0 < <(good '#  1  c:\pcb\lists\a')
rm "$B/c/PCB/cnames.@@@"
mkdir "$B/c/PCB/CNAMES.@@@"
kez "$PCB" /c0
expect "15.x: a CNAMES.@@@ that is a directory does not open, and there is no going back" 1 < <(cantopen "$at")
if posix; then
  rmdir "$B/c/PCB/CNAMES.@@@"
  mkfifo "$B/c/PCB/CNAMES.@@@"
  kez "$PCB" /a
  expect "15.x: a CNAMES.@@@ that is a FIFO is not read" 1 < <(cantopen "$at")
fi
# A 14.x conference-names file with a name of its own, CNAMES.DAT: its
# .@@@ would be CNAMES.DAT again to DOS, the text file itself.
newboard
lines 30 'C:\PCB\CNAMES.DAT' >"$B/c/PCB/PCBOARD.DAT"
mv "$B/c/PCB/CNAMES" "$B/c/PCB/CNAMES.DAT"
broken >"$B/c/PCB/LISTS/B"
dirlist 'C:\PCB\LISTS\B'
kez "$PCB" /c1
expect "a conference-names file named CNAMES.DAT is a text one" 0 < <(good '#  1  c:\pcb\lists\b')

# More than 65,536 records, in a sparse file: conference 65535 is repaired,
# and the one past it reported, as in a text file.
newboard
sp 40 >"$B/c/PCB/LISTS/A"
record 'C:\PCB\LISTS\A' >"$B/c/PCB/LAST.LST"
truncate -s $((2 + 65537 * 548)) "$B/c/PCB/CNAMES.@@@"
printf '\x24\x02' | dd of="$B/c/PCB/CNAMES.@@@" conv=notrunc status=none
printf 'C:\\PCB\\LAST.LST' | dd of="$B/c/PCB/CNAMES.@@@" bs=1 seek=$((2 + 65535 * 548 + 482)) conv=notrunc status=none
kez "$PCB" /a
expect "15.x: /a past conference 65535" 2 < <(early "$at" 'Conference 65535  c:\pcb\last.lst' '#  1  c:\pcb\lists\a' "$sync")
truncate -s -1 "$B/c/PCB/CNAMES.@@@"
kez "$PCB" /a
expect "15.x: /a over 65,536 records and a partial one" 0 < <(good 'Conference 65535  c:\pcb\last.lst' '#  1  c:\pcb\lists\a')

# The upload listings of a 14.x board: lines 15 and 18 of its block.
newboard
L=$B/c/PCB/LISTS
for f in A B UP PRIV; do broken >"$L/$f"; done
{ block 'C:\PCB\DIR0.LST' 'C:\PCB\LISTS\UP'; block 'C:\PCB\DIR1.LST' ' ' 'C:\PCB\LISTS\PRIV  '; block '' 'C:\PCB\LISTS\GONE'; } >"$B/c/PCB/CNAMES"
record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR0.LST"
dirlist 'C:\PCB\LISTS\B'
kez "$PCB" /c1 /u
expect "14.x /u: line 18, the private upload listing, after the list's" 0 < <(good '#  1  c:\pcb\lists\b' '#  2  c:\pcb\lists\priv')
same "14.x /u: the private upload listing" "$L/PRIV" < <(repaired)
same "14.x /u: the public one of another conference" "$L/UP" < <(broken)
broken >"$L/B"; broken >"$L/PRIV"
kez "$PCB" /a /u /n
expect "14.x /a /u /n" 5 < <(failed 5 '4 lines in 4 listings' 'Bars Missing' 'Conference 0  c:\pcb\dir0.lst' \
  '#  1  c:\pcb\lists\a  (1 line would get a bar)' '#  2  c:\pcb\lists\up  (1 line would get a bar)' \
  'Conference 1  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\b  (1 line would get a bar)' '#  2  c:\pcb\lists\priv  (1 line would get a bar)')
# A line 15 longer than the board's 28 characters, as the board reads it:
# its first 28 (UPLOAD\PUBLIC.DI names UPLOAD\PUBLIC.D), said once, and
# not said without /u, which does not read it.
mkdir -p "$L/UPLOAD"; broken >"$L/UPLOAD/PUBLIC.D"; broken >"$L/UPLOAD/PUBLIC.DI"
{ block 'C:\PCB\DIR0.LST' 'C:\PCB\LISTS\UPLOAD\PUBLIC.DI'; block 'C:\PCB\DIR1.LST' 'C:\PCB\LISTS\UP'; } >"$B/c/PCB/CNAMES"
old "$L/UPLOAD/PUBLIC.DI"
cut15="kez: line 15 of c:\\pcb\\cnames$(whereat "$B/c" PCB/CNAMES), a public upload listing, is 29 characters; the board reads its first 28: C:\\PCB\\LISTS\\UPLOAD\\PUBLIC.D"
experr "$cut15"
kez "$PCB" /a /u
expect "14.x /a /u: a line 15 of 29 characters, read as the board reads it" 0 < <(good 'Conference 0  c:\pcb\dir0.lst' \
  '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\upload\public.d' 'Conference 1  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\b' '#  2  c:\pcb\lists\up')
same "14.x /u: the upload listing the board's 28 characters name" "$L/UPLOAD/PUBLIC.D" < <(repaired)
kept "14.x /u: not the one its 29 would name" "$L/UPLOAD/PUBLIC.DI"
kez "$PCB" /c0
expect "14.x: without /u, line 15 is not read" 0 < <(good '#  1  c:\pcb\lists\a')
{ block '' 'C:\PCB\LISTS\UPLOAD\PUBLIC.DI'; block 'C:\PCB\DIR1.LST'; } >"$B/c/PCB/CNAMES"
kez "$PCB" /c0 /u
experr "$cut15" "kez: conference 0 has no file area: line 31 of c:\\pcb\\cnames$(whereat "$B/c" PCB/CNAMES) is empty; give it one with the board's setup, or name another conference."
expect "14.x /u: a long line 15 of a conference without a file area" 1 < <(cantopen '')

# A directory list of 1,200 records, each with a CR and a Ctrl-Z in its
# description, which are bytes of their record: every listing is
# repaired, the list read in runs of records.
newboard
L=$B/c/PCB/LISTS
progress=()
for i in $(seq 1200); do
  broken >"$L/L$i"
  printf '%-30s%-30s%-33s\r\032\002' "C:\\PCB\\LISTS\\L$i" 'C:\FILES\' 'Listing'
  progress+=("$(printf '#%3d  c:\\pcb\\lists\\l%d' "$i" "$i")")
done >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
expect "1,200 records, a CR and a Ctrl-Z in each" 0 < <(good "${progress[@]}")
cases=$((cases + 1))
for i in $(seq 1200); do cmp -s "$L/L$i" <(repaired) || { fail "1,200 records: listing L$i is not repaired"; break; }; done

# --- names as DOS reads them ------------------------------------------------
# Where a name is missing as written: the name DOS would open (trailing
# spaces and dots dropped, 8.3 cuts), and the UTF-8 form of its code page
# 437 bytes. The transcript shows the bytes as the files hold them; only the
# file meant gets bars.
if posix; then
  newboard
  L=$B/c/PCB/LISTS
  lines 30 'C:\PCB\CNAMES. ' >"$B/c/PCB/PCBOARD.DAT"
  for c in 0 1; do lines 30 "C:\\PCB\\DIR$c.LST" ' ' ' '; done >"$B/c/PCB/CNAMES"
  lines 30 'C:\PCB\DIR2.LST. .' >>"$B/c/PCB/CNAMES"
  mkdir "$L/LISTSLON"
  for f in A UPLOADSN.DIR BOTHNAMES.DIR BOTHNAME.DIR MENÜ.DIR $'R\x9a' RÜ; do broken >"$L/$f"; done
  { broken; sp 1; } >"$L/LISTSLON/IN"
  { record 'C:\PCB\LISTS\A. .'; record 'C:\PCB\LISTS\UPLOADSNEW.DIR'; record 'C:\PCB\LISTS\BOTHNAMES.DIR'
    record 'C:\PCB\LISTS.\LISTSLONGER\IN'; record $'C:\\PCB\\LISTS\\Men\x9a.dir'; record $'C:\\PCB\\LISTS\\R\x9a'
  } >"$B/c/PCB/DIR2.LST"
  old "$L"/* "$L"/LISTSLON/* "$B/c/PCB/DIR2.LST"
  kez "$PCB" /c2
  expect "names as DOS reads them" 0 < <(good '#  1  c:\pcb\lists\a. .' '#  2  c:\pcb\lists\uploadsnew.dir' \
    '#  3  c:\pcb\lists\bothnames.dir' '#  4  c:\pcb\lists.\listslonger\in' $'#  5  c:\\pcb\\lists\\men\x9a.dir' \
    $'#  6  c:\\pcb\\lists\\r\x9a')
  for f in A UPLOADSN.DIR BOTHNAMES.DIR MENÜ.DIR $'R\x9a'; do same "the listing $f" "$L/$f" < <(repaired); done
  same "the listing in the cut directory" "$L/LISTSLON/IN" < <(repaired; sp 1)
  written "the listings found" "$L"/{A,UPLOADSN.DIR,BOTHNAMES.DIR,MENÜ.DIR,$'R\x9a'} "$L/LISTSLON/IN"
  same "the short name beside the exact long one" "$L/BOTHNAME.DIR" < <(broken)
  same "the UTF-8 name beside the raw one" "$L/RÜ" < <(broken)
  kept "no other file" "$L/BOTHNAME.DIR" "$L/RÜ" "$B/c/PCB/DIR2.LST"

  dirlist 'C:\PCB\LISTS\GONE. '
  kez "$PCB" /c1
  expect "a name missing either way: its cause as the record holds it" 1 < <(cantopen 'C:\PCB\LISTS\GONE.')
  dirlist 'C:\PCB\LISTS\UPLOADS.DIR'
  kez "$PCB" /c1
  expect "no guess past the name DOS opens: a name cut shorter" 1 < <(cantopen 'C:\PCB\LISTS\UPLOADS.DIR')
  dirlist $'C:\\PCB\\LISTS\\GONE\x9a'
  kez "$PCB" /c1
  expect "a missing code page 437 name, its byte as read" 1 < <(cantopen $'C:\\PCB\\LISTS\\GONE\x9a')
fi

# On Windows the bytes are the board's code page, 437, where 0x9A is U+00DC:
# never the ANSI one, where it is U+0161 (wine shows both to Linux as UTF-8).
# Windows ignores case itself; the rest as DOS has it, in the \\?\ form,
# which takes a name as written and passes MAX_PATH.
if ! posix; then
  newboard
  L=$B/c/PCB/LISTS
  lines 30 'C:\PCB\CNAMES. ' >"$B/c/PCB/PCBOARD.DAT"
  for f in MENÜ.DIR MENš.DIR UPLOADSN.DIR; do broken >"$L/$f"; done
  mkdir "$L/LISTSLON"; broken >"$L/LISTSLON/IN"
  dirlist $'C:\\PCB\\LISTS\\MEN\x9a.DIR' 'C:\PCB\LISTS\UPLOADSNEW.DIR' 'C:\PCB\LISTS.\LISTSLONGER\IN'
  old "$L"/* "$L/LISTSLON/IN"
  progress=($'#  1  c:\\pcb\\lists\\men\x9a.dir' '#  2  c:\pcb\lists\uploadsnew.dir' '#  3  c:\pcb\lists.\listslonger\in')
  kez "$PCB" /c1
  expect "names in code page 437, and as DOS reads them" 0 < <(good "${progress[@]}")
  for f in MENÜ.DIR UPLOADSN.DIR LISTSLON/IN; do same "the listing $f" "$L/$f" < <(repaired); done
  same "the ANSI reading of the same bytes is left alone" "$L/MENš.DIR" < <(broken)
  kept "the ANSI reading of the same bytes is left alone" "$L/MENš.DIR"

  # The same board through a drive root in the \\?\ form, and through one
  # past 260 characters.
  for f in MENÜ.DIR UPLOADSN.DIR LISTSLON/IN; do broken >"$L/$f"; done
  CDRIVE="\\\\?\\$(drive "$B/c")" kez "$PCB" /c1
  expect 'a \\?\ drive root' 0 < <(good "${progress[@]}")
  same 'the listing through a \\?\ root' "$L/MENÜ.DIR" < <(repaired)
  deep=$B/$(printf 'd%.0s' {1..60})/$(printf 'e%.0s' {1..60})/$(printf 'f%.0s' {1..60})/$(printf 'g%.0s' {1..60})
  mkdir -p "$deep"; cp -r "$B/c" "$deep/c"; broken >"$deep/c/PCB/LISTS/MENÜ.DIR"
  CDRIVE=$(drive "$deep/c") kez "$PCB" /c1
  expect "a drive root of $(drive "$deep/c" | wc -c) characters" 0 < <(good "${progress[@]}")
  same "the listing past MAX_PATH" "$deep/c/PCB/LISTS/MENÜ.DIR" < <(repaired)

  # Devices with a colon are devices too, and \\.\ paths are refused.
  for p in 'COM1:' 'NUL:' 'C:\PCB\LISTS\AUX:' '\\.\C:\PCB\PCBOARD.DAT'; do
    kez "/p$p"
    expect "a main configuration file at '$p'" 1 < <(cantopen "$(printf '%s' "$p" | tr A-Z a-z)")
  done
fi

# --- drives from a DOSBox configuration (KEZ_DOSBOX_CONF) -------------------
# The board reached only through the mount lines of the configuration's
# [autoexec], which name its directories as this host writes them.

# conf LINE...: $B/dosbox.conf with CR LF line ends: a [cpu] section that
# mounts nothing, then [autoexec] with these lines.
conf() { { printf '[cpu]\r\nmount c %s\r\ncycles=max\r\n\r\n[autoexec]\r\n' "$(drive "$B/decoy")"; printf '%s\r\n' "$@"; } >"$B/dosbox.conf"; }
# viaconf ARGS...: kez with the configuration (CONF, where set, names another
# file) and no KEZ_DRIVE_C.
viaconf() { KEZ_DOSBOX_CONF=${CONF-$(drive "$B/dosbox.conf")} CDRIVE= kez "$@"; }
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
dirlist 'C:\PCB\LISTS\A'
mv "$B/c" "$B/drive c"
cp -r "$B/drive c" "$B/decoy"; cp -r "$B/drive c" "$B/other"
broken >"$B/decoy/PCB/LISTS/A"; broken >"$B/other/PCB/LISTS/A"
old "$B/decoy/PCB/LISTS/A" "$B/other/PCB/LISTS/A"
conf '@echo off' "rem mount c $(drive "$B/decoy")" "mount c $(drive "$B/other")" 'mount -u c' \
  "  @MOUNT C: \"$(drive "$B/drive c")\" -freesize 200 -label BBS" "mount c $(drive "$B/decoy")" 'c:' 'kez /pC:\PCB\PCBOARD.DAT'
viaconf "$PCB" /c1
expect "a board through the configuration: the first mount after the unmount" 0 < <(good '#  1  c:\pcb\lists\a')
same "the listing the configuration maps" "$B/drive c/PCB/LISTS/A" < <(repaired)
kept "the directories it does not map" "$B/decoy/PCB/LISTS/A" "$B/other/PCB/LISTS/A"
CDRIVE=$(drive "$B/other") KEZ_DOSBOX_CONF=$(drive "$B/dosbox.conf") kez "$PCB" /c1
expect "KEZ_DRIVE_C wins over the configuration" 0 < <(good '#  1  c:\pcb\lists\a')
same "the listing KEZ_DRIVE_C maps" "$B/other/PCB/LISTS/A" < <(repaired)
kept "the one the configuration maps" "$B/decoy/PCB/LISTS/A"

# A CD-ROM drive is read-only to the board; an image kez cannot open; a
# drive the configuration leaves unmounted (on Windows, one Windows has).
C=$B/drive\ c
mkdir -p "$B/cd"
{ broken; sp 1; } >"$B/cd/CD.DIR"; broken >"$B/cd.iso"; broken >"$C/PCB/LISTS/B"
old "$B/cd/CD.DIR"
conf "mount c \"$(drive "$C")\"" "mount d $(drive "$B/cd") -t cdrom -label BBSCD" "imgmount e $(drive "$B/cd.iso") -t iso"
{ record 'C:\PCB\LISTS\B'; record 'D:\CD.DIR'; } >"$C/PCB/DIR1.LST"
viaconf "$PCB" /c1
expect "a listing on a CD-ROM drive is not repaired" 1 < <(cantopen 'D:\CD.DIR' '#  1  c:\pcb\lists\b')
same "the listing on the CD-ROM drive" "$B/cd/CD.DIR" < <(broken; sp 1)
kept "the listing on the CD-ROM drive" "$B/cd/CD.DIR"
if posix; then cdfile=$B/cd/CD.DIR; else cdfile=$(drive "$B/cd")\\CD.DIR; fi
experr "kez: D:\\CD.DIR is $cdfile here: on drive D:, which $(drive "$B/dosbox.conf") mounts read-only (-t cdrom or -ro)." \
  'kez: mount the drive as a plain directory to have it repaired; /n looks at it as it is.'
viaconf "$PCB" /c1 /n
expect "/n reads a listing on a CD-ROM drive, and tells that the repair will not write it" 5 < <(failed 5 '1 line in 1 listing' 'Bars Missing' \
  '#  1  c:\pcb\lists\b  (0 lines would get a bar)' '#  2  d:\cd.dir  (1 line would get a bar)')
record 'Q:\CD.DIR' >"$C/PCB/DIR1.LST"
viaconf "$PCB" /c1
expect "a listing on Q:, which the configuration does not mount" 1 < <(cantopen 'Q:\CD.DIR')
record 'E:\CD.DIR' >"$C/PCB/DIR1.LST"
viaconf "$PCB" /c1
d1c=$(whereat "$C" PCB/DIR1.LST)
experr "kez: ""$(drive "$B/dosbox.conf"), line 8: E: is mounted from a disk image \
(IMGMOUNT), which kez does not open; set KEZ_DRIVE_E to the directory DOSBox mounts there" \
  "kez: record 1 of c:\\pcb\\dir1.lst$d1c, in conference 1 (setting 1), names E:\\CD.DIR."
expect "a listing on E:, an image kez does not open" 1 < <(cantopen 'E:\CD.DIR')
record 'Z:\CD.DIR' >"$C/PCB/DIR1.LST"
viaconf "$PCB" /c1
experr "kez: ""$(drive "$B/dosbox.conf"): Z: is DOSBox's own drive" \
  "kez: record 1 of c:\\pcb\\dir1.lst$d1c, in conference 1 (setting 1), names Z:\\CD.DIR."
expect "a listing on Z:, DOSBox's own" 1 < <(cantopen 'Z:\CD.DIR')
same "the image is not touched" "$B/cd.iso" < <(broken)

# The configuration cannot be used: nothing of the board is opened, and the
# cause names the file, or the line with a path relative to wherever DOSBox
# was started.
record 'C:\PCB\LISTS\B' >"$C/PCB/DIR1.LST"
old "$C/PCB/LISTS/B"
CONF=$(drive "$B/missing.conf") viaconf "$PCB" /c1
expect "a configuration that is missing" 1 < <(cantopen "$(drive "$B/missing.conf")")
CONF=$(drive "$B/cd") viaconf "$PCB" /c1
expect "a configuration that is a directory" 1 < <(cantopen "$(drive "$B/cd")")
if posix; then
  mkfifo "$B/fifo.conf"
  CONF=$B/fifo.conf viaconf "$PCB" /c1
  expect "a configuration that is a FIFO" 1 < <(cantopen "$B/fifo.conf")
fi
CONF=$(drive "$B/missing.conf") viaconf
expect "no arguments: the usage, before the configuration is read" 0 < <(printf '%s%s' "$banner" "$usage")
conf '@echo off' 'mount c "drive c"' "mount d $(drive "$B/cd")"
viaconf "$PCB" /c1
experr "kez: ""$(drive "$B/dosbox.conf"), line 7: C: is \
mounted from a relative path, which DOSBox takes from the directory it was started in; set KEZ_DRIVE_C to the directory \
DOSBox mounts there"
expect "a relative path: its drive refused when a path there is opened" 1 < <(cantopen 'c:\pcb\pcboard.dat')
kept "nothing is opened on the drive" "$C/PCB/LISTS/B"
CDRIVE=$(drive "$C") KEZ_DOSBOX_CONF=$(drive "$B/dosbox.conf") kez "$PCB" /c1
expect "a relative path for a drive that KEZ_DRIVE_C takes" 0 < <(good '#  1  c:\pcb\lists\b')
same "the listing KEZ_DRIVE_C maps" "$C/PCB/LISTS/B" < <(repaired)
# An unusable mount of one drive leaves the others as they are.
broken >"$C/PCB/LISTS/B"
conf '@echo off' 'mount e "drive e"' "mount c \"$(drive "$C")\"" 'goto later' "mount d $(drive "$B/cd")" ':later'
viaconf "$PCB" /c1
expect "a relative path for E: and a GOTO before D: leave C: mapped" 0 < <(good '#  1  c:\pcb\lists\b')
same "the listing on C:" "$C/PCB/LISTS/B" < <(repaired)
record 'D:\CD.DIR' >"$C/PCB/DIR1.LST"
viaconf "$PCB" /c1
experr "kez: ""$(drive "$B/dosbox.conf"), line 10: D: is mounted past a GOTO on line 9, \
after which kez cannot tell which lines DOSBox runs; set KEZ_DRIVE_D to the directory DOSBox mounts there" \
  "kez: record 1 of c:\\pcb\\dir1.lst$d1c, in conference 1 (setting 1), names D:\\CD.DIR."
expect "a listing on D:, mounted past a GOTO" 1 < <(cantopen 'D:\CD.DIR')
if ! posix; then
  # DOSBox's Windows forms, as its source has them (no Windows DOSBox runs
  # here): a trailing backslash dropped, in quotes or not; no "~".
  broken >"$C/PCB/LISTS/B"; broken >"$B/cd/CD.DIR"
  { record 'C:\PCB\LISTS\B'; record 'D:\CD.DIR'; } >"$C/PCB/DIR1.LST"
  conf "mount c \"$(drive "$C")\\\"" "mount d $(drive "$B/cd")\\" 'mount e ~\bbs'
  viaconf "$PCB" /c1
  expect "DOSBox's Windows forms: a trailing backslash" 0 < <(good '#  1  c:\pcb\lists\b' '#  2  d:\cd.dir')
  same "the listing on C:" "$C/PCB/LISTS/B" < <(repaired)
  same "the listing on D:" "$B/cd/CD.DIR" < <(repaired)
  record 'E:\CD.DIR' >"$C/PCB/DIR1.LST"
  viaconf "$PCB" /c1
  experr "kez: ""$(drive "$B/dosbox.conf"), line 8: E: is mounted from a relative path, which \
DOSBox takes from the directory it was started in; set KEZ_DRIVE_E to the directory DOSBox mounts there" \
    "kez: record 1 of c:\\pcb\\dir1.lst$(whereat "$C" PCB/DIR1.LST), in conference 1 (setting 1), names E:\\CD.DIR."
  expect "DOSBox's Windows forms: no ~" 1 < <(cantopen 'E:\CD.DIR')
fi

if posix; then
  newboard
  broken >"$B/c/PCB/LISTS/A"
  dirlist 'C:\PCB\LISTS\A'
  conf 'mount c ~/c'
  HOME=$B viaconf "$PCB" /c1
  expect "~ for the home directory" 0 < <(good '#  1  c:\pcb\lists\a')
  same "the listing under the home directory" "$B/c/PCB/LISTS/A" < <(repaired)

fi

# --- the nights: every cron line and shell script of the documents ------------
# doc/paths.md's and the manual page's cron lines and the manual page's shell
# script, each run as cron runs it (sh -c from the user's home directory, with
# cron's PATH, HOME, LOGNAME and SHELL and nothing else but the crontab's own
# variables), its board's directories in the place of /srv/bbs and kez where
# the install puts it, on PCBoard 15.22's sample board, one night each for
# what goes wrong (lib.sh's nights). The DOSBox configuration is the one
# doc/paths.md gives. What sh prints is what cron mails: a good night mails
# nothing.
if posix; then
  doc=$here/../doc
  confini=$(awk '/^  ```ini$/ { on = 1; next } on && /^  ```$/ { exit } on { sub(/^  /, ""); print }' "$doc/paths.md")
  # name|crontab variables|the job, one line, as sh runs it
  jobs=("doc/paths.md's cron line||$(sed -n 's/^ *30 3 \* \* \*  *//p' "$doc/paths.md")"
    "the manual page's cron line|$(grep -B 1 '^30 3 \* \* \*' "$doc/kez.1" | head -n 1)|$(awk '/^30 3 \* \* \*/ { l = $0; getline m; sub(/^ +/, " ", m); print l m; exit }' "$doc/kez.1" |
      sed "s/\\\\(aq/'/g; s/\\\\e/\\\\/g; s/^30 3 \\* \\* \\*  *//")"
    "the manual page's shell script||$(awk '/^#!\/bin\/sh$/ { on = 1 } on && /^\.EE$/ { exit } on' "$doc/kez.1" | sed "s/\\\\(aq/'/g; s/\\\\e/\\\\/g")")
  for job in "${jobs[@]}"; do
    IFS='|' read -r jname jvars jline <<<"${job%%|*}|$(cut -d '|' -f 2 <<<"$job")|x"
    jline=${job#*|*|}
    cases=$((cases + 1))
    case $jline in
      *'cd /srv/bbs/c/PCB/NODE1 '*'/usr/bin/kez '* | *'cd /srv/bbs/c/PCB/NODE1 '*'/usr/local/bin/kez '*) ;;
      *) fail "$jname runs from no node directory, or names kez other than where an install puts it: $jline" ;;
    esac
    [[ $jname != *paths.md* ]] || [[ $jline == *' /usr/bin/kez '* ]] || fail "$jname names kez other than where the package puts it"
    for night in $nights; do
      n=$((n + 1)); B=$T/$n
      nightboard "$B/c" "$night"
      H=$B/home; mkdir -p "$H"
      sed "s|/srv/bbs|$B|g" <<<"$confini" >"$B/dosbox.conf"
      prog=$KEZ; [ "$night" != nokez ] || prog=$B/bin/kez
      line=${jline//\/srv\/bbs/$B}; line=${line//\/usr\/local\/bin\/kez/$prog}; line=${line//\/usr\/bin\/kez/$prog}
      [ "$night" != mistyped ] || line=${line/ \/u / \/b }
      line=${line/\/c4 /\/c0 }  # conference 4 of the sample board has no file area
      [ "$night" != readonly ] || chmod a-w "$B/c/PCB/GEN/DIR1"
      vars=${jvars//\/srv\/bbs/$B}
      # shellcheck disable=SC2086
      (cd "$H" && env -i HOME="$H" LOGNAME=bbs SHELL=/bin/sh PATH=/usr/bin:/bin $vars timeout 20 sh -c "$line" \
         </dev/null >"$B/mail" 2>&1; echo $? >"$B/code")
      N=$B/c/PCB/NODE1
      name="$jname, night $night"
      cases=$((cases + 1))
      case $night in good | lost) want=0 ;; missing | readonly) want=1 ;; mistyped) want=7 ;; nokez) want=127 ;; esac
      [[ $jname == *script* && $want != 0 ]] && want=1
      [ "$(cat "$B/code")" = "$want" ] || fail "$name: exit code $(cat "$B/code"), wanted $want: $(head -c 300 "$B/mail")"
      case $night in
        good | lost) [ ! -s "$B/mail" ] || fail "$name: a good night mailed $(head -c 300 "$B/mail")" ;;
        *) [ -s "$B/mail" ] || fail "$name: a bad night mailed nothing" ;;
      esac
      runs="kez /p..\\PCBOARD.DAT /a /u /eKEZ.ERR"
      [[ $jname != *script* ]] || runs="kez /p..\\PCBOARD.DAT /c0 /u /eKEZ.ERR"
      [ "$night" != mistyped ] || runs=${runs/ \/u / \/b }
      case $night in
        missing) key="kez: record 3 of ..\\gen\\dir.lst (./../GEN/DIR.LST here), in conference 0 (Main Board), names ..\\GEN\\DIR3: from C:\\PCB\\NODE1 (the current directory) that is C:\\PCB\\GEN\\DIR3, which is not there: correct it with the board's setup, or put the listing back." ;;
        readonly) key="kez: ..\\GEN\\DIR1 is ./../GEN/DIR1 here: read-only (mode 0444): nobody may write it, so it is not repaired." ;;
        mistyped) key="kez: /b is refused: kez has no switch /b, and passing it over would run another job than the one meant." ;;
        *) key= ;;
      esac
      nightlog "$name" "$night" "$N/KEZ.ERR" "$runs" ${key:+"$key"}
      nightfiles "$name" "$night" "$B/c"
      chmod -R u+w "$B/c"
    done
  done
fi

# --- what no record may have repaired -----------------------------------------
# A file of the board's own, however a record spells it: PCBOARD.DAT, each
# conference file (the text one, CNAMES.@@@, CNAMES.ADD, CNAMES.IDX), the
# directory list itself, the log. Each is refused with code 1 in its
# place, the walk going on, and gets no bar, though each holds a line that
# would take one.
owned() { fileline; sp 32; printf 'x\r\n'; }  # the line that would take a bar, and the file's line before it
newboard
L=$B/c/PCB/LISTS
{ lines 30 'C:\PCB\CNAMES'; owned; } >"$B/c/PCB/PCBOARD.DAT"
binary "$B/c/PCB/CNAMES.@@@" 'C:\PCB\DIR0.LST'
owned >>"$B/c/PCB/CNAMES.@@@"
for f in CNAMES CNAMES.ADD CNAMES.IDX KEZ.LOG; do owned >"$B/c/PCB/$f"; done
broken >"$L/A"
ownrecords=('C:\PCB\PCBOARD.DAT' 'c:\pcb\cnames' 'C:\PCB\.\CNAMES.@@@' 'C:\PCB\LISTS\..\CNAMES.ADD' 'C:\PCB\CNAMES.IDX'
  'C:\PCB\DIR0.LST' 'C:\PCB\KEZ.LOG' 'C:\PCB\LISTS\A')
for r in "${ownrecords[@]}"; do record "$r"; done >"$B/c/PCB/DIR0.LST"
cp -a "$B/c/PCB" "$B/before"
old "$B"/c/PCB/*.* "$B/c/PCB/CNAMES"
kez "$PCB" /a '/eC:\PCB\KEZ.LOG'
D0=$(whereat "$B/c" PCB/DIR0.LST)
ownwhat=("the board's main configuration file" "one of the board's conference files" "one of the board's conference files"
  "one of the board's conference files" "one of the board's conference files" "a directory list this run reads"
  "the log kez keeps its explanations in")
wantout=('Conference 0  c:\pcb\dir0.lst') wanterr=()
for i in 0 1 2 3 4 5 6; do
  wantout+=("(${ownrecords[i]}) Error Opening File!")
  wanterr+=("kez: ${ownrecords[i]} is ${ownwhat[i]}, no listing: it gets no bar."
    "kez: record $((i + 1)) of c:\\pcb\\dir0.lst$D0, in conference 0 (ABCDEFGHIJKLMN), names ${ownrecords[i]}; correct it with the board's setup.")
done
experr "${wanterr[@]}"
expect "records naming the board's own files" 1 < <(cantopen 'C:\PCB\PCBOARD.DAT' "${wantout[@]}" '#  8  c:\pcb\lists\a')
same "records naming the board's own files: the listing after them" "$L/A" < <(repaired)
for f in PCBOARD.DAT CNAMES CNAMES.@@@ CNAMES.ADD CNAMES.IDX DIR0.LST; do
  same "records naming the board's own files: $f" "$B/c/PCB/$f" <"$B/before/$f"
  kept "records naming the board's own files: $f" "$B/c/PCB/$f"
done
same "records naming the board's own files: the log holds its lines and the explanations" <(dateless "$B/c/PCB/KEZ.LOG") \
  < <(owned; cat "$B/err"; hostlines 'kez: wrote 1 bar in 1 listing.')

# Names that differ only in case, which DOS takes for one: the conference
# file, a directory list, a directory and a listing, each refused with its
# names, the walk going on; none of them is written.
twinned() {  # the board with one twin, then kez /a
  newboard
  L=$B/c/PCB/LISTS
  for f in A B; do broken >"$L/$f"; done
  record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR0.LST"
  { record 'C:\PCB\LISTS\B'; record 'C:\PCB\LISTS\A'; } >"$B/c/PCB/DIR1.LST"
  eval "$1"
  old $(find "$B/c" -type f)
  kez "$PCB" /a
}
twinned 'cp "$L/B" "$L/b"'
tw=$(if posix; then printf '%s' "$B/c/PCB/LISTS/B and $B/c/PCB/LISTS/b"; else printf '%s and %s' "$(drive "$B/c/PCB/LISTS/B")" "$(drive "$B/c/PCB/LISTS/b")"; fi)
experr "kez: C:\\PCB\\LISTS\\B is more than one file here, names that differ only in case: $tw; DOS would open one of them." \
  'kez: keep one of those names and rename the others, so that the board and kez open the same file.' \
  "kez: record 1 of c:\\pcb\\dir1.lst$(whereat "$B/c" PCB/DIR1.LST), in conference 1 (setting 1), names C:\\PCB\\LISTS\\B."
expect "twins by case: a listing" 1 < <(cantopen 'C:\PCB\LISTS\B' 'Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a' \
  'Conference 1  c:\pcb\dir1.lst' '(C:\PCB\LISTS\B) Error Opening File!' '#  2  c:\pcb\lists\a' 'Conference 2  c:\pcb\dir2.lst')
kept "twins by case: neither listing is written" "$L/B" "$L/b"
twinned 'cp "$B/c/PCB/DIR1.LST" "$B/c/PCB/dir1.lst"'
expect "twins by case: a directory list" 1 < <(cantopen 'c:\pcb\dir1.lst' 'Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a' \
  'Conference 1  c:\pcb\dir1.lst' '(c:\pcb\dir1.lst) Error Opening File!' 'Conference 2  c:\pcb\dir2.lst')
kept "twins by case: a directory list's listing" "$L/B"
twinned 'mkdir "$B/c/PCB/lists"; broken >"$B/c/PCB/lists/B"'
expect "twins by case: a directory" 1 < <(cantopen 'C:\PCB\LISTS\A' 'Conference 0  c:\pcb\dir0.lst' \
  '(C:\PCB\LISTS\A) Error Opening File!' 'Conference 1  c:\pcb\dir1.lst' '(C:\PCB\LISTS\B) Error Opening File!' \
  '(C:\PCB\LISTS\A) Error Opening File!' 'Conference 2  c:\pcb\dir2.lst')
kept "twins by case: the listings in either directory" "$L/A" "$L/B" "$B/c/PCB/lists/B"
twinned 'binary "$B/c/PCB/CNAMES.@@@" "C:\\PCB\\DIR0.LST"; binary "$B/c/PCB/cnames.@@@" "C:\\PCB\\DIR1.LST"'
expect "twins by case: CNAMES.@@@" 1 < <(cantopen 'c:\pcb\cnames.@@@')
kept "twins by case: the listings of either" "$L/A" "$L/B"

# No list, though whole records: a sort byte past 4, a line feed in its
# place as a text file of 96-byte lines has it, a listing of 94-character
# lines whose first "record" would name README.TXT cut to 8.3.
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"; broken >"$B/c/PCB/README.TXT"
D1=$(whereat "$B/c" PCB/DIR1.LST)
named1="kez: conference 1 (setting 1) names c:\\pcb\\dir1.lst as its directory list, in c:\\pcb\\cnames$(whereat "$B/c" PCB/CNAMES): correct it with the board's setup, or put the list right."
for sort in 5 10 26; do
  { record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\A' | head -c 95; printf "\\$(printf '%03o' "$sort")"; } >"$B/c/PCB/DIR1.LST"
  old "$L/A"
  kez "$PCB" /c1
  experr "kez: record 2 of c:\\pcb\\dir1.lst$D1 ends with the byte $sort, where every board's list holds its sort, 0 to 4, so it may be no directory list." "$named1"
  expect "a sort byte of $sort: no list" 2 < <(early 'c:\pcb\dir1.lst')
  kept "a sort byte of $sort: nothing written" "$L/A"
done
(cd "$B/c/PCB" && for i in 1 2 3; do printf '%-17s%-5s %s%s\r\n' 'readme.txt' 1234 01-02-9 "$(printf 'x%.0s' {1..64})"; done >DIR1.LST)
old "$B/c/PCB/README.TXT"
kez "$PCB" /c1
experr "kez: record 1 of c:\\pcb\\dir1.lst$D1 ends with the byte 10, where every board's list holds its sort, 0 to 4, so it may be no directory list." "$named1"
expect "a listing of 94-character lines as the list: no list" 2 < <(early 'c:\pcb\dir1.lst')
kept "a listing of 94-character lines as the list: README.TXT" "$B/c/PCB/README.TXT"
# A name with a space inside: DOS would open A.DIR; the trailing spaces and
# dots DOS drops are none.
broken >"$L/A.DIR"
dirlist 'C:\PCB\LISTS\A.DIR OLD' 'C:\PCB\LISTS\A. .'
old "$L/A.DIR"
kez "$PCB" /a
experr 'kez: C:\PCB\LISTS\A.DIR OLD holds a space, where DOS ends a name: DOS would open another file.' \
  "kez: record 1 of c:\\pcb\\dir1.lst$D1, in conference 1 (setting 1), names C:\\PCB\\LISTS\\A.DIR OLD; correct it with the board's setup."
expect "a name with a space inside" 1 < <(cantopen 'C:\PCB\LISTS\A.DIR OLD' 'Conference 0  c:\pcb\dir0.lst' \
  'Conference 1  c:\pcb\dir1.lst' '(C:\PCB\LISTS\A.DIR OLD) Error Opening File!' '#  2  c:\pcb\lists\a. .' 'Conference 2  c:\pcb\dir2.lst')
kept "a name with a space inside: A.DIR" "$L/A.DIR"
same "a name with a space inside: A, the next record's" "$L/A" < <(repaired)

# A notice goes to the log only on a run that writes there anyway, and
# then before the failure's lines; a record that names no listing is
# explained there too.
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
lines 30 "C:\\PCB\\CNAMES$(sp 18)XYZ" >"$B/c/PCB/PCBOARD.DAT"
printf 'an old line\r\n' >"$B/c/PCB/KEZ.LOG"
cut31="kez: line 31 of c:\\pcb\\pcboard.dat$(whereat "$B/c" PCB/PCBOARD.DAT) is 34 characters; the board reads its first 31: C:\\PCB\\CNAMES"
dirlist 'C:\PCB\LISTS\A'
kez "$PCB" /c1 '/eC:\PCB\KEZ.LOG'
experr "$cut31"
expect "a notice, and no failure" 0 < <(good '#  1  c:\pcb\lists\a')
same "a notice, and a bar: the log keeps the notice too" <(dateless "$B/c/PCB/KEZ.LOG") < <(printf 'an old line\r\n'
  hostlines "$cut31" 'kez: wrote 1 bar in 1 listing.')
printf 'an old line\r\n' >"$B/c/PCB/KEZ.LOG"
kez "$PCB" /c1 '/eC:\PCB\KEZ.LOG'
experr "$cut31"
expect "a notice, and nothing else to tell" 0 < <(good '#  1  c:\pcb\lists\a')
same "a notice, and nothing else to tell: the log as it was" "$B/c/PCB/KEZ.LOG" < <(printf 'an old line\r\n')
dirlist '' 'C:\PCB\LISTS\A'
kez "$PCB" /a '/eC:\PCB\KEZ.LOG'
expect "a notice, then a record that names no listing" 1 < <(cantopen '' 'Conference 0  c:\pcb\dir0.lst' \
  'Conference 1  c:\pcb\dir1.lst' '() Error Opening File!' '#  2  c:\pcb\lists\a' 'Conference 2  c:\pcb\dir2.lst')
cases=$((cases + 1))
[ "$(head -n 1 "$B/err" | tr -d '\r')" = "$cut31" ] && grep -q 'names no listing' "$B/err" || fail "a notice, then a record that names no listing: $(cat "$B/err")"
same "a notice, then a record that names no listing: the log" <(dateless "$B/c/PCB/KEZ.LOG") < <(printf 'an old line\r\n'; cat "$B/err")

# --- help, version, and arguments refused -----------------------------------
# A help argument anywhere wins, with the usage and code 0; "--version" is
# one line. What would silently change the job is refused with code 7
# before anything is opened: here no drive is mapped, and the board's
# listing would need a bar.

newboard
broken >"$B/c/PCB/LISTS/A"
record 'C:\PCB\LISTS\A' >"$B/c/PCB/DIR0.LST"
old "$B/c/PCB/LISTS/A"
for args in '/?' '/h' '/H' '/help' '/HELP' '-h' '-?' '--help' '--HELP' "$PCB|/c1|/?" '-c1|/a|-h' '/cgames|--help' '--version|/?' "/p$long|/h"; do
  IFS='|' read -r -a argv <<<"$args"
  kez "${argv[@]}"
  expect "help: ${argv[*]}" 0 < <(printf '%s' "$helptext")
done
for args in '--version' "--VERSION|$PCB" '-c1|--version'; do
  IFS='|' read -r -a argv <<<"$args"
  kez "${argv[@]}"
  expect "the version: ${argv[*]}" 0 < <(printf 'kez 1.00\n')
done
# The refusals' words, by kind: what is wrong, and how to give it. A
# switch kez does not know, or none after a slash, is refused and names it
# (a /b typed for /n would repair every listing).
known="kez: kez's switches are /p, /c, /a, /n, /u, /l and /e, each after a slash; /? tells what each does."
passed=', and passing it over would run another job than the one meant.'
# args|...  cause  kind (dashed, nonumber, nolog, nopath, alone, noletter,
# or a letter: no such switch)
while IFS=' ' read -r args cause kind; do
  IFS='|' read -r -a argv <<<"$args"
  case $kind in
    dashed) why=("is refused: kez's switches begin with a slash$passed" "$known") ;;
    nonumber) why=('is refused: /c takes a conference number, and without one the run would repair conference 0.'
      'kez: give the number with the switch, as in /c4.') ;;
    nolog) why=('is refused: /e takes the path of the file to keep the explanations in, of at most 127 characters.'
      'kez: give the path with the switch, as in /eC:\PCB\KEZ.LOG.') ;;
    nopath) why=("is refused: /p takes the main configuration file's path, and without one kez would read none."
      'kez: give the path right after the switch, with no space, as in /pC:\PCB\PCBOARD.DAT.') ;;
    alone) why=("is refused: /a, /n, /u and /l each stand alone$passed"
      'kez: give each switch on its own, as in /n /l, or run together, as in /n/l.') ;;
    noletter) why=("is refused: a slash with no letter is no switch$passed" "$known") ;;
    *) why=("is refused: kez has no switch /$kind$passed" "$known") ;;
  esac
  CDRIVE= kez "${argv[@]}"
  experr "kez: $cause ${why[0]}" "${why[1]}"
  expect "refused: ${argv[*]}" 7 < <(refused "$cause")
done <<END
$PCB|-c1|-n -c1 dashed
$PCB|/c1|--dry-run --dry-run dashed
-N -N dashed
$PCB|/cgames /cgames nonumber
$PCB|/c|1 /c nonumber
$PCB|/c+ /c+ nonumber
$PCB|/C-X /C-X nonumber
/c1|/a|/c /c nonumber
$PCB|/nl /nl alone
$PCB|/new /new alone
$PCB|/all /all alone
$PCB|/AN /AN alone
$PCB|/uu /uu alone
$PCB|/look /look alone
$PCB|/c1|/a/n/u2 /a/n/u2 alone
$PCB|/c4/nl /c4/nl alone
$PCB|/e /e nolog
$PCB|/e|C:\PCB\KEZ.LOG /e nolog
$PCB|/b /b b
$PCB|/X /X x
$PCB|/c1|/m /m m
/b|$PCB /b b
$PCB|/x5/n /x5/n x
$PCB|/n/x /n/x x
$PCB|/c4/b /c4/b b
$PCB|/1 /1 1
$PCB|/ / noletter
$PCB|// // noletter
$PCB|/c1|/n/ /n/ noletter
/p /p nopath
/p|C:\PCB\PCBOARD.DAT /p nopath
$PCB|/p /p nopath
END
kept "refused: nothing is written" "$B/c/PCB/LISTS/A"
same "refused: the listing" "$B/c/PCB/LISTS/A" < <(broken)
CDRIVE= kez "/c$long"
experr "kez: /c$(printf 'X%.0s' {1..125}) is refused: /c takes a conference number, and without one the run would repair conference 0." \
  'kez: give the number with the switch, as in /c4.'
expect "refused: an argument of 202 characters, its first 127 the cause" 7 < <(refused "/c$(printf 'X%.0s' {1..125})")
# Run together, DOS style, the switches are the switches they are.
broken >"$B/c/PCB/LISTS/A"
kez "$PCB" /c0/n/l
expect "/c0/n/l: a look at conference 0, each line shown" 5 < <(failed 5 '1 line in 1 listing' 'Bars Missing' \
  '#  1  c:\pcb\lists\a  (1 line would get a bar)' '  line 2: |')
same "/c0/n/l: nothing written" "$B/c/PCB/LISTS/A" < <(broken)
# What looks alike is taken as ever.
kez "$PCB" /c+0 'p:\x'
expect "/c+0 and a word that is no switch" 0 < <(good '#  1  c:\pcb\lists\a')
same "/c+0 repairs conference 0" "$B/c/PCB/LISTS/A" < <(repaired)
kez "$PCB" /c4x
experr "kez: conference 4 is past the board's last conference, 2: c:\\pcb\\cnames$(whereat "$B/c" PCB/CNAMES) holds 99 lines: give /c one of 0 to 2."
expect "/c4x is conference 4" 2 < <(early 'c:\pcb\cnames')
if posix && command -v script >/dev/null; then
  for args in '/?' '--version'; do
    (cd "$B" && TERM=xterm timeout 20 script -qec "'$KEZ' '$args' >'$B/out'" /dev/null >"$B/tty" </dev/null)
    cases=$((cases + 1))
    grep -q $'\e\[2J' "$B/tty" && fail "$args cleared the terminal"
  done
fi

# --- every failure explains itself on standard error ------------------------
# The transcript stays as it was; standard error names the DOS path and the
# host path, the system's reason, and what mends it.

newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
old "$L/A"
H=$B/c  # drive C:'s directory, as the explanations show it
if posix; then
  hp() { printf '%s' "$1"; }  # a host path as kez shows it
  herepcbdat='PCBOARD.DAT (./PCBOARD.DAT here)'  # PCBOARD.DAT in the current directory, as kez shows it
  nofile='No such file or directory'
  cfix="kez: check the name, and that KEZ_DRIVE_C ($H) is the directory that holds drive C:."
else
  hp() { printf '%s' "$(drive "$1")"; }
  herepcbdat="PCBOARD.DAT ($(hp "$B/PCBOARD.DAT") here)"
  nofile='no such file (Windows error 2)'
  cfix="kez: check the name, and that KEZ_DRIVE_C ($(drive "$H")) is the directory that holds drive C:."
fi
CN=$(whereat "$H" PCB/CNAMES) D1=$(whereat "$H" PCB/DIR1.LST) PD=$(whereat "$H" PCB/PCBOARD.DAT)
named1="kez: conference 1 (setting 1) names c:\\pcb\\dir1.lst as its directory list, in c:\\pcb\\cnames$CN: correct it with the board's setup, or put the list right."
kez /c1
experr "kez: no /p was given, PCBDAT is not set, and $herepcbdat is not there: name the board's main configuration file, as in /pC:\\PCB\\PCBOARD.DAT."
expect "explained: no /p" 1 < <(cantopen '')
CDRIVE= kez "$PCB"
experr "kez: c:\\pcb\\pcboard.dat is on drive C:, which is not mapped to a directory here." \
  "kez: set KEZ_DRIVE_C to the directory that holds drive C:, or KEZ_DOSBOX_CONF to the board's DOSBox configuration."
posix && expect "explained: drive C: not mapped" 1 < <(cantopen 'c:\pcb\pcboard.dat')
rm -f "$T/wanterr"
kez '/pC:\PCB\PCB.DAT'
if posix; then pcbmissing=$H/PCB/pcb.dat; else pcbmissing=$H/pcb/pcb.dat; fi
experr "kez: c:\\pcb\\pcb.dat is $(hp "$pcbmissing") here: $nofile." "$cfix"
expect "explained: a missing main configuration file" 1 < <(cantopen 'c:\pcb\pcb.dat')
kez '/pC:\PCB'
if posix; then pcbdir=$H/PCB; else pcbdir=$H/pcb; fi
experr "kez: c:\\pcb is $(hp "$pcbdir") here: a directory, not a file." 'kez: name the file itself, not its directory.'
expect "explained: /p names a directory" 1 < <(cantopen 'c:\pcb')
kez "$PCB" /c8
experr "kez: conference 8 is past the board's last conference, 2: c:\\pcb\\cnames$CN holds 99 lines: give /c one of 0 to 2."
expect "explained: a conference past the last" 2 < <(early 'c:\pcb\cnames')
kez "$PCB" /c70000
experr "kez: conference 70000 is out of range: kez serves conferences 0 to 65535."
expect "explained: a conference out of range" 2 < <(early 'c:\pcb\cnames')
conferences 'C:\PCB\DIR0.LST' 'C:\PCB\DIR1.LST' -
kez "$PCB" /c2
experr "kez: conference 2 has no file area: line 97 of c:\\pcb\\cnames$CN is empty; give it one with the board's setup, or name another conference."
expect "explained: a conference with no file area" 1 < <(cantopen '')
lines 30 >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
experr "kez: c:\\pcb\\pcboard.dat$PD holds 30 lines, and its line 31 names the conference-names file." \
  "kez: /p must name the board's main configuration file, PCBOARD.DAT."
expect "explained: a main configuration file of 30 lines" 2 < <(early 'c:\pcb\pcboard.dat')
lines 30 '' >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
experr "kez: line 31 of c:\\pcb\\pcboard.dat$PD is empty: it names no conference-names file; correct it with the board's setup."
expect "explained: an empty line 31" 1 < <(cantopen '')
lines 30 'C:\PCB\CNAMES' >"$B/c/PCB/PCBOARD.DAT"
# A text file, or a list cut short, in a directory list's place.
printf 'Directory list for the games area\r\nsee below\r\n' >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
experr "kez: c:\\pcb\\dir1.lst$D1 holds 46 bytes, not a whole number of 96-byte records, so it may be no directory list." \
  "$named1"
expect "explained: a text file as the directory list" 2 < <(early 'c:\pcb\dir1.lst')
{ record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\B' | head -c 50; } >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
experr "kez: c:\\pcb\\dir1.lst$D1 holds 146 bytes, not a whole number of 96-byte records, so it may be no directory list." \
  "$named1"
expect "explained: a directory list cut short" 2 < <(early 'c:\pcb\dir1.lst')
kept "a directory list cut short: nothing is written" "$L/A"
# No file the board would not take for a list is one: a listing, a long
# text file of names (whole records by its size, a line feed in the first
# record's name), a line feed in a name, a list of several runs cut short.
# Nothing is written.
broken >"$L/A"; old "$L/A"
cp "$L/A" "$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
experr "kez: c:\\pcb\\dir1.lst$D1 holds $(stat -c %s "$L/A") bytes, not a whole number of 96-byte records, so it may be no directory list." \
  "$named1"
expect "a listing as the directory list" 2 < <(early 'c:\pcb\dir1.lst')
for i in $(seq 384); do printf 'C:\PCB\LISTS\A    .TXT\r\n'; done >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
experr "kez: record 1 of c:\\pcb\\dir1.lst$D1 names its listing with a control byte, so it may be no directory list." \
  "$named1"
expect "a text file of 100 records' size as the directory list" 2 < <(early 'c:\pcb\dir1.lst')
{ record 'C:\PCB\LISTS\A'; record $'C:\PCB\LISTS\A\nB'; } >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
expect "a line feed in a record's name" 2 < <(early 'c:\pcb\dir1.lst')
for i in $(seq 1200); do record 'C:\PCB\LISTS\A'; done | head -c 115000 >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
expect "a list of 1,200 records cut short in its last" 2 < <(early 'c:\pcb\dir1.lst')
kept "no list the board would refuse: nothing is written" "$L/A"
{ record 'C:\PCB\LISTS\A'; record ''; } >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
experr "kez: record 2 of c:\\pcb\\dir1.lst$D1, in conference 1 (setting 1), names no listing: give it one with the board's setup, or remove it."
expect "explained: a record that names no listing" 1 < <(cantopen '' '#  1  c:\pcb\lists\a')
same "a record that names no listing: the listing before it" "$L/A" < <(repaired)
broken >"$L/A"
if posix; then
  chmod 444 "$L/A"
  dirlist 'C:\PCB\LISTS\A'
  kez "$PCB" /c1
  experr "kez: C:\\PCB\\LISTS\\A is $H/PCB/LISTS/A here: read-only (mode 0444): nobody may write it, so it is not repaired." \
    'kez: make it writable (chmod u+w) to have it repaired; /n looks at it as it is.' \
    "kez: record 1 of c:\\pcb\\dir1.lst$D1, in conference 1 (setting 1), names C:\\PCB\\LISTS\\A."
  expect "explained: a read-only listing" 1 < <(cantopen 'C:\PCB\LISTS\A')
  chmod 644 "$L/A"
  mkfifo "$L/F"
  dirlist 'C:\PCB\LISTS\F'
  kez "$PCB" /c1
  experr "kez: C:\\PCB\\LISTS\\F is $H/PCB/LISTS/F here: a FIFO, not a regular file." \
    'kez: kez reads and repairs regular files only; name the file the board uses.' \
    "kez: record 1 of c:\\pcb\\dir1.lst$D1, in conference 1 (setting 1), names C:\\PCB\\LISTS\\F."
  expect "explained: a FIFO" 1 < <(cantopen 'C:\PCB\LISTS\F')
  if [ -r /proc/self/mem ]; then
    dirlist '/proc/self/mem'
    kez "$PCB" /c1
    experr 'kez: reading /proc/self/mem (/proc/self/mem here) failed: Input/output error.' \
      "kez: record 1 of c:\\pcb\\dir1.lst$D1, in conference 1 (setting 1), names /proc/self/mem."
    expect "explained: a read that fails" 4 < <(failed 4 '/proc/self/mem' 'Error Reading or Writing File' '#  1  /proc/self/mem')
  fi
else
  attrib_ro() { $EMU cmd /c attrib +r "$(drive "$1")" </dev/null >/dev/null 2>&1; }
  attrib_ro "$L/A"
  dirlist 'C:\PCB\LISTS\A'
  kez "$PCB" /c1
  experr "kez: C:\\PCB\\LISTS\\A is $(hp "$H/PCB/LISTS/A") here: read-only (its read-only attribute is set), so it is not repaired." \
    'kez: clear the attribute (attrib -r) to have it repaired; /n looks at it as it is.' \
    "kez: record 1 of c:\\pcb\\dir1.lst$D1, in conference 1 (setting 1), names C:\\PCB\\LISTS\\A."
  expect "explained: a read-only listing" 1 < <(cantopen 'C:\PCB\LISTS\A')
  $EMU cmd /c attrib -r "$(drive "$L/A")" </dev/null >/dev/null 2>&1
  dirlist 'C:\PCB\LISTS\AUX.DIR'
  kez "$PCB" /c1
  experr 'kez: C:\PCB\LISTS\AUX.DIR names a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), not a file.' \
    'kez: kez reads and repairs files on a disk only; name the file the board uses.' \
    "kez: record 1 of c:\\pcb\\dir1.lst$D1, in conference 1 (setting 1), names C:\\PCB\\LISTS\\AUX.DIR."
  expect "explained: a device name" 1 < <(cantopen 'C:\PCB\LISTS\AUX.DIR')
fi

# The DOSBox configuration's mistakes: a typo in a mount's directory, a
# mount commented out, a mount line kez cannot read, a relative path.
mv "$B/c" "$B/drive c"
C=$B/drive\ c
cf=$(drive "$B/dosbox.conf")
unmounted=("kez: c:\\pcb\\pcboard.dat is on drive C:, which $cf does not mount: a mount of a directory that does not exist, or one commented out, mounts nothing."
  'kez: mend the mount line of C: in its [autoexec] section, or set KEZ_DRIVE_C.')
for line in "mount c \"$(drive "$B/drive cc")\"" "rem mount c \"$(drive "$C")\"" "# mount c \"$(drive "$C")\""; do
  printf '[autoexec]\r\n%s\r\n' "$line" >"$B/dosbox.conf"
  KEZ_DOSBOX_CONF=$cf CDRIVE= kez "$PCB" /c1
  experr "${unmounted[@]}"
  expect "explained: C: unmapped by '$line'" 1 < <(cantopen 'c:\pcb\pcboard.dat')
done
# DOSBox 0.74-3 knows no "-t iso": that MOUNT fails, and C: stays free.
printf '[autoexec]\r\nmount c "%s" -t iso\r\n' "$(drive "$C")" >"$B/dosbox.conf"
KEZ_DOSBOX_CONF=$cf CDRIVE= kez "$PCB" /c1
experr "kez: c:\\pcb\\pcboard.dat is on drive C:, which $cf does not mount: a mount of a directory that does not exist, or one commented out, mounts nothing." \
  'kez: mend the mount line of C: in its [autoexec] section, or set KEZ_DRIVE_C.'
expect "explained: a mount line DOSBox refuses" 1 < <(cantopen 'c:\pcb\pcboard.dat')
printf '[autoexec]\r\nmount c bbs\r\n' >"$B/dosbox.conf"
KEZ_DOSBOX_CONF=$cf CDRIVE= kez "$PCB" /c1
experr "kez: $cf, line 2: C: is mounted from a relative path, which DOSBox takes from the directory it was started in; set KEZ_DRIVE_C to the directory DOSBox mounts there"
expect "explained: a relative mount" 1 < <(cantopen 'c:\pcb\pcboard.dat')
KEZ_DOSBOX_CONF=$(drive "$B/none.conf") CDRIVE= kez "$PCB" /c1
posix && experr "kez: the DOSBox configuration KEZ_DOSBOX_CONF names, $B/none.conf, cannot be read: $nofile." \
  'kez: set KEZ_DOSBOX_CONF to the file DOSBox runs the board with (dosbox -conf FILE), or unset it.'
expect "explained: a configuration that is missing" 1 < <(cantopen "$(drive "$B/none.conf")")

# --- /a goes past a bad listing -----------------------------------------------
# A listing that cannot be opened, read or written is reported in place, and
# its conference goes on with the next; /c still ends at it. With /n, a
# failure beside missing bars ends with 10 plus the failure's code.

stale() {
  newboard
  L=$B/c/PCB/LISTS
  for f in A B C D; do broken >"$L/$f"; done
  conferences 'C:\PCB\DIR0.LST' 'C:\PCB\DIR1.LST'
  { record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\GONE'; record 'C:\PCB\LISTS\B'; record 'C:\PCB\LISTS\RO'; record 'C:\PCB\LISTS\C'; } >"$B/c/PCB/DIR0.LST"
  record 'C:\PCB\LISTS\D' >"$B/c/PCB/DIR1.LST"
  broken >"$L/RO"
  if posix; then chmod 444 "$L/RO"; else $EMU cmd /c attrib +r "$(drive "$L/RO")" </dev/null >/dev/null 2>&1; fi
  mkdir -p "$B/c/PCB/NODE1"  # where the board, and its batch files, run
  : >"$B/c/PCB/KEZ.EXE"; : >"$B/c/PCB/kez.exe"  # where they look for kez, in DOS's case and Windows'
}
gone=("kez: C:\\PCB\\LISTS\\GONE is $(hp "$B/c/PCB/LISTS/GONE" | sed "s|/$n/|/__N__/|") here: $nofile.")
stale
walked=('Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a' '(C:\PCB\LISTS\GONE) Error Opening File!'
  '#  3  c:\pcb\lists\b' '(C:\PCB\LISTS\RO) Error Opening File!' '#  5  c:\pcb\lists\c'
  'Conference 1  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\d')
kez "$PCB" /a
expect "/a past a stale record and a read-only listing" 1 < <(cantopen 'C:\PCB\LISTS\GONE' "${walked[@]}")
cases=$((cases + 1))
tr -d '\r' <"$B/err" >"$B/err.lf"
[ "$(grep -c "^kez: C:\\\\PCB\\\\LISTS\\\\GONE is .*$nofile\.$" "$B/err.lf")" = 1 ] &&
  [ "$(grep -c "^kez: C:\\\\PCB\\\\LISTS\\\\RO is " "$B/err.lf")" = 1 ] &&
  [ "$(grep -c "^kez: record [24] of c:\\\\pcb\\\\dir0.lst .*, in conference 0 (setting 1), names " "$B/err.lf")" = 2 ] &&
  [ "$(wc -l <"$B/err.lf")" = 6 ] ||
  fail "/a past a stale record: standard error: $(cat "$B/err")"
for f in A B C D; do same "/a past a stale record repairs $f" "$L/$f" < <(repaired); done
same "/a past a stale record leaves the read-only listing" "$L/RO" < <(broken)
stale
kez "$PCB" /a /n
looked=('Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a  (1 line would get a bar)' '(C:\PCB\LISTS\GONE) Error Opening File!'
  '#  3  c:\pcb\lists\b  (1 line would get a bar)' '#  4  c:\pcb\lists\ro  (1 line would get a bar)'
  '#  5  c:\pcb\lists\c  (1 line would get a bar)' 'Conference 1  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\d  (1 line would get a bar)')
expect "/a /n: a failure and missing bars, 11" 11 < <(printf '%s' "$banner"; printf '%s\n' "${looked[@]}"
  printf '\n(C:\\PCB\\LISTS\\GONE) Error Opening File!\n(5 lines in 5 listings) Bars Missing!\nExiting w/ ErrorLevel 11.\n')
{ lines 30 'C:\PCB\DIR0.LST' ' ' ' '; lines 10; } >"$B/c/PCB/CNAMES"
kez "$PCB" /a /n
expect "/a /n: a conference-names file cut short and missing bars, 12" 12 < <(printf '%s' "$banner"
  printf '%s\n' "${looked[@]:0:6}" '(c:\pcb\cnames) Unexpected EOF or Out-Of-Sync!'
  printf '\n(c:\\pcb\\cnames) Unexpected EOF or Out-Of-Sync!\n(4 lines in 4 listings) Bars Missing!\nExiting w/ ErrorLevel 12.\n')
for f in A B C; do printf 'plain\r\n' >"$L/$f"; done
conferences 'C:\PCB\DIR0.LST'
kez "$PCB" /a /n
expect "/a /n: a failure, and the one listing that needs a bar is read-only" 11 < <(printf '%s' "$banner"
  printf '%s\n' 'Conference 0  c:\pcb\dir0.lst' '#  1  c:\pcb\lists\a  (0 lines would get a bar)' '(C:\PCB\LISTS\GONE) Error Opening File!' \
    '#  3  c:\pcb\lists\b  (0 lines would get a bar)' '#  4  c:\pcb\lists\ro  (1 line would get a bar)' '#  5  c:\pcb\lists\c  (0 lines would get a bar)'
  printf '\n(C:\\PCB\\LISTS\\GONE) Error Opening File!\n(1 line in 1 listing) Bars Missing!\nExiting w/ ErrorLevel 11.\n')
sp 33 >"$L/RO.NEW"; rm -f "$L/RO"
kez "$PCB" /a /n
expect "/a /n: a failure and no bar missing" 1 < <(cantopen 'C:\PCB\LISTS\GONE' 'Conference 0  c:\pcb\dir0.lst' \
  '#  1  c:\pcb\lists\a  (0 lines would get a bar)' '(C:\PCB\LISTS\GONE) Error Opening File!' \
  '#  3  c:\pcb\lists\b  (0 lines would get a bar)' '(C:\PCB\LISTS\RO) Error Opening File!' '#  5  c:\pcb\lists\c  (0 lines would get a bar)')
stale
kez "$PCB" /c0
expect "/c still ends at the stale record" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a')
same "/c: the listing after the stale record is not opened" "$L/B" < <(broken)
kez "$PCB" /c0 /n
expect "/c /n still ends at the stale record" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a  (0 lines would get a bar)')

# The README's look-then-repair ladder (examples/KEZEVENT.BAT), read as a
# DOS batch file reads it, on a board with a stale record and missing bars:
# the look finds both, the repair bars every listing it can.
# runbat FILE: its lines run as a DOS batch file runs them, on drive C:, the
# board's: SET and %NAME%, a change of drive or directory (CD, CD /D), IF
# NOT EXIST, kez's lines (KEZ.EXE, kez.exe or kez, by any path, a
# redirection of its output after it, a path from the current directory),
# IF ERRORLEVEL n (n and above), GOTO, and labels and ECHO lines (without
# their redirection) into the log.
runbat() {
  local -a prog; mapfile -t prog < <(tr -d '\r' <"$1")
  local pc=0 level=0 line log=$B/ladder.log cwd= v
  local -A vars=()
  : >"$log"
  # to LABEL: the line after it is the next.
  to() { pc=$(($(grep -n -i -x ":$1" < <(printf '%s\n' "${prog[@]}") | head -n 1 | cut -d: -f1) - 1)); }
  # onc PATH: a DOS path of C:, from the current directory where relative.
  onc() { local p=${1#[Cc]:}; p=${p//\\//}; [[ $p == /* ]] || p=$cwd/$p; printf '%s' "$B/c$p"; }
  while [ "$pc" -lt "${#prog[@]}" ]; do
    line=${prog[pc]}; pc=$((pc + 1))
    line=${line#"${line%%[! ]*}"}
    for v in "${!vars[@]}"; do line=${line//%$v%/${vars[$v]}}; done
    local first=${line%% *}
    case "$first" in *[\\/]KEZ.EXE | *[\\/]kez.exe | KEZ.EXE | kez) line="KEZ.EXE ${line#* }" ;; esac
    case "$line" in
      @ECHO\ OFF | REM\ * | [A-Za-z]:) ;;
      SET\ *=*) v=${line#SET }; vars[${v%%=*}]=${v#*=} ;;
      CD\ * | cd\ *) v=${line#* }; v=${v#/d }; v=${v#[Cc]:}; cwd=${v//\\//} ;;
      IF\ NOT\ EXIST\ *) v=${line#IF NOT EXIST }; [ -e "$(onc "${v%% *}")" ] || to "${v##* }" ;;
      ECHO\ *) echo "${line%%>>*}" >>"$log" ;;
      KEZ.EXE\ *)
        local args=${line#KEZ.EXE } out=/dev/null
        [[ $line != *' > '* ]] || out=$(onc "${line##*> }")
        args=${args%% >*}
        # shellcheck disable=SC2086
        (cd "$B/c$cwd" && KEZ_DRIVE_C=$(drive "$B/c") timeout 20 $EMU "$KEZ" $args >"$out" 2>>"$B/err"); level=$?
        echo "KEZ.EXE $args: $level" >>"$log" ;;
      IF\ ERRORLEVEL\ *)
        local rest=${line#IF ERRORLEVEL } n
        n=${rest%% *}
        [ "$level" -lt "$n" ] || to "${rest##* }" ;;
      GOTO\ *) to "${line#GOTO }" ;;
      :*) echo "$line" >>"$log" ;;
    esac
  done
}
stale
: >"$B/err"
runbat "$here/../examples/KEZEVENT.BAT"
cases=$((cases + 1))
[ "$(tr '\n' ' ' <"$B/ladder.log")" = 'KEZ.EXE /p..\PCBOARD.DAT /a /u /n /eKEZ.ERR: 11 :REPAIR KEZ.EXE /p..\PCBOARD.DAT /a /u /eKEZ.ERR: 1 :FAILED ECHO KEZ failed: see C:\PCB\NODE1\KEZ.ERR :DONE ' ] ||
  fail "KEZEVENT.BAT on a stale record and missing bars: $(cat "$B/ladder.log")"
for f in A B C D; do same "KEZEVENT.BAT on a stale record: listing $f" "$L/$f" < <(repaired); done
ladder=$(awk '/^## DOS$/ { exit } /^```bat$/ { on = 1; next } on && /^```$/ { exit } on' "$here/../README.md")
cases=$((cases + 1))
[ "$ladder" = "$(tr -d '\r' <"$here/../examples/KEZEVENT.BAT")" ] || fail "the README's look-then-repair ladder is not KEZEVENT.BAT"
# Every other ladder the documents show, run the same way on a board with a
# stale record in conference 0 (a ladder's /c4 taken as /c0): each reaches
# a failure's label, and none says the night went well.
n_ladders=0
while IFS= read -r -d '' bat; do
  n_ladders=$((n_ladders + 1))
  name=$(head -n 1 <<<"$bat")
  printf '%s\n' "$bat" | tail -n +2 | sed 's|/c[0-9][0-9]*|/c0|' >"$T/ladder.bat"
  stale
  : >"$B/err"
  runbat "$T/ladder.bat"
  cases=$((cases + 1))
  grep -q -x ':[A-Z]*' <(grep -v -x ':REPAIR\|:DONE' "$B/ladder.log") && ! grep -q -i 'repaired\|no listing needs' "$B/ladder.log" ||
    fail "$name, on a stale record: $(tr '\n' ' ' <"$B/ladder.log")"
done < <(perl -e 'local $/; for my $f (@ARGV) { open(my $h, "<", $f) or die; my $t = <$h>; $t =~ s/\r//g;
    my @b;
    if ($f =~ /\.md$/) { push @b, $1 while $t =~ /^ *```bat\n(.*?)^ *```$/msg }
    elsif ($f =~ /\.1$/) { push @b, $1 while $t =~ /^\.EX\n(.*?)^\.EE$/msg; s/\\e/\\/g for @b }
    else { push @b, $1 while $t =~ /^(    \@ECHO OFF\n(?:    .*\n)+)/mg }
    my $k = 0;
    for (@b) { next unless /IF ERRORLEVEL/; $k++; (my $x = $_) =~ s/^ +//mg; print "$f, ladder $k\n$x\0" } }' \
  "$here/../README.md" "$here/../doc/dos.md" "$here/../doc/windows.md" "$here/../doc/README.TXT" "$here/../doc/kez.1")
cases=$((cases + 1))
[ "$n_ladders" -ge 6 ] || fail "only $n_ladders ladders found in the documents"

# --- standard output that cannot take the transcript ------------------------
# The listings get their bars and nothing else, and the exit code tells how
# the repair went, whatever became of the transcript.

# streams NAME REDIRECTIONS: a board of three listings, kez run with its standard
# streams as the redirections say (closed ones among them), then the checks.
streams() {
  newboard
  L=$B/c/PCB/LISTS
  local f; for f in A B C; do { fline "NAME$f.ZIP" 12; printf '\r\n'; sp 40; printf 'more\r\n'; } >"$L/$f"; done
  dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\B' 'C:\PCB\LISTS\C'
  (cd "$B" && eval "KEZ_DRIVE_C=\$(drive \"\$B/c\") timeout 20 setsid -w \${KEZ_WRAP:-} \$EMU \"\$KEZ\" \"\$PCB\" /c1 $2"
   echo $? >"$B/code")
  cases=$((cases + 1))
  [ "$(cat "$B/code")" = 0 ] || fail "$1: exit code $(cat "$B/code"), wanted 0"
  for f in A B C; do
    same "$1: listing $f holds its bytes and a bar" "$L/$f" < <(fline "NAME$f.ZIP" 12; printf '\r\n%s%smore\r\n' "$(bar)" "$(sp 8)")
  done
}
for r in '>&- 2>/dev/null' '>&- 2>&-' '<&- >&- 2>&-' '<&- >&- 2>/dev/null' '>/dev/full 2>/dev/null'; do
  if ! posix && [[ $r == '<&- >&-'* ]]; then
    # wine's own connection to its server takes descriptors 0 and 1 then,
    # and the program is stopped at its first write, before it has begun.
    echo "skipped under the emulator: kez $r"
    continue
  fi
  streams "kez $r" "$r"
done
progress=('#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\b' '#  3  c:\pcb\lists\c')
for r in '<&-' '2>&-' '<&- 2>&-'; do
  streams "kez $r" "$r >\"\$B/out\""
  : >"$B/err"
  expect "kez $r: the transcript as ever" 0 < <(good "${progress[@]}")
done
# A reader that has gone away before kez writes a byte: without the reader,
# writes fail (and would raise SIGPIPE), but the repair goes on.
cat >"$T/noreader.pl" <<'END'
$SIG{PIPE} = "DEFAULT";
pipe(my $r, my $w) or die;
close $r;
open(STDOUT, ">&", $w) or die;
exec @ARGV or die;
END
KEZ_WRAP="perl $T/noreader.pl"
streams "kez writing to a pipe with no reader" '2>/dev/null'
KEZ_WRAP=

newboard
L=$B/c/PCB/LISTS
for f in B C; do broken >"$L/$f"; done
if posix && [ -r /proc/self/mem ]; then
  dirlist 'C:\PCB\LISTS\B' '/proc/self/mem' 'C:\PCB\LISTS\C'
  kez "$PCB" /c1
  expect "a listing whose reads fail" 4 < <(failed 4 '/proc/self/mem' 'Error Reading or Writing File' '#  1  c:\pcb\lists\b' '#  2  /proc/self/mem')
  same "the listing before the failure is repaired" "$L/B" < <(repaired)
  same "the listing after the failure is untouched" "$L/C" < <(broken)
fi

newboard
L=$B/c/PCB/LISTS
{ fileline; sp 40; } >"$L/ONE"
for i in $(seq 501); do record 'C:\PCB\LISTS\ONE'; done >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
progress=(); for i in $(seq 501); do progress+=("$(printf '#%3d  c:\\pcb\\lists\\one' "$i")"); done
expect "501 records: 501 progress lines, the last from a second run of the list" 0 < <(good "${progress[@]}")
same "one listing named 501 times gets one bar" "$L/ONE" < <(fileline; printf '%s%s' "$(bar)" "$(sp 8)")

# --- the board's own sample, run from its node --------------------------------
# The basic board a 15.22 install lays down: its paths are relative
# (PCBOARD.DAT's line 31 is ..\MAIN\CNAMES), and resolve from the node's
# directory, where the board itself runs. As it is, nothing changes; with
# its bars taken out, they come back byte for byte.
newboard
S=$B/c/PCB15
cp -r "$here/data/pcb1522-basic" "$S"; mkdir "$S/NODE1"
sample=('Conference 0  ..\gen\dir.lst' '#  1  ..\gen\dir1' '#  2  ..\gen\dir2' '#  3  ..\gen\dir3' '#  4  ..\gen\dir4'
  '#  5  ..\gen\dir5' '#  6  ..\gen\dir6' '#  7  ..\gen\dir7' '#  8  ..\main\public' '#  9  ..\main\private')
RUNIN=$S/NODE1 kez '/p..\PCBOARD.DAT' /a /u
expect "the sample board from its node" 0 < <(good "${sample[@]}")
cases=$((cases + 1))
diff -r "$here/data/pcb1522-basic" "$S" -x NODE1 >/dev/null || fail "the sample board from its node: a file changed"
for f in "$S"/GEN/DIR? "$S"/MAIN/PUBLIC "$S"/MAIN/PRIVATE; do perl -pi -e 's/^( {31})\|/$1 /' "$f"; done
cases=$((cases + 1))
! diff -r "$here/data/pcb1522-basic" "$S" -x NODE1 >/dev/null || fail "the sample board without its bars: no bar taken out"
RUNIN=$S/NODE1 kez '/p..\PCBOARD.DAT' /a /u
expect "the sample board without its bars" 0 < <(good "${sample[@]}")
cases=$((cases + 1))
diff -r "$here/data/pcb1522-basic" "$S" -x NODE1 >/dev/null || fail "the sample board without its bars: not as it was"
# Run from anywhere but a node directory, its relative paths lead nowhere,
# and the explanation says where each was looked for: the line and file
# that gave it, the directory it was resolved from, in its DOS form where a
# drive holds it, and what that made of it; where that directory is no node
# below the board, that the board runs from one. A conference past its
# CNAMES.@@@'s last record is given the range, as the text file's.
RUNIN=$S kez '/pPCBOARD.DAT' /a
experr "kez: ..\\main\\cnames is $(posix && echo "./../main/cnames here: $nofile" || echo "$(drive "$B/c")\\main\\cnames here: no such directory on its way (Windows error 3)")." \
  "kez: line 31 of pcboard.dat$(posix && echo ' (./PCBOARD.DAT here)' || echo " ($(drive "$S")\\pcboard.dat here)") names ..\\main\\cnames: from C:\\PCB15 (the current directory) that is C:\\MAIN\\CNAMES, which is not there; the board's paths are relative to a node directory below the board (for example C:\\PCB15\\NODE1): run kez from there."
expect "the sample board from its own directory: line 31 explained" 1 < <(cantopen '..\main\cnames')
RUNIN=$B kez '/p..\PCBOARD.DAT' /a
experr "kez: ..\\pcboard.dat is $(posix && echo ./../pcboard.dat || echo "$(drive "$T")\\pcboard.dat") here: $nofile." \
  "kez: /p names ..\\pcboard.dat: from $(posix && echo "$B" || drive "$B") (the current directory) that is $(posix && echo "$T/pcboard.dat" || drive "$T/PCBOARD.DAT"), which is not there; the board's paths are relative to a node directory below the board (for example C:\\PCB\\NODE1): run kez from there."
expect "a relative /p from a directory no drive holds" 1 < <(cantopen '..\pcboard.dat')
RUNIN=$S/NODE1 kez '/p..\PCBOARD.DAT' /c22
experr "kez: conference 22 is past the board's last conference, 21: ..\\main\\cnames.@@@$(posix && echo ' (./../MAIN/CNAMES.@@@ here)' || echo " ($(drive "$S")\\main\\cnames.@@@ here)") holds 22 records: give /c one of 0 to 21."
expect "a conference past the sample board's CNAMES.@@@" 2 < <(early '..\main\cnames.@@@')

# --- the log: /e -----------------------------------------------------------
# Every explanation that goes to standard error goes to the log too, with
# the host's line ends, appended; the file is made where missing, its name
# in capitals as DOS makes it, but only at its first line: a run with
# nothing to tell leaves it as it was. Each run's part begins with the date
# and time and the command line, and a run that wrote bars ends it with
# their count. Standard output and the exit code are as without it. A log
# that cannot be written costs the run nothing else.
# undate FILE: the log with each run's date as DATE, and its line ends LF.
undate() { tr -d '\r' <"$1" | sed -E 's/^[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9] kez /DATE kez /'; }
# dated FILE: the same into $B/dated, each date today's (or, past
# midnight, yesterday's).
dated() {
  undate "$1" >"$B/dated"
  cases=$((cases + 1))
  local day; for day in $(tr -d '\r' <"$1" | grep -o -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} kez ' | cut -c 1-10); do
    [ "$day" = "$(date +%Y-%m-%d)" ] || [ "$day" = "$(date -d yesterday +%Y-%m-%d)" ] || fail "$1: a run dated $day"
  done
}
lf() { tr -d '\r' <"$1"; }
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\GONE'
kez "$PCB" /c1 '/eC:\PCB\KEZ.LOG'
expect "/e: a stale record" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a')
cp "$B/err" "$B/err1"
dated "$B/c/PCB/KEZ.LOG"
same "/e: the log, a stale record: its date line, what standard error got, the bar" "$B/dated" \
  < <(echo 'DATE kez /pC:\PCB\PCBOARD.DAT /c1 /eC:\PCB\KEZ.LOG'; lf "$B/err1"; echo 'kez: wrote 1 bar in 1 listing.')
cp "$B/c/PCB/KEZ.LOG" "$B/log1"
kez "$PCB" /c1 /n '/eC:\PCB\kez.log'
expect "/e /n: the same failure, told again" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a  (0 lines would get a bar)')
dated "$B/c/PCB/KEZ.LOG"
same "/e /n: the second run's part appended" "$B/dated" \
  < <(undate "$B/log1"; echo 'DATE kez /pC:\PCB\PCBOARD.DAT /c1 /n /eC:\PCB\kez.log'; lf "$B/err")
cp "$B/c/PCB/KEZ.LOG" "$B/log2"
dirlist 'C:\PCB\LISTS\A'
kez "$PCB" /c1 '/eC:\PCB\KEZ.LOG'
expect "/e: a run that goes well" 0 < <(good '#  1  c:\pcb\lists\a')
same "/e: a run with nothing to tell leaves the log as it was" "$B/c/PCB/KEZ.LOG" <"$B/log2"
broken >"$L/A"; broken >"$L/B"; sp 33 >>"$L/A"
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\B'
kez "$PCB" /c1 '/eC:\PCB\KEZ.LOG'
expect "/e: a repair" 0 < <(good '#  1  c:\pcb\lists\a' '#  2  c:\pcb\lists\b')
dated "$B/c/PCB/KEZ.LOG"
same "/e: a repair's part: its date line and its count" "$B/dated" \
  < <(undate "$B/log2"; echo 'DATE kez /pC:\PCB\PCBOARD.DAT /c1 /eC:\PCB\KEZ.LOG'; echo 'kez: wrote 2 bars in 2 listings.')
rm "$B/c/PCB/KEZ.LOG"
kez "$PCB" /c1 /n '/eC:\PCB\KEZ.LOG'
expect "/e: a look with nothing to tell" 0 < <(good '#  1  c:\pcb\lists\a  (0 lines would get a bar)' '#  2  c:\pcb\lists\b  (0 lines would get a bar)')
cases=$((cases + 1))
[ ! -e "$B/c/PCB/KEZ.LOG" ] || fail "/e: a look with nothing to tell made the log"
broken >"$L/B"
kez "$PCB" /c1 /n '/eC:\PCB\KEZ.LOG'
expect "/e: a look that finds bars missing" 5 < <(failed 5 '1 line in 1 listing' 'Bars Missing' \
  '#  1  c:\pcb\lists\a  (0 lines would get a bar)' '#  2  c:\pcb\lists\b  (1 line would get a bar)')
cases=$((cases + 1))
[ ! -e "$B/c/PCB/KEZ.LOG" ] || fail "/e: a look that has nothing to explain made the log"
# A log that cannot be kept: told, and the run as without it.
dirlist 'C:\PCB\LISTS\A' 'C:\PCB\LISTS\GONE'
kez "$PCB" /c1 '/eC:\PCB\NODIR\KEZ.LOG'
expect "/e in a directory that is not there" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a')
cases=$((cases + 1))
if posix; then nodir="$B/c/PCB/nodir/KEZ.LOG: No such file or directory"; else nodir="$(drive "$B/c")\\pcb\\nodir\\KEZ.LOG: no such directory on its way (Windows error 3)"; fi
tr -d '\r' <"$B/err" | tail -n 1 | grep -q -x -F "kez: no log was kept in c:\\pcb\\nodir\\kez.log this run ($nodir): the explanations went to standard error only." ||
  fail "/e in a directory that is not there: not told: $(head -c 300 "$B/err")"
grep -q 'GONE' "$B/err" || fail "/e in a directory that is not there: the run's own explanation is missing"
[ ! -e "$B/c/PCB/NODIR" ] || fail "/e in a directory that is not there: a directory was made"
mkdir "$B/c/PCB/LOGDIR"
kez "$PCB" /c1 '/eC:\PCB\LOGDIR'
expect "/e naming a directory" 1 < <(cantopen 'C:\PCB\LISTS\GONE' '#  1  c:\pcb\lists\a')
# A command line refused is logged, wherever the /e stands on it: its
# explanation is the night's news.
kez "$PCB" /c1 /b '/eC:\PCB\KEZ.LOG'
expect "/e: a refused command line" 7 < <(refused /b)
dated "$B/c/PCB/KEZ.LOG"
same "/e: a refused command line is logged" "$B/dated" \
  < <(echo 'DATE kez /pC:\PCB\PCBOARD.DAT /c1 /b /eC:\PCB\KEZ.LOG'; lf "$B/err")

# --- the console ------------------------------------------------------------

newboard
if ! posix; then
  echo "skipped under the emulator: clearing a terminal"
elif command -v script >/dev/null; then
  # script gives kez a terminal of its own; standard output still goes to a file.
  (cd "$B" && KEZ_DRIVE_C=$B/c TERM=xterm timeout 20 script -qec "'$KEZ' '$PCB' /c1 >'$B/out'" /dev/null >"$B/tty" </dev/null)
  echo 0 >"$B/code"; : >"$B/err"
  expect "standard output holds no trace of the clearing" 0 < <(good)
  cases=$((cases + 1))
  grep -q $'\e\[H\e\[2J' "$B/tty" || fail "the terminal was not cleared: $(od -c "$B/tty" | head -n 3)"
else
  echo "skipped: no script(1) to give kez a terminal"
fi

summary
