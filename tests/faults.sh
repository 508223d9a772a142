#!/usr/bin/env bash
# kez under faults it cannot prevent: killed part way through a repair, a
# listing growing while it is repaired, one saved in place by another
# program with every byte moved along, and two runs on one board at once.
#
#   tests/faults.sh path/to/kez path/to/mklisting path/to/oldornew path/to/barsonly
source "$(dirname "$0")/lib.sh" "$1"
MK=$2 OLDORNEW=$3 BARSONLY=$4

newboard
L=$B/c/PCB/LISTS
dirlist 'C:\PCB\LISTS\BIG'
$EMU "$MK" 150 >"$B/orig"
cp "$B/orig" "$L/BIG"
kez "$PCB" /c1
expect "a big listing" 0 < <(good '#  1  c:\pcb\lists\big')
mv "$L/BIG" "$B/ref"
size=$(stat -c %s "$B/orig")
# start: kez in the background on a fresh copy of the big listing; $pid is kez.
start() {
  cp "$B/orig" "$L/BIG"; cat "$L/BIG" >/dev/null
  (cd "$B" && KEZ_DRIVE_C=$(drive "$B/c") exec $EMU "$KEZ" "$PCB" /c1 >"$B/out" 2>"$B/err") &
  pid=$!
}

# --- SIGKILL part way: every byte old or new, and a second run finishes ---
mid=0 tries=0
for delay in 0.005 0.01 0.015 0.02 0.03 0.04 0.05 0.07 0.1 0.15 0.2 0.3; do
  start
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  tries=$((tries + 1)) cases=$((cases + 1))
  if result=$($EMU "$OLDORNEW" "$B/orig" "$B/ref" "$L/BIG"); then
    case "$result" in *" 0 repaired"* | *" 0 not yet") ;; *) mid=$((mid + 1)) ;; esac
  else
    fail "killed after ${delay}s: $result"
  fi
  kez "$PCB" /c1
  expect "the run after a kill" 0 < <(good '#  1  c:\pcb\lists\big')
  same "the run after a kill completes the repair" "$L/BIG" <"$B/ref"
done
cases=$((cases + 1))
[ "$mid" -gt 0 ] || fail "none of $tries kills landed in the middle of a repair"
echo "$mid of $tries kills landed in the middle of a repair; each left every byte old or new"

# --- lines appended while the listing is repaired (an upload arriving) -----
appended=0
for round in 1 2 3; do
  : >"$B/appended"
  start
  i=0
  while kill -0 "$pid" 2>/dev/null; do
    printf -v line 'UP%06d.ZIP   %6d  12-22-26  Arrived during the repair\r\n%31s| uploaded by a caller\r\n' "$i" "$i" ''
    printf '%s' "$line" >>"$L/BIG"
    printf '%s' "$line" >>"$B/appended"
    i=$((i + 1))
  done
  wait "$pid"; echo $? >"$B/code"
  expect "a run while lines are appended" 0 < <(good '#  1  c:\pcb\lists\big')
  head -c "$size" "$L/BIG" >"$B/under"
  same "the listing under the appended lines is repaired" "$B/under" <"$B/ref"
  tail -c +$((size + 1)) "$L/BIG" >"$B/over"
  same "the appended lines arrive intact" "$B/over" <"$B/appended"
  appended=$((appended + i))
done
echo "$appended lines appended during 3 repairs, all intact"

# --- the listing saved in place by another program, every byte moved along --
# An upload processor saves the listing with a new file's line in front, its
# length kept, while kez is stopped part way, between reading a block and
# writing its bars. Every bar it writes after that must stand where the saved
# listing's line asks for one: none in a description's column 16.
perl -e 'for $i (1 .. 1200000) { printf "%s\r\n", $i % 40 ? sprintf("FILE%05d.ZIP  %6d  12-22-26  A door game, with a table", $i % 99999, $i) : (" " x 40) . "and a second line" }' \
  >"$B/sorig"
{ printf 'NEW.ZIP  1 new\r\n'; head -c $(($(stat -c %s "$B/sorig") - 16)) "$B/sorig"; } >"$B/saved"
record 'C:\PCB\LISTS\SAVED' >"$B/c/PCB/DIR2.LST"
stopped=0
for delay in 0.001 0.003 0.006 0.01 0.02; do
  cp "$B/sorig" "$L/SAVED"; cat "$L/SAVED" >/dev/null
  (cd "$B" && KEZ_DRIVE_C=$(drive "$B/c") exec $EMU "$KEZ" "$PCB" /c2 >"$B/out" 2>"$B/err") &
  pid=$!
  sleep "$delay"
  if kill -STOP "$pid" 2>/dev/null; then
    stopped=$((stopped + 1))
    dd if="$B/saved" of="$L/SAVED" bs=1M conv=notrunc status=none
    kill -CONT "$pid"
  else
    dd if="$B/saved" of="$L/SAVED" bs=1M conv=notrunc status=none
  fi
  wait "$pid"; echo $? >"$B/code"
  expect "a listing saved in place during the run, after ${delay}s" 0 < <(good '#  1  c:\pcb\lists\saved')
  cases=$((cases + 1))
  result=$($EMU "$BARSONLY" "$B/saved" "$L/SAVED") || fail "a listing saved in place after ${delay}s: $result"
done
echo "kez stopped $stopped times while a listing was saved in place with every byte moved along"

# --- two runs at once ---------------------------------------------------------
for round in 1 2 3; do
  start
  (cd "$B" && KEZ_DRIVE_C=$(drive "$B/c") $EMU "$KEZ" "$PCB" /c1 >"$B/out2" 2>&1; echo $? >"$B/code2")
  wait "$pid"; echo $? >"$B/code"
  expect "the first of two runs at once" 0 < <(good '#  1  c:\pcb\lists\big')
  cp "$B/out2" "$B/out"; cp "$B/code2" "$B/code"; : >"$B/err"
  expect "the second of two runs at once" 0 < <(good '#  1  c:\pcb\lists\big')
  same "two runs at once give the bytes of one" "$L/BIG" <"$B/ref"
done

summary
