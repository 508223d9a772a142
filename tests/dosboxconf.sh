#!/usr/bin/env bash
# DOSBox configurations run through DOSBox itself and through kez: for each
# drive, the host directory DOSBox reaches and the one kez opens. Each
# directory holds MARKER.TXT, a main configuration file whose conference-
# names line names the directory (Q:\DA for d/a), so that kez, given
# /pX:\MARKER.TXT, prints the directory drive X: reached in its cause; DOSBox
# copies each drive's MARKER.TXT to a report drive instead. A drive kez
# refuses must be one the case expects refused, with its cause on standard
# error; every other drive must reach what DOSBox reaches, or nothing where
# DOSBox mounts nothing.
#
#   tests/dosboxconf.sh path/to/kez
#
# The forms of DOSBox's Windows build cannot run here: src/dosbox_test.cc
# holds them, taken from DOSBox 0.74-3's source, and tests/wine.sh runs them.
source "$(dirname "$0")/lib.sh" "$1"
command -v dosbox >/dev/null || { echo "tests/dosboxconf.sh needs dosbox"; exit 1; }

D=$T/d    # the directories the cases mount
R=$T/r    # the report drive, Y:
W=$T/cwd  # where DOSBox starts, for the relative paths
mkdir -p "$D" "$R" "$W/bbs" "$T/home/a"
for n in a b c e f g h i j k withbat withcom "long$(printf 'x%.0s' {1..100})"; do
  mkdir -p "$D/$n"
  # The board reads 31 characters of line 31: the long name's marker is short.
  tag=${n^^}; [ ${#tag} -le 20 ] || tag=LONG
  lines 30 "Q:\\D$tag" >"$D/$n/MARKER.TXT"
done
lines 30 'Q:\DHOMEA' >"$T/home/a/MARKER.TXT"
lines 30 'Q:\DWBBS' >"$W/bbs/MARKER.TXT"
printf 'plain\r\n' >"$D/file.txt"
printf 'not a disk image\r\n' >"$D/x.img"
printf 'mount d %s\r\n' "$D/c" >"$D/withbat/SETUP.BAT"
printf '\xcd\x20' >"$D/withcom/mount.com"  # a board's own MOUNT.COM: INT 20h, and nothing more
long=$D/long$(printf 'x%.0s' {1..100})

# The lines that copy each drive's marker to Y:, after Y: is mounted.
report=("mount y $R" 'del y:\*.txt')
for x in {A..X}; do report+=("copy $x:\\MARKER.TXT y:\\$x.TXT"); done

# case NAME REFUSED LINE...: [autoexec] of these lines, REPORT standing for
# the report (and put at the end where no line is REPORT), NUL for a NUL
# byte. REFUSED: the drives kez must refuse, "-" for none.
ncase=0
declare -a cname crefused
case_() {
  ncase=$((ncase + 1))
  local c=$T/case$ncase l seen=
  mkdir -p "$c"
  cname[ncase]=$1 crefused[ncase]=$2
  shift 2
  { printf '[sdl]\r\noutput=surface\r\n[mixer]\r\nnosound=true\r\n[speaker]\r\npcspeaker=false\r\n[autoexec]\r\n'
    for l in "$@"; do
      case "$l" in
        REPORT) seen=1; printf '%s\r\n' "${report[@]}" ;;
        *NUL*) printf '%s\0%s\r\n' "${l%%NUL*}" "${l#*NUL}" ;;
        *) printf '%s\r\n' "$l" ;;
      esac
    done
    [ -n "$seen" ] || printf '[autoexec]\r\n%s\r\n' "${report[@]}"
  } >"$c/dosbox.conf"
}

case_ "two mounts, one a CD-ROM drive" - "mount c $D/a" "mount d \"$D/b\" -t cdrom -label BBSCD"
case_ "@echo off, Z:\\MOUNT.COM, the drive with its colon" - '@echo off' "z:\\mount.com c: $D/a" "Z:\\MOUNT d $D/b"
case_ "the first mount of a drive wins" - "mount c $D/a" "mount c $D/b"
case_ "a missing directory, then one that is there" - "mount c $D/missing" "mount c $D/b"
case_ "a file, then a directory" - "mount c $D/file.txt" "mount c $D/b"
case_ "an unmount, then another mount" - "mount c $D/a" 'mount -u c' "mount c $D/b"
case_ "mount -u c:\\" - "mount c $D/a" 'mount -u c:\' "mount c $D/b"
case_ "mount -u 2 is C:" - "mount c $D/a" 'mount -u 2' "mount c $D/b"
case_ "-label before the drive" - "mount -label BBS c $D/a" "mount c $D/b"
case_ "-ro and -pr before the drive" - "mount -ro c $D/a" "mount -pr d $D/b"
case_ "-ro after the path, a second -t" - "mount c $D/a -ro" "mount d $D/b -t cdrom -t dir"
case_ "-freesize with no value, a third word" - "mount c $D/a -freesize" "mount d $D/b extra"
case_ "-t overlay after a mount" - "mount c $D/a" "mount c $D/b -t overlay"
case_ "-t CDROM and -t iso" - "mount c $D/a -t CDROM" "mount d $D/b -t iso"
case_ "a redirection" - "mount c $D/a > nul" "@mount d $D/b >nul" "mount e $D/c | more"
case_ "LH, LOADHIGH, CALL" - "lh mount c $D/a" "loadhigh mount d $D/b" "call mount e $D/c"
case_ "REM and ::" - "rem mount c $D/a" ":: mount d $D/b" "mount e $D/c"
case_ "SET and %VAR%" - "set BBS=$D" 'mount c %BBS%/a' 'set B2=%BBS%/b' 'mount d %b2%'
case_ "a variable not set" C "mount c %NOPE%$D/a" "mount d $D/b"
case_ "a section DOSBox 0.74-3 does not know" - "mount c $D/a" '[printer]' "mount d $D/b" '[ipx]' "mount e $D/c"
case_ "EXIT" - "mount c $D/a" REPORT exit "mount d $D/b" REPORT
case_ "a NUL ends AUTOEXEC.BAT" - "mount c $D/a" REPORT "rem NULx" "mount d $D/b" REPORT
case_ "config -securemode" - "mount c $D/a" REPORT 'config -securemode' 'mount -u c' "mount d $D/b" REPORT
case_ "GOTO past a mount" DE "mount c $D/a" 'goto skip' "mount d $D/b" ':skip' "mount e $D/c"
case_ "IF EXIST before a second mount" C 'if exist z:\mount.com mount c '"$D/a" "mount c $D/b" "mount d $D/c"
case_ "IF ERRORLEVEL" C "if errorlevel 0 mount c $D/a" "mount d $D/b"
case_ "IF of words kez compares" - "if a==a mount c $D/a" "if a==b mount d $D/b" 'set X=1' "if not %X%==2 mount e $D/c"
case_ "CALL of a batch file" DE "mount c $D/withbat" 'c:' 'call setup' "mount e $D/b" 'z:'
case_ "FOR, which 0.74-3 does not have" E "for %%d in (c) do mount %%d $D/a" "mount e $D/b"
case_ "a relative path" C "mount c bbs" "mount d $D/b"
case_ "MOUNT from C:, which holds none" - "mount c $D/a" 'c:' "mount d $D/b" 'z:'
case_ "MOUNT from C:, which holds a MOUNT.COM of its own" D "mount c $D/withcom" 'c:' "mount d $D/b" 'z:' "mount e $D/c"
case_ "SET PATH: MOUNT still found in Z:\ first" - 'set path=c:\bin;z:\' "mount d $D/b" 'path c:\' "mount e $D/c"
case_ "a tab after the drive" - "mount c	$D/a" "mount d $D/b"
case_ "a CD-ROM drive at the end of the run unmounted" - "mount d $D/a -t cdrom" "mount e $D/b -t cdrom" 'mount -u e' \
  "mount e $D/c" "mount f $D/e -t cdrom"
case_ "CD-ROM drives not next to each other" - "mount d $D/a -t cdrom" "mount f $D/b -t cdrom" "mount e $D/c -t cdrom"
case_ "8 CD-ROM drives" - "mount d $D/a -t cdrom" "mount e $D/b -t cdrom" "mount f $D/c -t cdrom" "mount g $D/e -t cdrom" \
  "mount h $D/f -t cdrom" "mount i $D/g -t cdrom" "mount j $D/h -t cdrom" "mount k $D/i -t cdrom"
case_ "a CD-ROM drive MSCDEX keeps though MOUNT refuses it" - "mount c $D/a" "mount c $D/b -t cdrom" \
  "mount e $D/c -t cdrom" "mount d $D/e -t cdrom"
case_ "a CD-ROM drive between two is not unmounted" - "mount d $D/a -t cdrom" "mount e $D/b -t cdrom" \
  "mount f $D/c -t cdrom" 'mount -u e' 'mount -u f' "mount g $D/e -t cdrom"
case_ "an image that does not mount" E "imgmount e $D/x.img" "mount d $D/b"
pad=$(printf '%*s' $((126 - 2 - ${#D} - 2)) '')
case_ "blanks past MOUNT's 126 bytes cut the path" - "mount c$pad$D/abc"
case_ "words over 100 bytes are taken whole" - "mount c $long"
# The home directory: set, and unset.
case_ "~ for HOME" - 'mount c ~/a' "mount d $D/b"
nohome=$((ncase + 1))
case_ "~ with no HOME" C 'mount c ~/a' "mount d $D/b"

# DOSBox, four at a time, each case in its own session started in $W,
# with a report drive of its own; kez reads the configuration as written.
for ((k = 1; k <= ncase; k++)); do
  mkdir -p "$T/case$k/r"
  sed "s|mount y $R|mount y $T/case$k/r|" "$T/case$k/dosbox.conf" >"$T/case$k/dosbox.run.conf"
done
rundosbox() {
  local c=$T/case$1 home=(HOME="$T/home")
  [ "$1" = "$nohome" ] && home=(-u HOME)
  (cd "$W" && env "${home[@]}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 30 \
     dosbox -conf "$c/dosbox.run.conf" -c exit >"$c/dosbox.log" 2>&1) || echo "DOSBox did not finish" >>"$c/dosbox.log"
}
export -f rundosbox
export T W nohome
start=$(date +%s)
seq 1 "$ncase" | xargs -P 4 -I{} bash -c 'rundosbox {}'
echo "DOSBox ran $ncase configurations in $(($(date +%s) - start)) s"

# What a drive reaches: the directory's name from its marker, or "-".
fromdosbox() {
  local f=$T/case$1/r/$2.TXT
  if [ -f "$f" ]; then sed -n '31p' "$f" | tr -d '\r' | sed 's/^Q:\\D//'; else echo -; fi
}
fromkez() {
  local c=$T/case$1 home=(HOME="$T/home")
  [ "$1" = "$nohome" ] && home=(-u HOME)
  (cd "$T" && env -u KEZ_DRIVE_C "${home[@]}" KEZ_DOSBOX_CONF="$c/dosbox.conf" timeout 20 "$KEZ" "/p$2:\\MARKER.TXT" \
     >"$c/kez.$2.out" 2>"$c/kez.$2.err"; echo $? >"$c/kez.$2.code")
  local cause; cause=$(grep -a '^(' "$c/kez.$2.out" | tail -n 1)
  case "$cause" in
    '(q:\d'*') Error Opening File!') cause=${cause#(q:\\d}; echo "${cause%%)*}" | tr a-z A-Z ;;
    *) echo - ;;
  esac
}

agree=0 refused=0
for ((k = 1; k <= ncase; k++)); do
  name="case $k (${cname[k]})"
  if grep -q 'DOSBox did not finish' "$T/case$k/dosbox.log"; then
    cases=$((cases + 1)); fail "$name: DOSBox did not finish: $(tail -n 3 "$T/case$k/dosbox.log")"; continue
  fi
  for x in {A..X}; do
    want=$(fromdosbox "$k" "$x") got=$(fromkez "$k" "$x")
    cases=$((cases + 1))
    if [[ ${crefused[k]} == *$x* ]]; then
      refused=$((refused + 1))
      [ "$got" = - ] || fail "$name: kez maps $x: to $got, where it must refuse it (DOSBox: $want)"
      [ "$(cat "$T/case$k/kez.$x.code")" = 1 ] || fail "$name: kez exits $(cat "$T/case$k/kez.$x.code") on $x:"
      grep -q -F "$T/case$k/dosbox.conf, line " "$T/case$k/kez.$x.err" && grep -q "KEZ_DRIVE_$x" "$T/case$k/kez.$x.err" ||
        fail "$name: no line and KEZ_DRIVE_$x on standard error for $x: ($(head -c 200 "$T/case$k/kez.$x.err"))"
    else
      [ "$got" = "$want" ] || fail "$name: $x: reaches $want under DOSBox, $got under kez"
      [ "$want" = - ] || agree=$((agree + 1))
    fi
  done
done
echo "$ncase configurations: $agree drives mapped as DOSBox maps them, $refused refused"
summary
