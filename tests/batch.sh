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

# The Task Scheduler starts a task in C:\windows\system32: each task and
# batch file below runs from there, as it would.
sys32=$(wine winepath.exe -u 'C:\windows\system32' 2>/dev/null | tr -d '\r')
[ -d "$sys32" ] || { fail "wine has no C:\\windows\\system32 here"; summary; exit 1; }
src=$(dirname "$0")/..

# doc/windows.md's Task Scheduler line, its command run by cmd as the
# scheduler runs it: KEZ_DOSBOX_CONF alone maps the board, PCBoard 15.22's
# sample board with a lost bar, mounted as C: from a folder in quotes, the
# task changing to its node folder.
n=$((n + 1)); B=$T/$n
nightboard "$B/C" lost
printf '[autoexec]\r\nmount c "%s"\r\n' "$(drive "$B/C")" >"$B/dosbox.conf"
task=$(sed -n 's/^ *schtasks .* \/tr "\(.*\)"$/\1/p' "$src/doc/windows.md")
cases=$((cases + 1))
[ -n "$task" ] || fail "no schtasks line in doc/windows.md"
[[ $task == *'&& cd /d C:\BBS\C\PCB\NODE1 && C:\BBS\KEZ.EXE '* ]] || fail "doc/windows.md's task runs from no node folder, or names kez by no whole path: $task"
task=${task//'C:\BBS\dosbox.conf'/$(drive "$B/dosbox.conf")}
task=${task//'C:\BBS\C'/$(drive "$B/C")}
task=${task//'C:\BBS\KEZ.EXE'/$exe}
(cd "$sys32" && env -u KEZ_DRIVE_C timeout 60 $EMU ${task%% /c *} /c "${task#* /c }" </dev/null >"$B/cmd.out" 2>&1; echo $? >"$B/code")
N=$B/C/PCB/NODE1
cp "$N/KEZ.LOG" "$B/out" 2>/dev/null || : >"$B/out"; : >"$B/err"
expect "doc/windows.md's Task Scheduler line: its log" 0 < <(good 'Conference 0  ..\gen\dir.lst' '#  1  ..\gen\dir1' \
  '#  2  ..\gen\dir2' '#  3  ..\gen\dir3' '#  4  ..\gen\dir4' '#  5  ..\gen\dir5' '#  6  ..\gen\dir6' '#  7  ..\gen\dir7' \
  '#  8  ..\main\public' '#  9  ..\main\private')
nightlog "doc/windows.md's Task Scheduler line" lost "$N/KEZ.ERR" 'kez /p..\PCBOARD.DAT /a /u /eKEZ.ERR'
nightfiles "doc/windows.md's Task Scheduler line" lost "$B/C"

# KEZEVENT.BAT, run by cmd from C:\windows\system32 as the board's event
# would be, only its SET lines edited for the test's drive and folders, on
# PCBoard 15.22's sample board, one night for each thing that goes wrong
# (lib.sh's nights), beside the Windows ladder of doc/windows.md, whose
# folders are the board's.
winladder=$(awk '/^```bat$/ { on = 1; next } on && /^```$/ { exit } on' "$src/doc/windows.md")
cases=$((cases + 1))
[ -n "$winladder" ] || fail "no batch file in doc/windows.md"
for night in $nights; do
  n=$((n + 1)); B=$T/$n
  nightboard "$B/c" "$night"
  P=$(drive "$B/c/PCB")
  [ "$night" = nokez ] || cp "$KEZ" "$B/c/PCB/KEZ.EXE"
  sed -e "s|^SET KEZDRIVE=.*|SET KEZDRIVE=${P%%:*}:|" -e "s|^SET KEZNODE=.*|SET KEZNODE=$(printf '%s' "${P#*:}\\NODE1" | sed 's/\\/\\\\/g')|" \
    -e "s|^SET KEZEXE=.*|SET KEZEXE=$(printf '%s' "$P\\KEZ.EXE" | sed 's/\\/\\\\/g')|" -e 's/$/\r/' "$src/examples/KEZEVENT.BAT" >"$B/c/PCB/KEZEVENT.BAT"
  [ "$night" != mistyped ] || sed -i 's|^\(%KEZEXE% .*\) /n |\1 /b |' "$B/c/PCB/KEZEVENT.BAT"
  [ "$night" != readonly ] || $EMU cmd /c attrib +r "$P\\GEN\\DIR1" </dev/null >/dev/null 2>&1
  (cd "$sys32" && env -u KEZ_DRIVE_C timeout 120 $EMU cmd /c "$P\\KEZEVENT.BAT" </dev/null >"$B/event.out" 2>&1)
  N=$B/c/PCB/NODE1
  name="KEZEVENT.BAT under cmd, night $night"
  case $night in
    good) said='KEZ: no listing needs a bar' ;;
    lost) said='KEZ: listings repaired, the bars counted in KEZ.ERR' ;;
    missing | readonly) said="KEZ failed: see $P\\NODE1\\KEZ.ERR" ;;
    mistyped) said="KEZ: argument refused: see $P\\NODE1\\KEZ.ERR" ;;
    nokez) said="KEZ: $P\\KEZ.EXE is not there: nothing looked at or repaired" ;;
  esac
  same "$name: EVENT.LOG" "$N/EVENT.LOG" < <(printf '%s\r\n' "$said")
  look='kez /p..\PCBOARD.DAT /a /u /n /eKEZ.ERR' repair='kez /p..\PCBOARD.DAT /a /u /eKEZ.ERR'
  case $night in
    missing) nightlog "$name" "$night" "$N/KEZ.ERR" "$look"$'\n'"$repair" \
      "kez: record 3 of ..\\gen\\dir.lst ($P\\gen\\dir.lst here), in conference 0 (Main Board), names ..\\GEN\\DIR3: from $P\\NODE1 (the current directory) that is $P\\GEN\\DIR3, which is not there: correct it with the board's setup, or put the listing back." ;;
    readonly) nightlog "$name" "$night" "$N/KEZ.ERR" "$look"$'\n'"$repair" \
      "kez: ..\\GEN\\DIR1 is $P\\GEN\\DIR1 here: read-only (its read-only attribute is set), so it is not repaired." ;;
    mistyped) nightlog "$name" "$night" "$N/KEZ.ERR" "${look/ \/n / /b }" \
      'kez: /b is refused: kez has no switch /b, and passing it over would run another job than the one meant.' ;;
    *) nightlog "$name" "$night" "$N/KEZ.ERR" "$repair" ;;
  esac
  nightfiles "$name" "$night" "$B/c"
  [ "$night" != readonly ] || $EMU cmd /c attrib -r "$P\\GEN\\DIR1" </dev/null >/dev/null 2>&1
done
# The Windows ladder, on the missing listing's night.
n=$((n + 1)); B=$T/$n
nightboard "$B/c" missing
P=$(drive "$B/c/PCB")
cp "$KEZ" "$B/c/PCB/KEZ.EXE"
printf '%s\n' "$winladder" | sed "s|C:\\\\PCB|$(printf '%s' "$P" | sed 's/\\/\\\\/g')|g; s|/c4|/c0|; s/\$/\r/" >"$B/c/PCB/WIN.BAT"
(cd "$sys32" && env -u KEZ_DRIVE_C timeout 60 $EMU cmd /c "$P\\WIN.BAT" </dev/null >"$B/win.out" 2>"$B/win.err")
cases=$((cases + 1))
grep -q '^A file could not be opened: see KEZ.ERR.' "$B/win.out" || fail "doc/windows.md's ladder on a missing listing: $(cat "$B/win.out")"
nightlog "doc/windows.md's ladder on a missing listing" missing "$B/c/PCB/NODE1/KEZ.ERR" 'kez /p..\PCBOARD.DAT /c0 /u /eKEZ.ERR'
summary
