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
sp 40 >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
lines 30 >"$B/c/PCB/SHORT.DAT"
exe=$(drive "$KEZ") here=$(drive "$B")
# An unquoted here-document keeps a backslash that no $, ` or \ follows.
# The appends stand first: "ECHO ... 1>>FILE" would redirect stream 1.
sed 's/$/\r/' >"$B/TEST.BAT" <<EOF2
@ECHO OFF
"$exe" /pC:\PCB\PCBOARD.DAT /c1 >"$here\GOOD.TXT"
IF ERRORLEVEL 1 GOTO BADGOOD
>>"$here\RESULTS.TXT" ECHO good run: errorlevel 0
:BADGOOD
"$exe" /pC:\PCB\MISSING.DAT /c1 >"$here\MISSING.TXT"
IF ERRORLEVEL 2 GOTO BADMISSING
IF NOT ERRORLEVEL 1 GOTO BADMISSING
>>"$here\RESULTS.TXT" ECHO missing file: errorlevel 1
:BADMISSING
"$exe" /pC:\PCB\SHORT.DAT /c1 >"$here\SHORT.TXT"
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
transcript() { cp "$B/$1.TXT" "$B/out" 2>/dev/null || : >"$B/out"; echo "$2" >"$B/code"; expect "the transcript of $1.TXT" "$2"; }
transcript GOOD 0 < <(good '#  1  c:\pcb\lists\a')
transcript MISSING 1 < <(cantopen 'c:\pcb\missing.dat')
transcript SHORT 2 < <(early 'c:\pcb\short.dat')
same "the listing is repaired" "$B/c/PCB/LISTS/A" < <(printf '%s%s' "$(bar)" "$(sp 8)")

# A batch file in code page 437 whose /p path holds byte 0x9A (U+00DC, Ü):
# cmd.exe reads it in the console's code page, and kez takes the path in the
# same, so the board is found, and a missing one is shown with the batch
# file's own byte, never with its ANSI reading (0xDC).
newboard
sp 32 >"$B/c/PCB/LISTS/A"
dirlist 'C:\PCB\LISTS\A'
mv "$B/c/PCB/PCBOARD.DAT" "$B/c/PCB/PCBÜ.DAT"
here=$(drive "$B")
{ printf '@ECHO OFF\n'
  printf '"%s" /pC:\\PCB\\PCB\x9a.DAT /c1 >"%s\\FOUND.TXT"\n' "$exe" "$here"
  printf 'IF ERRORLEVEL 1 GOTO NOTFOUND\n>>"%s\\RESULTS.TXT" ECHO found: errorlevel 0\n:NOTFOUND\n' "$here"
  printf '"%s" /pC:\\PCB\\GONE\x9a.DAT /c1 >"%s\\GONE.TXT"\n' "$exe" "$here"
  printf 'IF ERRORLEVEL 2 GOTO BADGONE\nIF NOT ERRORLEVEL 1 GOTO BADGONE\n>>"%s\\RESULTS.TXT" ECHO gone: errorlevel 1\n:BADGONE\n' "$here"
} | sed 's/$/\r/' >"$B/TEST.BAT"
(cd "$B" && KEZ_DRIVE_C=$(drive "$B/c") timeout 60 $EMU cmd /c "$here\TEST.BAT" </dev/null >"$B/cmd.out" 2>&1)
cases=$((cases + 1))
printf 'found: errorlevel 0\r\ngone: errorlevel 1\r\n' | cmp -s - "$B/RESULTS.TXT" ||
  fail "a /p path in code page 437: other ErrorLevels: $(cat "$B/RESULTS.TXT" "$B/cmd.out" 2>&1)"
: >"$B/err"
transcript FOUND 0 < <(good '#  1  c:\pcb\lists\a')
transcript GONE 1 < <(cantopen $'c:\\pcb\\gone\x9a.dat')
same "the listing of the board found by a code page 437 path" "$B/c/PCB/LISTS/A" < <(bar)
summary
