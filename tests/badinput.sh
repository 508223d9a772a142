#!/usr/bin/env bash
# kez fed what it should never get: configuration files of random bytes,
# huge lines, no line ends, binary noise, thousands of arguments of any
# bytes. Whatever happens, it must end with the closing line for its exit
# code, with the report line that code calls for, and never crash or hang.
#
#   tests/badinput.sh path/to/kez path/to/noise
source "$(dirname "$0")/lib.sh" "$1"
NOISE=$2
msgs=("" "Error Opening File" "Unexpected EOF or Out-Of-Sync" "" "Error Reading or Writing File" "Bars Missing" ""
  "Argument Refused")
tried=0

# ended NAME: the last run ended as a run must, whatever its code.
ended() {
  cases=$((cases + 1)) tried=$((tried + 1))
  local code; code=$(cat "$B/code")
  case "$code" in
    0 | 1 | 2 | 4 | 5 | 7 | 11 | 12 | 14) ;;
    *) fail "$1: exit code $code"; return ;;
  esac
  local out=$B/out
  if ! posix; then  # every line end CR LF, then read as LF
    grep -q $'[^\r]$\|^$' "$out" && fail "$1: a line end without its CR"
    tr -d '\r' <"$out" >"$B/out.lf"; out=$B/out.lf
  fi
  [ "$(head -c ${#banner} "$out")" = "${banner%$'\n\n'}" ] || fail "$1: no banner"
  [ "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' ] || fail "$1: the output does not end with a line end"
  [ "$(tail -n 1 "$out")" = "Exiting w/ ErrorLevel $code." ] || fail "$1: closing line $(tail -n 1 "$out" | head -c 80)"
  # A cause is printed as held, and a path from a shifted record can hold a
  # line feed, so the report is found from the end of the output.
  # /a /n with a failure and bars missing: the failure's line, then the count's.
  local last=$code before=
  if [ "$code" -gt 10 ]; then last=5 before=${msgs[$((code - 10))]}; fi
  if [ "$code" != 0 ]; then
    local tail; tail=$(tail -c 600 "$out")
    case "$tail" in
      *$'\n('*") ${msgs[$last]}!"$'\n'"Exiting w/ ErrorLevel $code.") ;;
      *) fail "$1: no report line for code $code" ;;
    esac
    case "$tail" in
      *") $before!"$'\n('*) ;;
      *) [ -z "$before" ] || fail "$1: no report of the failure before the count, for code $code" ;;
    esac
  fi
  checkerr "$1" "$code"
}

# --- random configuration files, one stage deeper each time ---------------
for seed in $(seq 1 150); do
  newboard
  kind=text; [ $((seed % 4)) = 0 ] && kind=bytes
  len=$(( (seed * 7919) % 20000 ))
  case $((seed % 3)) in
    0) $EMU "$NOISE" "$seed" "$len" "$kind" >"$B/c/PCB/PCBOARD.DAT" ;;
    1) $EMU "$NOISE" "$seed" "$len" "$kind" >"$B/c/PCB/CNAMES" ;;
    2) $EMU "$NOISE" "$seed" "$len" "$kind" >"$B/c/PCB/DIR1.LST"
       { record 'C:\PCB\LISTS\A'; $EMU "$NOISE" "$seed" 960 text; } >"$B/c/PCB/DIR2.LST"
       $EMU "$NOISE" "$((seed + 1000))" 5000 text >"$B/c/PCB/LISTS/A" ;;
  esac
  cnf=$(( seed % 5 == 4 ? -seed : seed % 3 ))
  kez "$PCB" "/c$cnf"
  ended "random $kind, $len bytes, seed $seed, conference $cnf"
  # Every conference of the same noise, looked at: /n writes nothing.
  kez "$PCB" /a /n
  ended "random $kind, $len bytes, seed $seed, every conference"
done

# --- DOSBox configurations of noise ----------------------------------------------
# An [autoexec] of random text and bytes, with mount lines of random words
# among them: the run ends as a run must, whatever drives it maps.
for seed in $(seq 1 40); do
  newboard
  kind=text; [ $((seed % 3)) = 0 ] && kind=bytes
  { printf '[autoexec]\r\n'
    for w in $($EMU "$NOISE" "$seed" 400 text | tr -cd 'a-zA-Z0-9 \n' | head -c 300); do
      # Relative paths refuse their drives; missing absolute ones mount nothing.
      if [ $((seed % 2)) = 0 ]; then printf 'mount %s /%s\r\n' "${w:0:1}" "$w"; else printf 'mount %s %s\r\n' "${w:0:1}" "$w"; fi
    done
    printf 'mount c "%s"\r\n' "$(drive "$B/c")"
    $EMU "$NOISE" "$seed" $(( (seed * 7919) % 20000 )) "$kind"
  } >"$B/dosbox.conf"
  KEZ_DOSBOX_CONF=$(drive "$B/dosbox.conf") CDRIVE= kez "$PCB" /a /n
  CONFERR=$(drive "$B/dosbox.conf") ended "a DOSBox configuration of random $kind, seed $seed"
done
newboard
$EMU "$NOISE" 9 3000000 line >"$B/dosbox.conf"
KEZ_DOSBOX_CONF=$(drive "$B/dosbox.conf") CDRIVE= kez "$PCB" /c1
expect "a DOSBox configuration of one 3 MB line" 1 < <(cantopen 'c:\pcb\pcboard.dat')

# --- huge lines and no line ends ----------------------------------------------
newboard
$EMU "$NOISE" 1 5000000 line >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
ended "a main configuration file of one 5 MB line"
$EMU "$NOISE" 2 3000 line >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
expect "3000 bytes and no line end: fewer than 31 reads" 2 < <(early 'c:\pcb\pcboard.dat')
{ lines 30; $EMU "$NOISE" 3 1000000 line; printf '\r\n'; } >"$B/c/PCB/PCBOARD.DAT"
kez "$PCB"
ended "a 1 MB line 31"
{ lines 30 'C:\PCB\CNAMES'; } >"$B/c/PCB/PCBOARD.DAT"
$EMU "$NOISE" 4 3000000 bytes >"$B/c/PCB/CNAMES"
kez "$PCB" /c7
ended "a conference-names file of binary noise"
kez "$PCB" /a /n
ended "a conference-names file of binary noise, every conference"
newboard
$EMU "$NOISE" 5 200000 bytes >"$B/c/PCB/DIR1.LST"
kez "$PCB" /c1
ended "a directory list of binary noise"

# --- arguments ------------------------------------------------------------------
# A Windows command line holds at most 32767 characters.
if posix; then switches=5000 bytes=200000; else switches=3000 bytes=20000; fi
newboard
args=()
for ((i = 1; i <= switches; i++)); do args+=("/c$i"); done
kez "${args[@]}" "$PCB"
expect "$switches /c switches: the last one counts" 2 < <(early 'c:\pcb\cnames')
mapfile -d '' -t args < <($EMU "$NOISE" 6 "$bytes" bytes)
kez "${args[@]}"
ended "${#args[@]} arguments of random bytes"
mapfile -d '' -t args < <($EMU "$NOISE" 7 $((bytes / 2)) text)
kez "${args[@]}" "$PCB" /c1
ended "${#args[@]} arguments of configuration-like noise, then a board"
long=$($EMU "$NOISE" 8 $((bytes / 2)) line | tr -d '\0')
kez "/p$long"
ended "a /p switch of ${#long} bytes"
kez "$long" "/c$long" "/c-$long"
ended "other arguments of ${#long} bytes"

echo "$tried runs on bad input"
summary
