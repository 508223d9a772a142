# What the end-to-end tests share: boards made in a directory of their own,
# kez run on them with drive C: mapped there, and checks of what it printed,
# how it exited and what it left in the files.
#
#   source tests/lib.sh path/to/kez
set -u
# The board is the one kez is told of: none through the environment.
unset PCBDAT
KEZ=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
T=$(mktemp -d "${TMPDIR:-/tmp}/kez-blackbox-XXXXXX")
trap 'rm -rf "$T"' EXIT
cases=0 failures=0 n=0 B=
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

banner=$'\nBrelvane Utility Version 1.00.\n(C) 2026 the kez developers.\nReach us through the kez project\'s issue tracker.\n\n'
# The usage: the command, its example, each switch and its help line.
usage=$'Command: KEZ.EXE /p<pcboard.dat> /c<cnfn#>\nExample: KEZ.EXE /pD:\\PCB0\\PCBOARD.DAT /c4\n'
usage+=$'  /p<pcboard.dat>  the board\'s main configuration file\n  /c<cnfn#>        the conference, 0 (the default) to 65535\n'
usage+=$'  /a               every conference\n  /n               a look first: nothing written\n'
usage+=$'  /u               uploads too\n  /l               show each line that gets a bar\n'
usage+=$'  /e<log>          keep explanations in a log\n\n'
PCB='/pC:\PCB\PCBOARD.DAT'

sp() { printf "%${1}s" ""; }
bar() { printf '%s|' "$(sp 31)"; }  # the start of a repaired line
# A file's first line in the board's columns, without its line end: the
# name in columns 1 to 12, the size flush right in column 21, the date at
# 24, the description at 34. The continuation lines after it belong to that
# file. A line of 32 spaces first in a listing, or after a text line,
# continues nothing and keeps its space.
#   fline [NAME [SIZE [DATE [DESCRIPTION]]]]
fline() { printf '%-12s %8s  %s  %s' "${1:-FILE.ZIP}" "${2:-1234}" "${3:-01-02-93}" "${4:-A file}"; }
fileline() { fline; printf '\r\n'; }
broken() { fileline; sp 32; }    # a listing whose one continuation line lost its bar
repaired() { fileline; bar; }    # the same, repaired

# The transcripts of a run that ends well and of one that fails, with the
# progress lines given.
good() { printf '%s' "$banner"; [ $# -eq 0 ] || printf '%s\n' "$@"; printf '\nExiting w/ ErrorLevel 0.\n'; }
failed() {
  local code=$1 cause=$2 msg=$3; shift 3
  printf '%s' "$banner"; [ $# -eq 0 ] || printf '%s\n' "$@"
  printf '\n(%s) %s!\nExiting w/ ErrorLevel %d.\n' "$cause" "$msg" "$code"
}
cantopen() { failed 1 "$1" "Error Opening File" "${@:2}"; }
refused() { printf '%s%s' "$banner" "${usage%$'\n'}"; printf '\n(%s) Argument Refused!\nExiting w/ ErrorLevel 7.\n' "$1"; }
early() { failed 2 "$1" "Unexpected EOF or Out-Of-Sync" "${@:2}"; }

# lines N TEXT...: N filler lines, then each TEXT as a line of its own, CR LF ended.
lines() { local i; for ((i = 1; i <= $1; i++)); do printf 'setting %d\r\n' "$i"; done; shift; [ $# -eq 0 ] || printf '%s\r\n' "$@"; }
# A directory-list record: the listing's path padded to 30, then the other
# fields, the last the sort, a binary 0 to 4 as every board's lists hold it.
record() { printf '%-30s%-30s%-35s\001' "$1" 'C:\FILES\' 'Listing'; }

# block DIRLIST [UPLOAD PRIVATE]: one conference's 33 lines of the text
# conference-names file: line 31 the directory list, lines 15 and 18 the
# public and the private upload listing (empty where not given).
block() {
  local i
  for ((i = 1; i <= 33; i++)); do
    case $i in
      15) printf '%s\r\n' "${2-}" ;;
      18) printf '%s\r\n' "${3-}" ;;
      31) printf '%s\r\n' "$1" ;;
      32 | 33) printf ' \r\n' ;;
      *) printf 'setting %d\r\n' "$i" ;;
    esac
  done
}
# binary FILE ENTRY...: a 15.x conference file (CNAMES.@@@): the 2-byte
# little-endian header (BINHEADER, else 548), then a 548-byte record for
# each ENTRY "DIRLIST[,UPLOAD[,PRIVATE]]", each field NUL-terminated where
# the board keeps it (DirNameLoc at 482, 33 bytes; UpldDir at 156 and
# PrivDir at 212, 29 bytes each) with older bytes left after its NUL, a
# field "!" filled to its width without a NUL; the rest of a record holds
# the board's other settings, here letters. ENTRY "0" is an unused,
# zero-filled slot.
binary() {
  local file=$1; shift
  perl -e 'my $header = shift; print pack("v", $header);
    for my $e (@ARGV) {
      if ($e eq "0") { print "\0" x 548; next }
      my @f = split /,/, $e, -1;
      my $r = join "", map { chr(65 + $_ % 26) } 0 .. 547;
      my @fields = ([482, 33], [156, 29], [212, 29]);
      for my $k (0 .. 2) {
        my ($at, $width) = @{$fields[$k]};
        my $t = $f[$k] // "";
        substr($r, $at, $width) = $t eq "!" ? "!" x $width : substr($t . "\0" . "C:\\OLD\\GONE.LST" . ("\0" x $width), 0, $width);
      }
      print $r;
    }' -- "${BINHEADER:-548}" "$@" >"$file"
}

# A fresh board: C: holds PCB\PCBOARD.DAT, whose line 31 names PCB\CNAMES, whose
# conferences 0 to 2 name PCB\DIR0.LST to PCB\DIR2.LST. DIR1.LST, the list
# that most cases fill, starts empty.
newboard() {
  n=$((n + 1)); B=$T/$n; mkdir -p "$B/c/PCB/LISTS"
  lines 30 'C:\PCB\CNAMES' >"$B/c/PCB/PCBOARD.DAT"
  local c; for c in 0 1 2; do block "C:\\PCB\\DIR$c.LST"; done >"$B/c/PCB/CNAMES"
  : >"$B/c/PCB/DIR0.LST"; : >"$B/c/PCB/DIR1.LST"; : >"$B/c/PCB/DIR2.LST"
}
# dirlist PATH...: DIR1.LST naming these listings.
dirlist() { local p; for p in "$@"; do record "$p"; done >"$B/c/PCB/DIR1.LST"; }

# A Windows kez runs under the emulator that KEZ_EMULATOR names (wine): its
# drives map to Windows paths (wine's Z: is /), and its transcripts end their
# lines with CR LF.
EMU=${KEZ_EMULATOR:-}
# posix: true where kez runs as a POSIX program, for the cases only such a
# host has (FIFOs, /proc, users, a terminal).
posix() { [ -z "$EMU" ]; }
# whereat ROOT REL [spelled]: the host path of drive ROOT's file REL as an
# explanation shows it beside the DOS path. Windows finds a name in any
# case, so kez shows it in the DOS path's: lowercased, as it holds the
# board's files, or with spelled as a record spells it (a listing's).
whereat() {
  local rel=$2; [ -n "${3:-}" ] || rel=$(printf '%s' "$rel" | tr 'A-Z' 'a-z')
  if posix; then printf ' (%s/%s here)' "$1" "$2"; else printf ' (%s\\%s here)' "$(drive "$1")" "$(printf '%s' "$rel" | tr '/' '\\')"; fi
}
# What a help form prints: the banner, the help (the usage with each switch
# on a line of its own), and on Linux and Windows how the host's shell takes
# a DOS path and how drives are mapped.
helplines=${usage%$'\n'}$'  /?               this help; so do /h, /help, -h, -? and --help\n  --version        kez\'s version\n'
if posix; then
  helpnotes=$'\nIn a shell, quote a DOS path to keep its backslashes: \'/pC:\\PCB\\PCBOARD.DAT\'.\nEach drive is the directory its variable names (KEZ_DRIVE_C=/srv/bbs/c for C:,\nand so on), or the one the DOSBox configuration KEZ_DOSBOX_CONF names mounts.\n'
else
  helpnotes=$'\nIn cmd.exe a DOS path needs no quotes: /pC:\\PCB\\PCBOARD.DAT. Each drive is\nWindows\' own, unless its variable names a folder for it (KEZ_DRIVE_C=D:\\BBS\\C\nfor C:, and so on), or the DOSBox configuration in KEZ_DOSBOX_CONF mounts one.\n'
fi
helptext=$banner$helplines$helpnotes$'\n'
doshelp=$banner$helplines$'\n'  # kez.exe for DOS adds nothing
# drive DIR: DIR as the value of a KEZ_DRIVE_x variable.
drive() { if posix; then printf '%s' "$1"; else printf 'Z:%s' "${1//\//\\}"; fi; }

# kez ARGS...: runs in $B with no controlling terminal, at most 20 seconds,
# as the user that $AS names when it is set (a command that runs another).
# CDRIVE, where set, is the value of KEZ_DRIVE_C instead (empty: no C: mapped);
# RUNIN, where set, the directory it runs in instead.
kez() {
  (cd "${RUNIN:-$B}" && KEZ_DRIVE_C=${CDRIVE-$(drive "$B/c")} TERM=xterm timeout 20 setsid -w ${AS:-} $EMU "$KEZ" "$@" >"$B/out" 2>"$B/err"
   echo $? >"$B/code")
}

fail() { failures=$((failures + 1)); printf 'FAIL: %s\n' "$*"; }
# experr LINE...: the next expect wants exactly these lines on standard
# error (CR LF ended under the emulator). Without it, a run that ends with
# 0 or 5 must write nothing there, and any other must explain itself: lines
# that each begin with "kez: ".
experr() { printf '%s\n' "$@" >"$T/wanterr"; }
# expect NAME CODE < transcript: the last run's stdout and exit code.
expect() {
  cases=$((cases + 1))
  if posix; then cat >"$B/want"; else sed 's/$/\r/' >"$B/want"; fi
  local code; code=$(cat "$B/code")
  if [ "$code" != "$2" ]; then fail "$1: exit code $code, wanted $2"; fi
  if ! cmp -s "$B/want" "$B/out"; then
    fail "$1: standard output differs (wanted, then got)"
    od -c "$B/want" | tail -n 12; od -c "$B/out" | tail -n 12
    echo "--- the last lines it printed:"; tail -n 4 "$B/out"; head -c 300 "$B/err"
  fi
  checkerr "$1" "$2"
}
# checkerr NAME CODE: the last run's standard error, as experr or the code asks.
checkerr() {
  if [ -f "$T/wanterr" ]; then
    if posix; then mv "$T/wanterr" "$B/wanterr"; else sed 's/$/\r/' "$T/wanterr" >"$B/wanterr"; rm "$T/wanterr"; fi
    cmp -s "$B/wanterr" "$B/err" || { fail "$1: standard error differs (wanted, then got)"; cat "$B/wanterr" "$B/err"; }
  elif [ "$2" = 0 ] || [ "$2" = 5 ]; then
    [ -s "$B/err" ] && fail "$1: wrote to standard error: $(head -c 200 "$B/err")"
  else
    [ -s "$B/err" ] || fail "$1: no explanation on standard error"
    grep -q -v '^kez: ' "$B/err" && fail "$1: a line of standard error without 'kez: ': $(grep -v '^kez: ' "$B/err" | head -n 2)"
  fi
  return 0
}
# same NAME FILE < bytes: the file holds exactly these bytes.
same() {
  cases=$((cases + 1))
  if ! cmp -s - "$2"; then fail "$1: $2 is not as wanted"; fi
}
# dateless FILE: a log (/e) without the date line that begins each run's part.
dateless() { sed -E '/^[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9] kez( |\r?$)/d' "$1"; }
# hostlines LINE...: each line with the host's line end, as kez writes its log.
hostlines() { if posix; then printf '%s\n' "$@"; else printf '%s\r\n' "$@"; fi; }
old() { touch -d @981173106 "$@"; }  # 2001-02-03, in any time zone
# kept NAME FILE...: still the time old() gave them.
kept() {
  local f; cases=$((cases + 1))
  for f in "${@:2}"; do [ "$(stat -c %Y "$f")" = 981173106 ] || fail "$1: $f was written"; done
}

# written NAME FILE...: these files were written since old() set their time.
written() {
  local f; cases=$((cases + 1))
  for f in "${@:2}"; do [ "$(stat -c %Y "$f")" != 981173106 ] || fail "$1: $f keeps its old time"; done
}

summary() {
  printf '%d checks, %d failed\n' "$cases" "$failures"
  [ "$failures" = 0 ]
}

# --- the nights ----------------------------------------------------------------
# The board's event batch file and every scheduled example, run as the board
# runs: PCBoard 15.22's sample board laid out as its installer lays it down
# (its paths relative, ..\MAIN\CNAMES), the board in PCB and its node
# directory PCB/NODE1, each night with one thing gone wrong.
#   good      nothing to do
#   lost      GEN/DIR1's 14 bars lost
#   missing   the same, and GEN/DIR3, which DIR.LST names, gone
#   readonly  the same, and GEN/DIR1 read-only (each suite sets it its way)
#   mistyped  the same, and the look's /n typed as /b (each suite edits it)
#   nokez     the same, and kez missing from where the batch file looks
nights="good lost missing readonly mistyped nokez"
nightdata=$here/data/pcb1522-basic  # the suites may take "here" for their own
# nightboard DIR NIGHT: the board as NIGHT finds it, in DIR/PCB.
nightboard() {
  mkdir -p "$1"
  cp -r "$nightdata" "$1/PCB"
  mkdir -p "$1/PCB/NODE1"
  [ "$2" = good ] || perl -pi -e 's/^( {31})\|/$1 /' "$1/PCB/GEN/DIR1"
  [ "$2" != missing ] || rm "$1/PCB/GEN/DIR3"
}
# nightfiles NAME NIGHT DIR: the board's files afterwards: every listing as
# the board shipped it where the night repairs, DIR1 as the night left it
# where it does not, nothing else changed, nothing else made but in NODE1
# (and kez and its batch file beside the board, where a suite put them).
nightfiles() {
  cases=$((cases + 1))
  local d
  d=$(diff -r -q -x NODE1 -x KEZ.EXE -x kez.exe -x KEZEVENT.BAT "$nightdata" "$3/PCB" 2>&1 | sort)
  case $2 in
    good | lost) [ -z "$d" ] || fail "$1: the board afterwards: $d" ;;
    missing) [ "$d" = "Only in $nightdata/GEN: DIR3" ] || fail "$1: the board afterwards: $d" ;;
    *) [ "$d" = "Files $nightdata/GEN/DIR1 and $3/PCB/GEN/DIR1 differ" ] &&
         ! grep -q '^ \{31\}|' "$3/PCB/GEN/DIR1" || fail "$1: the board afterwards: $d" ;;
  esac
}
# nightlog NAME NIGHT LOG RUNS KEY...: the log (/e) the night left: none
# where the night had nothing to tell; else the date lines of its runs,
# whose command lines are RUNS (one a line), each run's explanations holding
# the lines KEY, and a repair that wrote bars ending with their count.
nightlog() {
  cases=$((cases + 1))
  local name=$1 night=$2 log=$3 runs=$4; shift 4
  case $night in
    good | nokez) [ ! -e "$log" ] || fail "$name: a log where nothing was to tell: $(head -c 300 "$log")"; return 0 ;;
  esac
  [ -f "$log" ] || { fail "$name: no log"; return 0; }
  tr -d '\r' <"$log" >"$log.lf"
  local got; got=$(sed -n -E 's/^[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9] (kez .*)$/\1/p' "$log.lf")
  [ "$got" = "$runs" ] || fail "$name: the log's runs are '$got', wanted '$runs'"
  local count; count=$(tail -n 1 "$log.lf")
  case $night in
    lost | missing) [ "$count" = 'kez: wrote 14 bars in 1 listing.' ] || fail "$name: the log ends '$count', not the count of its bars" ;;
    *) grep -q '^kez: wrote' "$log.lf" && fail "$name: the log counts bars where none was written" ;;
  esac
  local key; for key in "$@"; do
    grep -q -x -F -- "$key" "$log.lf" || fail "$name: the log lacks '$key': $(cat "$log.lf")"
  done
  return 0
}

# --- the board's line reader and its fields, for every suite ---------------
# A board at ROOT (the host directory of the board's root, drive C: or the
# directory kez runs in), its paths PRE (C:\, or nothing from the root)
# then PCB\...: PCBOARD.DAT's line 31 names PCB\CNAMES, whose conferences 0
# and 1 name PCB\DIR0.LST and PCB\DIR1.LST, each naming the listing
# PCB\LISTS\A. The line the file shows before a wanted one names a wrong
# file (PCB\CNAMESX, PCB\DIRX.LST), and so does a field read past its
# width (a name with an X after it), each leading to the listing
# PCB\LISTS\X. Each case is NAME|FILE|KIND|WHAT|WANT: in FILE (pcbdat or
# cnames), KIND "line" with WHAT (printf's format) as the line before the
# wanted one's block of lines (line 10, conference 0's in CNAMES), "ends"
# with WHAT every line's end, "width" with WHAT the wanted line's length,
# "upload" with WHAT the length of conference 0's line 15; WANT the
# listing the board reads (A, X, or AU: A and the upload listing), or
# eof: the file ends first.
readercases=(
  'a bare CR|pcbdat|line|ab\rcd|X' 'a bare LF|pcbdat|line|ab\ncd|A' 'CR CR LF|pcbdat|line|ab\r|X'
  'CR LF LF|pcbdat|line|ab\r\n\ncd|X' 'a line of 2,046 characters|pcbdat|line|%2046s|A'
  'a line of 2,047 characters|pcbdat|line|%2047s|X' 'a line of 2,048 characters|pcbdat|line|%2048s|X'
  'a Ctrl-Z before line 31|pcbdat|line|ab\032cd|eof' 'lines ended by a CR alone|pcbdat|ends|\r|A'
  'lines ended by an LF alone|pcbdat|ends|\n|eof' 'line 31 of 31 characters|pcbdat|width|31|A'
  'line 31 of 32 characters|pcbdat|width|32|A' 'line 31 of 40 characters|pcbdat|width|40|A'
  'a bare CR|cnames|line|ab\rcd|X' 'a bare LF|cnames|line|ab\ncd|A' 'CR CR LF|cnames|line|ab\r|X'
  'CR LF LF|cnames|line|ab\r\n\ncd|X' 'a line of 2,046 characters|cnames|line|%2046s|A'
  'a line of 2,047 characters|cnames|line|%2047s|X' 'a line of 2,048 characters|cnames|line|%2048s|X'
  'a Ctrl-Z before line 31|cnames|line|ab\032cd|eof' 'lines ended by a CR alone|cnames|ends|\r|A'
  'lines ended by an LF alone|cnames|ends|\n|eof' 'a directory list line of 32 characters|cnames|width|32|A'
  'a directory list line of 33 characters|cnames|width|33|A' 'a directory list line of 40 characters|cnames|width|40|A'
  'an upload line of 28 characters|cnames|upload|28|AU' 'an upload line of 29 characters|cnames|upload|29|AU'
)
# readerbase PRE: the directory every field of width is cut in, 25
# characters from the root's path on whatever PRE is.
readerbase() { if [ -n "$1" ]; then printf '%sPCB\\ABCDEFGH\\IJKLMNOP\\' "$1"; else printf 'PCB\\QR\\ABCDEFGH\\IJKLMNOP\\'; fi; }
# readerpad NAME LEN: NAME, then an X and Ys to make LEN characters of the
# base's 25 and it.
readerpad() { local s=$1; [ $((25 + ${#s})) -ge "$2" ] || s+=X; while [ $((25 + ${#s})) -lt "$2" ]; do s+=Y; done; printf '%s' "$s"; }
# readerboard ROOT PRE CASE: the board of one case at ROOT.
readerboard() {
  local root=$1 pre=$2 file kind what want i c end='\r\n'
  IFS='|' read -r _ file kind what want <<<"$3"
  local base; base=$(readerbase "$pre")
  local hbase=${base#"$pre"}; hbase=$root/${hbase//\\//}
  mkdir -p "$root/PCB/LISTS" "$hbase"
  [ "$kind" != ends ] || [ "$file" != pcbdat ] || end=$what
  # 31 lines: line 10 as given where the case is this file's, 30 and 31 the wrong and the right one.
  local l10='setting 10'; [ "$kind" != line ] || [ "$file" != pcbdat ] || l10=$what
  local l31="${pre}PCB\\CNAMES"
  [ "$kind" != width ] || [ "$file" != pcbdat ] || l31=$base$(readerpad CNAMES "$what")
  for ((i = 1; i <= 31; i++)); do
    case $i in 10) printf "$l10" ;; 30) printf '%sPCB\\CNAMESX' "$pre" ;; 31) printf '%s' "$l31" ;; *) printf 'setting %d' "$i" ;; esac
    printf "$end"
  done >"$root/PCB/PCBOARD.DAT"
  # The conference-names files: conferences 0 and 1, each a block of 33
  # lines, the wrong one's naming PCB\DIRX.LST.
  readerblocks() {  # DIR0 [LINE10 [LINE15]]
    local i c
    for c in 0 1; do
      for ((i = 1; i <= 33; i++)); do
        case $c.$i in
          0.10) printf "${2:-setting 10}" ;;
          0.15) printf '%s' "${3:-}" ;;
          1.15 | *.18) ;;
          1.30) printf '%sPCB\\DIRX.LST' "$pre" ;;
          0.31) printf '%s' "$1" ;;
          1.31) printf '%sPCB\\DIR1.LST' "$pre" ;;
          *) printf 'setting %d' "$i" ;;
        esac
        printf "$end"
      done
    done
  }
  local l0="${pre}PCB\\DIR0.LST" line10= line15=
  [ "$kind" != line ] || [ "$file" != cnames ] || line10=$what
  [ "$kind" != width ] || [ "$file" != cnames ] || l0=$base$(readerpad DIRLIST "$what")
  [ "$kind" != upload ] || line15=$base$(readerpad UPL "$what")
  end='\r\n'; [ "$kind" != ends ] || [ "$file" != cnames ] || end=$what
  readerblocks "$l0" "$line10" "$line15" >"$root/PCB/CNAMES"
  cp "$root/PCB/CNAMES" "$hbase/CNAMES"
  end='\r\n'
  readerblocks "${pre}PCB\\DIRX.LST" >"$root/PCB/CNAMESX"
  cp "$root/PCB/CNAMESX" "$hbase/CNAMESX"
  for c in DIR0.LST DIR1.LST; do record "${pre}PCB\\LISTS\\A" >"$root/PCB/$c"; done
  record "${pre}PCB\\LISTS\\A" >"$hbase/DIRLIST"
  record "${pre}PCB\\LISTS\\X" >"$root/PCB/DIRX.LST"
  record "${pre}PCB\\LISTS\\X" >"$hbase/DIRLISTX"
  for c in "$root/PCB/LISTS/A" "$root/PCB/LISTS/X" "$hbase/UPL" "$hbase/UPLX"; do broken >"$c"; done
}
# readerargs CASE: the switches of a case's run: the conference whose
# line is wanted, and /u for an upload line.
readerargs() {
  local file kind
  IFS='|' read -r _ file kind _ <<<"$1"
  if [ "$kind" = upload ]; then echo /c0 /u; elif [ "$file" = cnames ] && [ "$kind" != width ]; then echo /c1; else echo /c0; fi
}
