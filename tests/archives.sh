#!/usr/bin/env bash
# The archives a sysop downloads, made by CPack as the README says and then
# taken apart as a sysop's tools see them:
#
#   tests/archives.sh dos BUILD-DOS LINUX-KEZ   KEZnnn.ZIP: 8.3 names at its top level,
#       text in code page 437 with CR LF, KEZ.EXE the build's, KEZ.DOC the
#       rendering of doc/kez.1 and holding what a DOS user looks up,
#       FILE_ID.DIZ with the link's memory figure, LICENSE.TXT
#   KEZ_EMULATOR=wine tests/archives.sh win BUILD-WIN
#       kez-v-win64.zip: kez.exe, which shows its usage and carries its
#       version resource, README.TXT and LICENSE.TXT with CR LF
#   tests/archives.sh source BUILD              kez-v.tar.gz: the committed files and
#       no build tree or .git; unpacked, the README's first command works there
#   tests/archives.sh deb BUILD                 kez_v_arch.deb: lintian finds nothing,
#       the banner's version, the licence as its copyright file
#
# The version in each name is the one the program's banner shows.
mode=$1 build=$(cd "$2" && pwd)
case "$mode" in
  dos) source "$(dirname "$0")/lib.sh" "$3" ;;
  win) source "$(dirname "$0")/lib.sh" "$build/kez.exe" ;;
  source | deb) source "$(dirname "$0")/lib.sh" "$build/kez" ;;
  *) echo "tests/archives.sh dos|win|source|deb BUILD [LINUX-KEZ]"; exit 1 ;;
esac
src=$here/..

# The version the banner shows: "Brelvane Utility Version 1.00."
version=$($EMU "$KEZ" </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^Brelvane Utility Version \(.*\)\.$/\1/p')
[ -n "$version" ] || { echo "tests/archives.sh: $KEZ shows no version"; exit 1; }

# cpack ARGS...: makes an archive in the build tree, as the README does.
cpack_in() { (cd "$build" && cpack "$@") >"$T/cpack.log" 2>&1 || { fail "cpack $*: $(tail -n 5 "$T/cpack.log")"; summary; exit 1; }; }

# entries ZIP: each entry of the central directory, as NAME METHOD NEED FLAGS
# ZIP64 (the method number, the version needed to extract it times 10, the
# general-purpose flags, and yes where a size or offset is Zip64's mark).
entries() {
  perl -e 'local $/; open(my $f, "<:raw", $ARGV[0]) or die "$ARGV[0]: $!"; my $d = <$f>;
    my $e = rindex($d, "PK\x05\x06"); die "no end of central directory\n" if $e < 0;
    my (undef, undef, undef, $count, undef, $at) = unpack("v v v v V V", substr($d, $e + 4, 16));
    for (1 .. $count) {
      die "no central directory entry at $at\n" unless substr($d, $at, 4) eq "PK\x01\x02";
      my (undef, $need, $flags, $method, undef, undef, undef, $csize, $usize, $nlen, $xlen, $clen,
          undef, undef, undef, $offset) = unpack("v v v v v v V V V v v v v v V V", substr($d, $at + 4, 42));
      my $zip64 = grep({ $_ == 0xffffffff } $csize, $usize, $offset) ? "yes" : "no";
      printf "%s %d %d %d %s\n", substr($d, $at + 46, $nlen), $method, $need, $flags, $zip64;
      $at += 46 + $nlen + $xlen + $clen;
    }' "$1"
}

# text NAME FILE COLUMNS: FILE is text for DOS: CR LF line ends, the last line
# ended too, at most COLUMNS columns, printable code page 437 only (no tab,
# no escape, no overstrike, and no UTF-8, which DOS shows as box drawing).
text() {
  cases=$((cases + 1))
  local bad
  bad=$(perl -e 'my ($max) = @ARGV; local $/; my $d = <STDIN>; my @bad;
    push @bad, "its last line has no CR LF" unless $d =~ /\r\n\z/;
    push @bad, "a line feed without its carriage return" if $d =~ /(?<!\r)\n/;
    push @bad, "a carriage return without its line feed" if $d =~ /\r(?!\n)/;
    my $n = 0;
    for my $l (split /\r\n/, $d) {
      $n++;
      push @bad, "line $n has " . length($l) . " columns" if length($l) > $max;
      push @bad, sprintf("line %d holds the control byte 0x%02X", $n, ord $1) if $l =~ /([\x00-\x1f\x7f])/;
      push @bad, "line $n holds UTF-8" if $l =~ /[\xc2-\xf4][\x80-\xbf]/;
    }
    print join("; ", @bad[0 .. ($#bad < 4 ? $#bad : 4)]);' "$3" <"$2")
  [ -z "$bad" ] || fail "$1: $bad"
}
# ladders NAME FILE: no batch-file ladder in FILE (a run of IF ERRORLEVEL
# lines) tells ErrorLevel 1, 2 or 4 as another code: the ECHO under the
# label each reaches (where there is one) says what that code means, or
# names no code's meaning at all (a catch-all "failed").
ladders() {
  cases=$((cases + 1))
  local bad
  bad=$(perl -e 'my @l = map { s/\r?\n\z//; $_ } <STDIN>; my (@bad, $n);
    my %means = (1 => qr/be opened|Error Opening/i, 2 => qr/ends? (too )?early|out of sync|Out-Of-Sync/i,
      4 => qr/read or written|Reading or Writing/i, 5 => qr/needs? a bar|Bars Missing/i,
      6 => qr/interrupt|Ctrl-C|Ctrl-Break/i, 8 => qr/memory/i);
    for (my $i = 0; $i <= $#l; $i++) {
      next unless $l[$i] =~ /^\s*IF ERRORLEVEL \d+ GOTO /i;
      my @if; while ($i <= $#l && $l[$i] =~ /^\s*IF ERRORLEVEL (\d+) GOTO (\S+)/i) { push @if, [$1, $2]; $i++ }
      $n++;
      for my $code (1, 2, 4) {
        my ($to) = map { $_->[1] } grep { $_->[0] <= $code } @if;
        next unless defined $to;
        my ($at) = grep { $l[$_] =~ /^\s*:\Q$to\E\s*$/i } $i .. $#l;
        next unless defined $at;
        for my $j ($at + 1 .. $#l) {
          last if $l[$j] =~ /^\s*(GOTO|:)/i;
          next unless $l[$j] =~ /^\s*ECHO\s+(.*)/i;
          my $says = $1;
          push @bad, "ladder $n: ErrorLevel $code reaches :$to, which says \"$says\""
            if $says !~ $means{$code} && grep { $says =~ $means{$_} } keys %means;
          last;
        }
      }
    }
    print join("; ", @bad);' <"$2")
  [ -z "$bad" ] || fail "$1: $bad"
}
# crlfed FILE: FILE with CR LF line ends, as the archives hold text.
crlfed() { sed 's/\r$//; s/$/\r/' "$1"; }
# readme_bat HEADING: the first batch file shown in the README's section
# whose heading matches HEADING.
readme_bat() {
  awk -v h="$1" '$0 ~ h { s = 1; next } s && /^## / { exit } s && /^```bat/ { on = 1; next } on && /^```/ { exit } on' "$src/README.md"
}

if [ "$mode" = dos ]; then
  digits=${version//./}
  zip=$build/KEZ$digits.ZIP
  rm -f "$zip"
  cpack_in -G ZIP
  [ -f "$zip" ] || { fail "cpack -G ZIP made no $(basename "$zip"): $(ls "$build"/*.ZIP 2>/dev/null)"; summary; exit 1; }
  echo "$(basename "$zip"): $(wc -c <"$zip") bytes"
  # What PKUNZIP 2.04g and every later unzipper reads: stored or deflated
  # entries, version 2.0 to extract, no encryption, no Zip64.
  entries "$zip" >"$T/entries" || fail "the ZIP's central directory cannot be read"
  while read -r name method need flags zip64; do
    cases=$((cases + 1))
    [[ "$name" =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]] || fail "the entry '$name' is not an 8.3 name in capitals at the top level"
    { [ "$method" = 0 ] || [ "$method" = 8 ]; } || fail "$name: compression method $method, not stored or deflated"
    [ "$need" -le 20 ] || fail "$name: needs version $need/10 to extract, more than 2.0"
    [ $((flags & 1)) = 0 ] || fail "$name: encrypted"
    [ "$zip64" = no ] || fail "$name: Zip64 fields"
  done <"$T/entries"
  cases=$((cases + 1))
  [ "$(cut -d ' ' -f 1 "$T/entries" | sort | tr '\n' ' ')" = "FILE_ID.DIZ KEZ.DOC KEZ.EXE KEZEVENT.BAT LICENSE.TXT " ] ||
    fail "the ZIP holds $(cut -d ' ' -f 1 "$T/entries" | tr '\n' ' '), not KEZ.EXE, KEZ.DOC, FILE_ID.DIZ, KEZEVENT.BAT and LICENSE.TXT"
  X=$T/zip
  mkdir -p "$X"
  unzip -tq "$zip" >"$T/unzip.log" 2>&1 || fail "unzip -t: $(tail -n 3 "$T/unzip.log")"
  unzip -q "$zip" -d "$X" || fail "unzip"

  cases=$((cases + 1))
  cmp -s "$X/KEZ.EXE" "$build/kez.exe" || fail "KEZ.EXE is not the build's kez.exe"

  text "KEZ.DOC" "$X/KEZ.DOC" 79
  text "FILE_ID.DIZ" "$X/FILE_ID.DIZ" 45
  text "KEZEVENT.BAT" "$X/KEZEVENT.BAT" 80
  text "LICENSE.TXT" "$X/LICENSE.TXT" 79
  same "LICENSE.TXT, the licence with CR LF" "$X/LICENSE.TXT" < <(crlfed "$src/LICENSE")
  cases=$((cases + 1))
  diz=$(tr -d '\r' <"$X/FILE_ID.DIZ")
  n=$(printf '%s\n' "$diz" | wc -l)
  { [ "$n" -ge 1 ] && [ "$n" -le 10 ]; } || fail "FILE_ID.DIZ has $n lines, not 1 to 10"
  grep -q "KEZ $version" <<<"$diz" || fail "FILE_ID.DIZ does not name KEZ $version"
  grep -q "MIT licence" <<<"$diz" || fail "FILE_ID.DIZ does not name the licence"

  # The memory KEZ.EXE needs: the link computes it (_memkib in src/dos/dos.ld),
  # the program's message gives it, and every text of the ZIP and the README
  # that names it gives the same figure.
  nm=$(sed -n 's/^CMAKE_NM:FILEPATH=//p' "$build/CMakeCache.txt")
  link=$("${nm:-nm}" "$build/kez" 2>/dev/null | awk '$3 == "_memkib" { print $1 }')
  cases=$((cases + 1))
  if [ -z "$link" ]; then
    fail "the link of $build/kez holds no _memkib"
  else
    link=$((16#$link))
    echo "KEZ.EXE needs $link KiB, as its link computes it"
    said=$(grep -a -o 'Not enough memory for KEZ\.EXE: it needs [0-9]* KiB\.' "$X/KEZ.EXE" | sed 's/.* needs \([0-9]*\) KiB\./\1/')
    [ "$said" = "$link" ] || fail "KEZ.EXE's message gives ${said:-no figure}, the link $link KiB"
    for f in "$X/FILE_ID.DIZ" "$X/KEZ.DOC" "$src/README.md" "$src/doc/dos.md" "$src/doc/kez.1"; do
      cases=$((cases + 1))
      figures=$(tr -s ' \r\n' '   ' <"$f" | grep -o -E '(needs|[Ll]ess than|and) [0-9]+ KiB( of (free )?(conventional )?memory|\.)' | grep -o -E '[0-9]+' | sort -u | tr '\n' ' ')
      [ "$figures" = "$link " ] || fail "$(basename "$f") gives the memory KEZ.EXE needs as ${figures:-nothing}, the link $link KiB"
    done
  fi

  # The sample event batch file is the README's look-then-repair ladder.
  ladder=$(readme_bat '^### A look first')
  [ -n "$ladder" ] || fail "no batch file in the README's section on /n"
  same "KEZEVENT.BAT, the README's ladder with CR LF" "$X/KEZEVENT.BAT" < <(printf '%s\n' "$ladder" | sed 's/$/\r/')

  # KEZ.DOC is the manual page of this tree as the build renders it; a
  # KEZ.DOC from an older page fails here.
  if cmake -DGROFF="$(command -v groff)" -DICONV="$(command -v iconv)" -DPAGE="$src/doc/kez.1" -DOUT="$T/KEZ.DOC" \
       -P "$src/cmake/kezdoc.cmake" >"$T/kezdoc.log" 2>&1; then
    same "KEZ.DOC, the rendering of doc/kez.1" "$X/KEZ.DOC" <"$T/KEZ.DOC"
  else
    fail "doc/kez.1 does not render: $(tail -n 3 "$T/kezdoc.log")"
  fi
  # What a DOS user looks up in it: every section of the page; every exit
  # code the README names, with its message, under EXIT STATUS; the batch
  # ladders, KEZEVENT.BAT's among them.
  doc=$(tr -d '\r' <"$X/KEZ.DOC")
  # (but those cmake/kezdoc.cmake leaves out, which must be gone)
  grep -q '^set(kez_drop' "$src/cmake/kezdoc.cmake" || fail "no kez_drop in cmake/kezdoc.cmake"
  dropped=$(sed -n 's/^set(kez_drop \(.*\))$/\1/p' "$src/cmake/kezdoc.cmake" | tr -d '\\"')
  [ -z "$dropped" ] || ! grep -qxF "$dropped" <<<"$(tr -d '\r' <"$X/KEZ.DOC")" || fail "KEZ.DOC holds the section $dropped"
  # No placeholder that takes in a comma or a space, no name written as a
  # placeholder, no host path spoken of.
  cases=$((cases + 1))
  bad=$(tr -d '\r' <"$X/KEZ.DOC" | grep -n -E '<[^<>]*[,;:]>|\)< |names\.@@@|host path|500 records' | head -n 3)
  [ -z "$bad" ] || fail "KEZ.DOC: $bad"
  sed -n 's/^\.SH *//p' "$src/doc/kez.1" | tr -d '"' | sed 's/\\-/-/g; s/\\e/\\/g' | { if [ -n "$dropped" ]; then grep -vxF "$dropped"; else cat; fi; } >"$T/sections"
  while read -r s; do
    cases=$((cases + 1))
    grep -qxF "$s" <<<"$doc" || fail "KEZ.DOC has no section $s"
  done <"$T/sections"
  status=$(awk '/^EXIT STATUS$/ { on = 1; next } on && /^[^ ]/ { exit } on' <<<"$doc")
  flat=$(tr -s ' \n' '  ' <<<"$status")
  awk '/^## Exit codes/ { on = 1; next } on && /^## / { exit } on' "$src/README.md" |
    sed -n 's/^| *\([0-9][0-9]*\) *| *`\{0,1\}\([^`|]*\)`\{0,1\} *|.*/\1|\2/p' >"$T/codes"
  [ -s "$T/codes" ] || fail "no exit codes in the README's table"
  while IFS='|' read -r code msg; do
    cases=$((cases + 1))
    grep -qE "^ +$code( |$)" <<<"$status" || fail "KEZ.DOC's EXIT STATUS has no entry for $code"
    msg=$(tr -s ' ' <<<"${msg% }")
    [ -z "$msg" ] || grep -qF -- "$msg" <<<"$flat" || fail "KEZ.DOC's EXIT STATUS lacks the message of $code: $msg"
  done <"$T/codes"
  cases=$((cases + 1))
  perl -e 'my ($doc, $bat) = @ARGV; open(my $d, "<", $doc) or die; open(my $b, "<", $bat) or die;
    my @d = map { s/\r?\n//; s/^ +//; $_ } <$d>; my @b = map { s/\r?\n//; $_ } <$b>;
    for my $i (0 .. $#d - $#b) { exit 0 if join("\n", @d[$i .. $i + $#b]) eq join("\n", @b) }
    exit 1' "$X/KEZ.DOC" "$X/KEZEVENT.BAT" || fail "KEZ.DOC does not show the ladder of KEZEVENT.BAT"
  grep -q 'IF ERRORLEVEL 1 GOTO MISSING' <<<"$doc" || fail "KEZ.DOC shows no ladder of a repair"
  ladders "KEZ.DOC" "$X/KEZ.DOC"
  # KEZ.DOC is written for DOS: outside its section OTHER SYSTEMS no word
  # of the hosts that map DOS paths to their own files, and no file that
  # the ZIP does not hold.
  dosdoc=$(awk '/^OTHER SYSTEMS$/ { off = 1; next } /^[A-Z]/ { off = 0 } !off' <<<"$doc")
  while IFS= read -r word; do
    cases=$((cases + 1))
    hits=$(grep -n -E -- "$word" <<<"$dosdoc" | head -n 2)
    [ -z "$hits" ] || fail "KEZ.DOC names another host's matter ($word) outside OTHER SYSTEMS: $hits"
  done <<'WORDS'
KEZ_DRIVE|KEZ_DOSBOX_CONF
\bHOME\b|\bTERM\b|\bterminal
FIFO|0444|\bmode [0-7]{3,4}\b|even by root|as root
cron|shell|\bsh\b|#!|\$\?|\bcase \$
/srv/|/var/|/usr/|/etc/|~/
Linux|Unix|POSIX|UTF-8|inode
Windows|Task Scheduler|schtasks|\bwine\b
README|manual page|kez\.1
WORDS
  cases=$((cases + 1))
  for f in $(grep -o -E '\b[A-Z0-9_-]+\.(TXT|DOC|DIZ)\b' <<<"$dosdoc" | sort -u); do
    [ -f "$X/$f" ] || fail "KEZ.DOC names $f, which the ZIP does not hold"
  done
  # Its synopsis has every switch of the manual page's.
  cases=$((cases + 1))
  want=$(awk '/^\.SH SYNOPSIS/ { on = 1; next } on && /^\.SH/ { exit } on' "$src/doc/kez.1" | grep -v '^\.EX\|^KEZ ' |
    grep -o -E '/[a-z]' | sort -u | tr '\n' ' ')
  got=$(awk '/^SYNOPSIS$/ { on = 1; next } on && /^[A-Z]/ { exit } on' <<<"$doc" | grep -o -E '/[a-z]' | sort -u | tr '\n' ' ')
  [ -n "$want" ] && [ "$want" = "$got" ] || fail "KEZ.DOC's synopsis has the switches $got, the manual page's $want"
  for f in README.md doc/dos.md doc/windows.md; do ladders "$f" "$src/$f"; done
fi

if [ "$mode" = win ]; then
  [ -n "$EMU" ] || { echo "tests/archives.sh win runs kez.exe under an emulator: set KEZ_EMULATOR"; exit 1; }
  zip=$build/kez-$version-win64.zip
  rm -f "$zip"
  cpack_in -G ZIP
  [ -f "$zip" ] || { fail "cpack -G ZIP made no $(basename "$zip"): $(ls "$build"/*.zip 2>/dev/null)"; summary; exit 1; }
  echo "$(basename "$zip"): $(wc -c <"$zip") bytes"
  entries "$zip" >"$T/entries" || fail "the zip's central directory cannot be read"
  cases=$((cases + 1))
  [ "$(cut -d ' ' -f 1 "$T/entries" | sort | tr '\n' ' ')" = "LICENSE.TXT README.TXT kez.exe " ] ||
    fail "the zip holds $(cut -d ' ' -f 1 "$T/entries" | tr '\n' ' '), not kez.exe, README.TXT and LICENSE.TXT at its top"
  X=$T/zip
  mkdir -p "$X"
  unzip -tq "$zip" >"$T/unzip.log" 2>&1 || fail "unzip -t: $(tail -n 3 "$T/unzip.log")"
  unzip -q "$zip" -d "$X" || fail "unzip"
  same "README.TXT, doc/README.TXT with CR LF" "$X/README.TXT" < <(crlfed "$src/doc/README.TXT")
  # README.TXT speaks to a Windows user: ASCII with CR LF, 79 columns but for
  # the schtasks lines (one line each, to be pasted whole), no POSIX quoting
  # or shell syntax that cmd.exe would pass on as it stands.
  text "README.TXT" "$X/README.TXT" 250
  readme=$(tr -d '\r' <"$X/README.TXT")
  cases=$((cases + 1))
  wide=$(awk 'length > 79 && !/^schtasks / { print NR ": " length " columns" }' <<<"$readme" | head -n 3)
  [ -z "$wide" ] || fail "README.TXT: lines over 79 columns: $wide"
  LC_ALL=C grep -q '[^ -~]' <<<"$readme" && fail "README.TXT holds a byte that is not printable ASCII"
  cases=$((cases + 1))
  posixy=$(grep -n -E "(^|[[:space:]=])'[^' ]+'|\\\$[A-Za-z({]|\`|(^|[[:space:]])(export|sudo|sh|bash) |/dev/|~/|/usr/|#!/|\\\\e|[[:space:]]2>&1|^ *[A-Z_]+=[^ ]* +kez" <<<"$readme" | head -n 3)
  [ -z "$posixy" ] || fail "README.TXT holds POSIX shell syntax: $posixy"
  # Its ErrorLevels are the README's exit codes, but for those of kez.exe
  # for DOS alone, each with its message.
  levels=$(awk '/^ErrorLevels$/ { on = 1; next } on && /^[A-Z]/ && !/^-/ { exit } on' <<<"$readme")
  awk '/^## Exit codes/ { on = 1; next } on && /^## / { exit } on' "$src/README.md" |
    sed -n 's/^| *\([0-9][0-9]*\) *| *`\{0,1\}\([^`|]*\)`\{0,1\} *| *\(.*\)|$/\1|\2|\3/p' >"$T/codes"
  [ -s "$T/codes" ] || fail "no exit codes in the README's table"
  while IFS='|' read -r code msg when; do
    cases=$((cases + 1))
    msg=$(sed 's/ *$//' <<<"$msg")
    case "$when" in
      *"DOS only"*) ! grep -qE "^ +$code " <<<"$levels" || fail "README.TXT lists code $code, which only kez.exe for DOS gives" ;;
      *) grep -qE "^ +$code +${msg:+$msg[:.]}" <<<"$levels" || fail "README.TXT's ErrorLevels lack code $code${msg:+ ($msg)} of the README's table: add it to doc/README.TXT" ;;
    esac
  done <"$T/codes"
  ladders "README.TXT" "$X/README.TXT"
  cases=$((cases + 1))
  [ "$(grep '^schtasks .*KEZ_DOSBOX_CONF' <<<"$readme")" = "$(sed -n 's/^ *\(schtasks .*\)$/\1/p' "$src/doc/windows.md")" ] ||
    fail "README.TXT's DOSBox schtasks line is not the README's (which tests/batch.sh runs)"
  same "LICENSE.TXT, the licence with CR LF" "$X/LICENSE.TXT" < <(crlfed "$src/LICENSE")
  # The version resource Explorer's Properties show, as the toolchain's
  # windres reads it back from the zip's kez.exe.
  windres=$(sed -n 's/^CMAKE_RC_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt")
  "${windres:-x86_64-w64-mingw32-windres}" -i "$X/kez.exe" -O rc >"$T/kez.rc" 2>"$T/windres.log" ||
    fail "windres cannot read kez.exe's resources: $(head -c 300 "$T/windres.log")"
  numeric="${version%%.*}, $((10#${version#*.})), 0, 0"
  for want in "FILEVERSION $numeric" "PRODUCTVERSION $numeric" \
      "VALUE \"ProductName\", \"kez\"" "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
      "VALUE \"FileDescription\", \"kez: " "VALUE \"LegalCopyright\", \"Copyright (c) 2026 the kez developers. MIT licence.\"" \
      "VALUE \"OriginalFilename\", \"kez.exe\""; do
    cases=$((cases + 1))
    grep -qF -- "$want" "$T/kez.rc" || fail "kez.exe's version resource lacks $want"
  done
  # The program is the build's, without its symbols: the same code.
  cases=$((cases + 1))
  objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$build/CMakeCache.txt")
  "$objcopy" -O binary -j .text "$X/kez.exe" "$T/zip.text" && "$objcopy" -O binary -j .text "$build/kez.exe" "$T/build.text" &&
    cmp -s "$T/zip.text" "$T/build.text" || fail "kez.exe in the zip does not hold the build's code"
  B=$X
  KEZ=$X/kez.exe kez
  expect "kez.exe from the zip, with no arguments: its usage" 0 < <(printf '%s%s' "$banner" "$usage")

  # README.TXT's examples, run by cmd.exe under wine as a user would type
  # them, the zip's kez.exe in C:\PCB beside a fresh copy of PCBoard 15.22's
  # sample board laid out as its installer lays it, its node folder
  # C:\PCB\NODE1, on wine's own drive C:, its DIR1 with its 14 bars lost.
  # Each prompt line (C:\PCB\NODE1>...) from its folder, each batch file
  # (from @ECHO OFF to the end of its indented block), and the first ladder
  # on boards that fail with 1 and 2; the schtasks line without DOSBox, its
  # command run as the scheduler runs it, from C:\windows\system32, one
  # night for each thing that goes wrong (lib.sh's nights).
  cdrive=$(wine winepath.exe -u 'C:\' 2>/dev/null | tr -d '\r')
  cdrive=${cdrive%/}
  sys32=$cdrive/windows/system32
  if [ -z "$cdrive" ] || [ ! -d "$cdrive" ] || [ ! -d "$sys32" ]; then
    fail "wine has no drive C: with its C:\\windows\\system32 here"
  elif [ -e "$cdrive/PCB" ]; then
    fail "wine's C: already holds PCB: run this under tests/wine.sh, in a fresh prefix"
  else
    trap 'rm -rf "$T" "$cdrive/PCB"' EXIT
    # fresh [NIGHT]: the sample board as C:\PCB as the night finds it
    # (lost: its bars lost), kez.exe in C:\PCB.
    fresh() {
      rm -rf "$cdrive/PCB"
      nightboard "$cdrive" "${1:-lost}"
      [ "${1:-}" = nokez ] || cp "$X/kez.exe" "$cdrive/PCB/kez.exe"
    }
    # cmdrun LINE [DIR]: LINE run by cmd.exe in DIR (C:\PCB\NODE1); its output
    # in $T/cmd.out, its status in $T/cmd.code.
    cmdrun() {
      (cd "${2:-$cdrive/PCB/NODE1}" && timeout 60 wine cmd /c "$1" </dev/null >"$T/cmd.out" 2>"$T/cmd.err"; echo $? >"$T/cmd.code")
      tr -d '\r' <"$T/cmd.out" >"$T/cmd.txt"
    }
    # said: the closing line of kez's report, on the console or in the log
    # the line redirects it to.
    said() { cat "$T/cmd.txt" "$cdrive/PCB/NODE1/KEZ.LOG" "$cdrive/PCB/NODE1/LOOK.LOG" 2>/dev/null | tr -d '\r' | grep '^Exiting w/ ErrorLevel' | tail -n 1; }
    grep -E '^    C:\\PCB\\NODE1>' <<<"$readme" | sed 's/^    C:\\PCB\\NODE1>//' >"$T/prompts"
    cases=$((cases + 1))
    [ "$(wc -l <"$T/prompts")" -ge 3 ] || fail "README.TXT shows $(wc -l <"$T/prompts") command lines from C:\\PCB\\NODE1, fewer than 3"
    while IFS= read -r line; do
      cases=$((cases + 1))
      fresh
      cmdrun "$line"
      code=$(cat "$T/cmd.code")
      case "$line" in *" /n"*) want=5 ;; *) want=0 ;; esac
      [ "$code" = "$want" ] && [ "$(said)" = "Exiting w/ ErrorLevel $want." ] ||
        fail "README.TXT's '$line' under cmd.exe: ErrorLevel $code, '$(said)', wanted $want: $(tail -n 3 "$T/cmd.txt" "$T/cmd.err")"
      if [ "$want" = 0 ]; then
        cmdrun "${line%% >*} /n"
        [ "$(cat "$T/cmd.code")" = 0 ] || fail "README.TXT's '$line' under cmd.exe left bars to put in"
      fi
    done <"$T/prompts"
    # The batch files, each in C:\PCB\EXAMPLEn.BAT, run from C:\windows\system32.
    awk -v dir="$T" '/^    @ECHO OFF$/ { n++; on = 1 } on && !/^    / { on = 0 } on { sub(/^    /, ""); print > (dir "/example" n ".bat") }' <<<"$readme"
    cases=$((cases + 1))
    [ -f "$T/example1.bat" ] && [ -f "$T/example2.bat" ] || fail "README.TXT shows fewer than two batch files"
    # batch N SETUP WANT: batch file N, after SETUP on the fresh board,
    # prints WANT as its last line.
    batch() {
      cases=$((cases + 1))
      fresh
      eval "$2"
      sed 's/$/\r/' "$T/example$1.bat" >"$cdrive/PCB/EXAMPLE$1.BAT"
      cmdrun "C:\\PCB\\EXAMPLE$1.BAT" "$sys32"
      [ "$(tail -n 1 "$T/cmd.txt")" = "$3" ] || fail "README.TXT's batch file $1${2:+ after $2}: printed '$(tail -n 1 "$T/cmd.txt")', wanted '$3'"
    }
    for f in "$T"/example*.bat; do
      n=${f##*/example}; n=${n%.bat}
      batch "$n" "" "Listings repaired."
      batch "$n" 'rm "$cdrive/PCB/kez.exe"' 'KEZ: C:\PCB\kez.exe is not there; nothing was repaired'
    done
    batch 1 'rm "$cdrive/PCB/PCBOARD.DAT"' 'KEZ: a file could not be opened, see C:\PCB\NODE1\KEZ.ERR'
    batch 1 'head -n 10 "$here/data/pcb1522-basic/PCBOARD.DAT" >"$cdrive/PCB/PCBOARD.DAT"' 'KEZ: a configuration file ends early or is out of sync, see KEZ.ERR'
    # The schtasks line without DOSBox: its /tr command, run by cmd from
    # C:\windows\system32, night after night.
    task=$(sed -n 's/^schtasks .* \/tr "cmd \/c \(cd .*\)"$/\1/p' <<<"$readme" | head -n 1)
    cases=$((cases + 1))
    if [ -z "$task" ]; then
      fail "README.TXT has no schtasks line that runs kez.exe alone"
    else
      [[ $task == 'cd /d C:\PCB\NODE1 && C:\PCB\kez.exe '* ]] || fail "README.TXT's task runs from no node folder, or names kez by no whole path: $task"
      for night in $nights; do
        fresh "$night"
        line=$task
        [ "$night" != mistyped ] || line=${line/ \/u / \/b }
        [ "$night" != readonly ] || wine cmd /c attrib +r 'C:\PCB\GEN\DIR1' </dev/null >/dev/null 2>&1
        cmdrun "$line" "$sys32"
        name="README.TXT's schtasks command, night $night"
        code=$(cat "$T/cmd.code")
        case $night in good | lost) want=0 ;; missing | readonly) want=1 ;; mistyped) want=7 ;; nokez) want=9009 ;; esac
        cases=$((cases + 1))
        # cmd's own exit status for a program it cannot find, which the Task Scheduler shows as 0x2331
        [ "$code" = "$want" ] || [[ $night == nokez && $code != 0 ]] ||
          fail "$name: ErrorLevel $code, wanted $want: $(tail -n 3 "$T/cmd.txt" "$T/cmd.err")"
        runs='kez /p..\PCBOARD.DAT /a /u /eKEZ.ERR'
        case $night in
          missing) nightlog "$name" "$night" "$cdrive/PCB/NODE1/KEZ.ERR" "$runs" \
            "kez: record 3 of ..\\gen\\dir.lst (C:\\PCB\\gen\\dir.lst here), in conference 0 (Main Board), names ..\\GEN\\DIR3: from C:\\PCB\\NODE1 (the current directory) that is C:\\PCB\\GEN\\DIR3, which is not there: correct it with the board's setup, or put the listing back." ;;
          readonly) nightlog "$name" "$night" "$cdrive/PCB/NODE1/KEZ.ERR" "$runs" \
            "kez: ..\\GEN\\DIR1 is C:\\PCB\\GEN\\DIR1 here: read-only (its read-only attribute is set), so it is not repaired." ;;
          mistyped) nightlog "$name" "$night" "$cdrive/PCB/NODE1/KEZ.ERR" "${runs/ \/u / /b }" \
            'kez: /b is refused: kez has no switch /b, and passing it over would run another job than the one meant.' ;;
          *) nightlog "$name" "$night" "$cdrive/PCB/NODE1/KEZ.ERR" "$runs" ;;
        esac
        [ "$night" != readonly ] || wine cmd /c attrib -r 'C:\PCB\GEN\DIR1' </dev/null >/dev/null 2>&1
        nightfiles "$name" "$night" "$cdrive"
        echo "$name: ErrorLevel $code"
      done
    fi
  fi
fi

if [ "$mode" = source ]; then
  tgz=$build/kez-$version.tar.gz
  rm -f "$tgz"
  cpack_in --config CPackSourceConfig.cmake -G TGZ
  [ -f "$tgz" ] || { fail "cpack made no $(basename "$tgz")"; summary; exit 1; }
  echo "$(basename "$tgz"): $(wc -c <"$tgz") bytes"
  tar -tzf "$tgz" | sed 's,/$,,' | sort >"$T/list"
  top=kez-$version
  cases=$((cases + 1))
  outside=$(grep -v -E "^$top(/|$)" "$T/list" | head -n 3)
  [ -z "$outside" ] || fail "the tarball holds entries outside $top/: $outside"
  cases=$((cases + 1))
  junk=$(grep -E "^$top/(build[^/]*|\.git)(/|$)" "$T/list" | head -n 3)
  [ -z "$junk" ] || fail "the tarball holds a build tree or git's files: $junk"
  # Every committed file, where this is a git checkout (a tree unpacked from
  # the tarball is not).
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    cases=$((cases + 1))
    lost=$(git -C "$src" ls-files | sed "s,^,$top/," | sort | comm -23 - "$T/list" | head -n 3)
    [ -z "$lost" ] || fail "committed files missing from the tarball: $lost"
  fi
  mkdir -p "$T/unpacked"
  tar -xzf "$tgz" -C "$T/unpacked"
  same "the tarball's LICENSE" "$T/unpacked/$top/LICENSE" <"$src/LICENSE"
  # The README's first code block: its first line is the first command.
  first=$(awk '/^```/ { if (seen++) exit; next } seen' "$T/unpacked/$top/README.md" | head -n 1)
  cases=$((cases + 1))
  if (cd "$T/unpacked/$top" && bash -c "$first") >"$T/first.log" 2>&1; then
    grep -q '^Exiting w/ ErrorLevel 0\.$' "$T/first.log" || fail "the README's first command, in the unpacked tarball: no ErrorLevel 0"
  else
    fail "the README's first command fails in the unpacked tarball: $(tail -n 5 "$T/first.log")"
  fi
fi
if [ "$mode" = deb ]; then
  cpack_in -G DEB -B "$T/pkg"
  deb=$(ls "$T"/pkg/kez_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { fail "cpack -G DEB made no package"; summary; exit 1; }
  echo "$(basename "$deb"): $(wc -c <"$deb") bytes"
  cases=$((cases + 1))
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version), not $version"
  case "$(basename "$deb")" in "kez_${version}_"*) ;; *) fail "the package's file is $(basename "$deb"), not kez_${version}_*" ;; esac
  # lintian at its default level: nothing to report, not even a warning.
  cases=$((cases + 1))
  if command -v lintian >/dev/null; then
    lintian "$deb" >"$T/lintian.log" 2>"$T/lintian.err"
    tags=$(grep -E '^[EW]: ' "$T/lintian.log")
    [ -z "$tags" ] || fail "lintian: $tags"
    grep -q '^' "$T/lintian.log" && { echo "lintian says:"; cat "$T/lintian.log"; }
  else
    fail "no lintian here (tests/deps.sh installs it)"
  fi
  mkdir -p "$T/root"
  dpkg-deb -x "$deb" "$T/root"
  doc=$T/root/usr/share/doc/kez
  # The copyright file in Debian's machine-readable form, its licence the
  # text of LICENSE, indented, its empty lines as " .".
  cases=$((cases + 1))
  head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in Debian's machine-readable form"
  grep -q '^Copyright: 2026 the kez developers$' "$doc/copyright" || fail "the copyright file names no copyright holder"
  same "the copyright file's licence, the text of LICENSE" <(awk '/^License: Expat$/ { n++; next } n == 2' "$doc/copyright" | sed 's/^ \.$//; s/^ //') \
    < <(sed '1,4d' "$src/LICENSE")
  cases=$((cases + 1))
  gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^kez ($version) " || fail "changelog.gz does not start with kez ($version)"
  cases=$((cases + 1))
  # The page names the program where the package puts it, /usr/bin/kez,
  # and is doc/kez.1 in every other byte.
  gzip -dc "$T/root/usr/share/man/man1/kez.1.gz" | cmp -s - <(sed 's|/usr/local/bin/kez|/usr/bin/kez|g' "$src/doc/kez.1") ||
    fail "kez.1.gz is not doc/kez.1 with the package's /usr/bin/kez"
  cases=$((cases + 1))
  gzip -dc "$T/root/usr/share/man/man1/kez.1.gz" | grep -q '/usr/bin/kez' || fail "kez.1.gz names no /usr/bin/kez"
fi
summary
