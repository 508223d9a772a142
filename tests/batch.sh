#!/usr/bin/env bash
# kez.exe called from a DOS batch file by cmd.exe, as sysops call it: the
# batch reads the ErrorLevel after a run that works (0), one whose main
# configuration file is missing (1) and one whose file ends too early (2),
# and the transcripts it redirected are compared byte for byte, CR LF and all.
#
#   KEZ_EMULATOR=wine tests/batch.sh path/to/kez.exe
source "$(dirname "$0")/lib.sh" "$1"
[ -n "$EMU" ] || { echo "batch.sh runs kez.exe under an emulator: set KEZ_EMULATOR"; exit 1; }

newboard
{ fileline; sp 40; } >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
lines 30 >"$B/c/PCB/SHORT.DAT"
exe=$(drive "$KEZ") here=$(drive "$B")
# An unquoted here-document keeps a backslash that no $, ` or \ follows.
# The appends stand first: "ECHO ... 1>>FILE" would redirect stream 1.
sed 's/$/\r/' >"$B/TEST.BAT" <<EOF2
@ECHO OFF
"$exe" /pC:\PCB\PCBOARD.DAT /c1 >"$here\GOOD.TXT" 2>"$here\GOOD.ERR"
IF ERRORLEVEL 1 GOTO BADGOOD
>>"$here\RESULTS.TXT" ECHO good run: errorlevel 0
:BADGOOD
"$exe" /pC:\PCB\MISSING.DAT /c1 >"$here\MISSING.TXT" 2>"$here\MISSING.ERR"
IF ERRORLEVEL 2 GOTO BADMISSING
IF NOT ERRORLEVEL 1 GOTO BADMISSING
>>"$here\RESULTS.TXT" ECHO missing file: errorlevel 1
:BADMISSING
"$exe" /pC:\PCB\SHORT.DAT /c1 >"$here\SHORT.TXT" 2>"$here\SHORT.ERR"
IF ERRORLEVEL 3 GOTO BADSHORT
IF NOT ERRORLEVEL 2 GOTO BADSHORT
>>"$here\RESULTS.TXT" ECHO short file: errorlevel 2
:BADSHORT
EOF2
(cd "$B" && KEZ_DRIVE_C=$(drive "$B/c") timeout 60 $EMU cmd /c "$here\TEST.BAT" </dev/null >"$B/cmd.out" 2>&1)
cases=$((cases + 1))
printf 'good run: errorlevel 0\r\nmissing file: errorlevel 1\r\nshort file: errorlevel 2\r\n' >"$B/want.results"
cmp -s "$B/want.results" "$B/RESULTS.TXT" ||
  fail "the batch saw other ErrorLevels: $(cat "$B/RESULTS.TXT" "$B/cmd.out" 2>&1)"
: >"$B/err"
# transcript NAME CODE < wanted: what the batch redirected to NAME.TXT.
# NAME.ERR, where the batch redirected standard error too, is checked as expect checks it.
transcript() {
  cp "$B/$1.TXT" "$B/out" 2>/dev/null || : >"$B/out"; echo "$2" >"$B/code"
  cp "$B/$1.ERR" "$B/err" 2>/dev/null || : >"$B/err"
  expect "the transcript of $1.TXT" "$2"
}
transcript GOOD 0 < <(good '#  1  c:\pcb\lists\a')
transcript MISSING 1 < <(cantopen 'c:\pcb\missing.dat')
transcript SHORT 2 < <(early 'c:\pcb\short.dat')
same "the listing is repaired" "$B/c/PCB/LISTS/A" < <(fileline; printf '%s%s' "$(bar)" "$(sp 8)")

# A batch file in code page 437 whose /p path holds byte 0x9A (U+00DC, Ü):
# cmd.exe reads it in the console's code page, and kez takes the path in the
# same, so the board is found, and a missing one is shown with the batch
# file's own byte, never with its ANSI reading (0xDC). Conference 2 of the
# same board names a listing by that byte, beside a decoy named by the ANSI
# reading (U+0161, š), and one by a name DOS cuts to 8.3; it is run through
# a \\?\ drive root and through one past 260 characters, set by the batch.
newboard
L=$B/c/PCB/LISTS
broken >"$L/A"
dirlist 'C:\PCB\LISTS\A'
{ record $'C:\\PCB\\LISTS\\MEN\x9a.DIR'; record 'C:\PCB\LISTS\UPLOADSNEW.DIR'; } >"$B/c/PCB/DIR2.LST"
mv "$B/c/PCB/PCBOARD.DAT" "$B/c/PCB/PCBÜ.DAT"
deep=$B/$(printf 'd%.0s' {1..60})/$(printf 'e%.0s' {1..60})/$(printf 'f%.0s' {1..60})/$(printf 'g%.0s' {1..60})
mkdir -p "$deep"
for f in MENÜ.DIR MENš.DIR UPLOADSN.DIR; do broken >"$L/$f"; done
cp -r "$B/c" "$deep/c"
old "$L/MENš.DIR" "$deep/c/PCB/LISTS/MENš.DIR"
here=$(drive "$B")
# ok NAME CODE: a line of RESULTS.TXT where the last run ended with CODE.
ok() {
  printf 'IF ERRORLEVEL %d GOTO NOT%s\n' $(($2 + 1)) "$1"
  [ "$2" = 0 ] || printf 'IF NOT ERRORLEVEL %d GOTO NOT%s\n' "$2" "$1"
  printf '>>"%s\\RESULTS.TXT" ECHO %s: errorlevel %d\n:NOT%s\n' "$here" "$1" "$2" "$1"
}
{ printf '@ECHO OFF\n'
  printf '"%s" /pC:\\PCB\\PCB\x9a.DAT /c1 >"%s\\FOUND.TXT"\n' "$exe" "$here"; ok FOUND 0
  printf '"%s" /pC:\\PCB\\GONE\x9a.DAT /c1 >"%s\\GONE.TXT" 2>"%s\\GONE.ERR"\n' "$exe" "$here" "$here"; ok GONE 1
  printf 'SET KEZ_DRIVE_C=\\\\?\\%s\n' "$(drive "$B/c")"
  printf '"%s" /pC:\\PCB\\PCB\x9a.DAT /c2 >"%s\\LONGFORM.TXT"\n' "$exe" "$here"; ok LONGFORM 0
  printf 'SET KEZ_DRIVE_C=%s\n' "$(drive "$deep/c")"
  printf '"%s" /pC:\\PCB\\PCB\x9a.DAT /c2 >"%s\\DEEP.TXT"\n' "$exe" "$here"; ok DEEP 0
} | sed 's/$/\r/' >"$B/TEST.BAT"
(cd "$B" && KEZ_DRIVE_C=$(drive "$B/c") timeout 60 $EMU cmd /c "$here\TEST.BAT" </dev/null >"$B/cmd.out" 2>&1)
cases=$((cases + 1))
printf 'FOUND: errorlevel 0\r\nGONE: errorlevel 1\r\nLONGFORM: errorlevel 0\r\nDEEP: errorlevel 0\r\n' | cmp -s - "$B/RESULTS.TXT" ||
  fail "a batch file in code page 437: other ErrorLevels: $(cat "$B/RESULTS.TXT" "$B/cmd.out" 2>&1)"
: >"$B/err"
conf2=($'#  1  c:\\pcb\\lists\\men\x9a.dir' '#  2  c:\pcb\lists\uploadsnew.dir')
transcript FOUND 0 < <(good '#  1  c:\pcb\lists\a')
# The explanation shows the path's bytes as the batch file holds them, in code page 437.
experr $'kez: c:\\pcb\\gone\x9a.dat is '"$(drive "$B/c")"$'\\pcb\\gone\x9a.dat here: no such file (Windows error 2).' \
  "kez: check the name, and that KEZ_DRIVE_C ($(drive "$B/c")) is the directory that holds drive C:."
transcript GONE 1 < <(cantopen $'c:\\pcb\\gone\x9a.dat')
transcript LONGFORM 0 < <(good "${conf2[@]}")
transcript DEEP 0 < <(good "${conf2[@]}")
same "the listing of the board found by a code page 437 path" "$L/A" < <(repaired)
for d in "$B/c" "$deep/c"; do
  for f in MENÜ.DIR UPLOADSN.DIR; do same "the listing $f under $(drive "$d" | wc -c) characters" "$d/PCB/LISTS/$f" < <(repaired); done
  same "the decoy named by the ANSI reading" "$d/PCB/LISTS/MENš.DIR" < <(broken)
  kept "the decoy named by the ANSI reading" "$d/PCB/LISTS/MENš.DIR"
done

# The README's Task Scheduler line, its command run by cmd as the scheduler
# runs it: KEZ_DOSBOX_CONF alone maps the board, through a mount of a
# directory whose name holds a space, in the Windows form.
newboard
broken >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
mv "$B/c" "$B/DRIVE C"
printf '[autoexec]\r\nmount c "%s"\r\n' "$(drive "$B/DRIVE C")" >"$B/dosbox.conf"
task=$(sed -n 's/^ *schtasks .* \/tr "\(.*\)"$/\1/p' "$(dirname "$0")/../doc/windows.md")
cases=$((cases + 1))
[ -n "$task" ] || fail "no schtasks line in the README"
task=${task//'C:\BBS\dosbox.conf'/$(drive "$B/dosbox.conf")}
task=${task//'C:\BBS\KEZ.EXE'/$exe}
task=${task//'C:\BBS\KEZ.LOG'/$(drive "$B/KEZ.LOG")}
(cd "$B" && env -u KEZ_DRIVE_C timeout 60 $EMU ${task%% /c *} /c "${task#* /c }" </dev/null >"$B/cmd.out" 2>&1)
cp "$B/KEZ.LOG" "$B/out" 2>/dev/null || : >"$B/out"; echo 0 >"$B/code"; : >"$B/err"
expect "the README's Task Scheduler line: its log" 0 < <(good 'Conference 0  c:\pcb\dir0.lst' \
  'Conference 1  c:\pcb\dir1.lst' '#  1  c:\pcb\lists\a' 'Conference 2  c:\pcb\dir2.lst')
same "the README's Task Scheduler line: the listing" "$B/DRIVE C/PCB/LISTS/A" < <(repaired)
# The README's ladders run by cmd on a board with a stale record and
# listings that need a bar: KEZEVENT.BAT looks (11), then repairs every
# listing it can; the Windows ladder, on conference 0, tells the failure.
src=$(dirname "$0")/..
newboard
L=$B/c/PCB/LISTS
for f in A B C; do broken >"$L/$f"; done
{ record 'C:\PCB\LISTS\A'; record 'C:\PCB\LISTS\GONE'; record 'C:\PCB\LISTS\B'; } >"$B/c/PCB/DIR0.LST"
record 'C:\PCB\LISTS\C' >"$B/c/PCB/DIR1.LST"
cp "$KEZ" "$B/c/PCB/KEZ.EXE"
pcbhere=$(drive "$B/c/PCB")
# Its logs go where cmd finds the board: C: is wine's own drive to cmd.
sed "s|> C:\\\\PCB\\\\|> $(printf '%s' "$pcbhere" | sed 's/\\/\\\\/g')\\\\|" "$src/examples/KEZEVENT.BAT" | sed 's/$/\r/' >"$B/c/PCB/KEZEVENT.BAT"
winladder=$(awk '/^```bat$/ { on = 1; next } on && /^```$/ { exit } on' "$src/doc/windows.md")
cases=$((cases + 1))
[ -n "$winladder" ] || fail "no batch file in the README's Windows section"
printf '%s\n' "$winladder" | sed 's|/c4|/c0|; s/$/\r/' >"$B/c/PCB/WIN.BAT"
(cd "$B/c/PCB" && KEZ_DRIVE_C=$(drive "$B/c") timeout 60 $EMU cmd /c KEZEVENT.BAT </dev/null >"$B/event.out" 2>&1)
cases=$((cases + 1))
grep -q '^(C:\\PCB\\LISTS\\GONE) Error Opening File!.$' "$B/c/PCB/LOOK.LOG" && grep -q '^Exiting w/ ErrorLevel 11.' "$B/c/PCB/LOOK.LOG" ||
  fail "KEZEVENT.BAT on a stale record: the look: $(tail -n 3 "$B/c/PCB/LOOK.LOG" 2>&1)"
cases=$((cases + 1))
grep -q '^Exiting w/ ErrorLevel 1.' "$B/c/PCB/KEZ.LOG" || fail "KEZEVENT.BAT on a stale record: no repair: $(cat "$B/event.out")"
for f in A B C; do same "KEZEVENT.BAT on a stale record: listing $f" "$L/$f" < <(repaired); done
(cd "$B/c/PCB" && KEZ_DRIVE_C=$(drive "$B/c") timeout 60 $EMU cmd /c WIN.BAT </dev/null >"$B/win.out" 2>"$B/win.err")
cases=$((cases + 1))
grep -q '^A file could not be opened.' "$B/win.out" || fail "the README's Windows ladder on a stale record: $(cat "$B/win.out")"
grep -q '^kez: C:\\PCB\\LISTS\\GONE is ' "$B/win.err" || fail "the README's Windows ladder: no explanation: $(cat "$B/win.err")"
summary
