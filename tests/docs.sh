#!/usr/bin/env bash
# The documents against the program: each one's list of switches (the
# README's table, the manual page's OPTIONS and so KEZ.DOC's, README.TXT's
# list) holds the switches of kez's own table, as its help prints them, in
# its order, each taking an argument where the table's does and saying its
# help line, and names every way to ask for the help; every batch-file ladder
# and every shell script's case of every document (KEZEVENT.BAT's too) sends
# each exit code the README's table names to a branch that tells it, or to
# one that tells none (a catch-all), never to the good night's, 3 to its own
# branch, and after a look 5 and 10 to 14 to a repair.
#
#   tests/docs.sh path/to/kez
source "$(dirname "$0")/lib.sh" "$1"
src=$here/..

# The table, from the help: "  /p<pcboard.dat>  the board's main ...".
$EMU "$KEZ" /? </dev/null 2>/dev/null | tr -d '\r' >"$T/help"
sed -n -E 's|^  /([a-z])(<[^>]*>)? +(.+)$|\1 \2\|\3|p' "$T/help" >"$T/table"
cases=$((cases + 1))
[ "$(wc -l <"$T/table")" -ge 5 ] || fail "kez's help lists $(wc -l <"$T/table") switches: $(cat "$T/help")"
forms=$(sed -n -E 's|^  (/\?) +this help; so do (.*)$|\1, \2|p' "$T/help" | sed 's/ and /, /' | tr -d ' ')
cases=$((cases + 1))
[ -n "$forms" ] || fail "kez's help names no way to ask for it"

# check NAME ENTRIES: ENTRIES holds a document's switch list, a line an
# entry: its letter, "<" where it takes an argument, "|" and its text.
check() {
  cases=$((cases + 1))
  local want got
  want=$(sed -E 's/^(.) (<[^>]*>)?\|.*/\1\2/; s/<[^>]*>/</' "$T/table" | tr '\n' ' ')
  got=$(sed -E 's/^(.)(<?)\|.*/\1\2/' "$2" | tr '\n' ' ')
  [ "$got" = "$want" ] || { fail "$1: the switches are '$got', the table's '$want'"; return 0; }
  local k=0 letter arg help text
  while IFS='|' read -r letter help; do
    k=$((k + 1))
    text=$(sed -n "${k}p" "$2" | cut -d '|' -f 2- | tr -s ' ' | tr 'A-Z' 'a-z')
    help=$(tr 'A-Z' 'a-z' <<<"$help")
    cases=$((cases + 1))
    [[ $text == *"$help"* ]] || fail "$1: /${letter%% *} does not say its help line '$help': $text"
  done <"$T/table"
}
# helpforms NAME FILE: FILE names every way to ask for the help, and --version.
helpforms() {
  local f; for f in ${forms//,/ } --version; do
    cases=$((cases + 1))
    grep -q -F -- "$f" "$2" || fail "$1 does not name the help form $f"
  done
}

# The README's table under Usage.
awk '/^## Usage/ { on = 1 } on && /^\| `\/[a-z]`/ { print } on && /^## / && !/Usage/ { exit }' "$src/README.md" |
  sed -E 's/^\| `\/([a-z])`(\*[^*]*\*)? *\| *(.*) \|$/\1\2|\3/; s/^(.)\*[^*]*\*/\1</' >"$T/readme"
check "README.md" "$T/readme"
sed -n '/^## Usage/,/^### /p' "$src/README.md" >"$T/readme.usage"
helpforms "README.md's Usage" "$T/readme.usage"

# The manual page's OPTIONS: ".TP", then ".B /a" or ".BI /p path", then its text.
roff() { sed -E 's/\\f[BIRP]//g; s/\\e/\\/g; s/\\-/-/g; s/\\\(aq/'"'"'/g; s/\\\(dq/"/g; s/\\\&//g'; }
awk '/^\.SH OPTIONS/ { on = 1; next } on && /^\.SH / { exit } on' "$src/doc/kez.1" | roff |
  perl -e 'my @l = <STDIN>; chomp @l; my ($cur, @out);
    for (my $i = 0; $i <= $#l; $i++) {
      if ($l[$i] eq ".TP" && $l[$i + 1] =~ m{^\.(B|BI) /([a-z])( \S+)?$}) { push @out, $cur if defined $cur; $cur = $2 . ($3 ? "<" : "") . "|"; $i++; next }
      if (defined $cur && $l[$i] =~ /^\.(TP|PP|SH|IP)/) { push @out, $cur; undef $cur; next }
      next unless defined $cur;
      (my $t = $l[$i]) =~ s/^\.[A-Z]+ ?//; $t =~ s/"//g; $cur .= " $t";
    }
    push @out, $cur if defined $cur; print "$_\n" for @out' >"$T/man"
check "doc/kez.1" "$T/man"
awk '/^\.SH OPTIONS/ { on = 1; next } on && /^\.SH / { exit } on' "$src/doc/kez.1" | roff >"$T/man.options"
helpforms "doc/kez.1's OPTIONS" "$T/man.options"

# KEZ.DOC, rendered from the page as the DOS archive's is.
if command -v groff >/dev/null && command -v iconv >/dev/null; then
  cmake -DGROFF="$(command -v groff)" -DICONV="$(command -v iconv)" -DPAGE="$src/doc/kez.1" -DOUT="$T/KEZ.DOC" \
    -P "$src/cmake/kezdoc.cmake" >"$T/kezdoc.log" 2>&1 || fail "doc/kez.1 does not render: $(tail -n 3 "$T/kezdoc.log")"
  tr -d '\r' <"$T/KEZ.DOC" | awk '/^OPTIONS$/ { on = 1; next } on && /^[A-Z]/ { exit } on' >"$T/doc.options"
  perl -e 'my ($cur, @out); while (<STDIN>) { chomp;
      if (m{^    /([a-z])(<[^>]*>)?(?:  +(.*))?$}) { push @out, $cur if defined $cur; $cur = $1 . ($2 ? "<" : "") . "|" . ($3 // ""); next }
      if (defined $cur && /^ {8}\S/) { s/^ +//; $cur .= " $_"; next }
      if (defined $cur && /^ {0,7}\S/) { push @out, $cur; undef $cur }
    } push @out, $cur if defined $cur; print "$_\n" for @out' <"$T/doc.options" >"$T/doc"
  check "KEZ.DOC" "$T/doc"
  helpforms "KEZ.DOC's OPTIONS" "$T/doc.options"
else
  echo "skipped: KEZ.DOC's switches (no groff or iconv to render it)"
fi

# README.TXT's list under "Running it": "    /p<path>      the board's ...".
awk '/^Running it$/ { on = 1; next } on && /^---/ && dashes++ { exit } on' "$src/doc/README.TXT" >"$T/txt.running"
perl -e 'my ($cur, @out); while (<STDIN>) { chomp;
    if (m{^    /([a-z])(<[^>]*>)? +(.*)$}) { push @out, $cur if defined $cur; $cur = $1 . ($2 ? "<" : "") . "|$3"; next }
    if (defined $cur && /^ {18}\S/) { s/^ +//; $cur .= " $_"; next }
    if (defined $cur) { push @out, $cur; undef $cur }
  } push @out, $cur if defined $cur; print "$_\n" for @out' <"$T/txt.running" >"$T/txt"
check "doc/README.TXT" "$T/txt"
helpforms "doc/README.TXT's Running it" "$T/txt.running"

# --- the ladders -----------------------------------------------------------------
# The exit codes, from the README's table ("11, 12, 13, 14" each).
awk '/^## Exit codes/ { on = 1; next } on && /^## / { exit } on' "$src/README.md" |
  sed -n -E 's/^\| *([0-9][0-9, ]*) *\|.*/\1/p' | tr ',' '\n' | tr -d ' ' | grep -v '^0$' | sort -n | tr '\n' ' ' >"$T/codes"
cases=$((cases + 1))
grep -q ' 3 ' "$T/codes" && grep -q ' 13 ' "$T/codes" || fail "the README's exit codes lack 3 or 13: $(cat "$T/codes")"
# Every ladder of every document, KEZEVENT.BAT's and each shell script's case.
perl -e 'local $/; for my $f (@ARGV) { open(my $h, "<", $f) or die "$f: $!"; my $t = <$h>; $t =~ s/\r//g;
    my @b;
    if ($f =~ /\.md$/) { push @b, $1 while $t =~ /^ *```(?:bat)?\n(.*?)^ *```$/msg }
    elsif ($f =~ /\.1$/) { push @b, $1 while $t =~ /^\.EX\n(.*?)^\.EE$/msg; for (@b) { s/\\e/\\/g; s/\\\(aq/\x27/g } }
    elsif ($f =~ /\.BAT$/) { push @b, $t }
    else { push @b, $1 while $t =~ /^(    \@ECHO OFF\n(?:    .*\n)+)/mg }
    my $k = 0;
    for (@b) { next unless /IF ERRORLEVEL|^case \$/m; $k++; (my $x = $_) =~ s/^ +//mg; print "$f, ladder $k\n$x\0" } }' \
  "$src/README.md" "$src"/doc/*.md "$src/doc/README.TXT" "$src/doc/kez.1" "$src/examples/KEZEVENT.BAT" >"$T/ladders"
cases=$((cases + 1))
[ "$(tr -cd '\0' <"$T/ladders" | wc -c)" -ge 8 ] || fail "only $(tr -cd '\0' <"$T/ladders" | wc -c) ladders found in the documents"
perl -e 'my @codes = split " ", shift; local $/ = "\0";
  my %means = (1 => qr/be opened|Error Opening/i, 2 => qr/ends? (too )?early|out of sync/i, 3 => qr/misread/i,
    4 => qr/read or written|Reading or Writing/i, 5 => qr/needs? a bar|Bars Missing/i, 6 => qr/interrupt|Ctrl-C|stopped/i,
    7 => qr/refused/i, 8 => qr/memory/i, 9 => qr/DOS 3\.3/i);
  my $good = qr/repaired\.?$|no listing needs a bar/i;
  my @bad;
  while (my $ladder = <STDIN>) {
    chomp $ladder; my ($name, @l) = split /\n/, $ladder;
    # A shell script: "case $status in", its branches "n)" and "*)".
    if (grep { /^case \$/ } @l) {
      my %branch; for (@l) { $branch{$1} = $2 if /^\s*([0-9*]+)\) *(.*)$/ }
      for my $c (@codes) {
        my $says = $branch{$c} // $branch{"*"} // "";
        push @bad, "$name: status $c reaches nothing" unless length $says;
        push @bad, "$name: status $c reaches \"$says\"" if $says =~ /^;;/ || grep { $_ != $c && $says =~ $means{$_} } keys %means;
      }
      next;
    }
    my $look = grep { /(KEZ\.EXE|kez\.exe|kez) .*\/n\b/i && !/^(ECHO|REM)/i } @l;
    for (my $i = 0; $i <= $#l; $i++) {
      next unless $l[$i] =~ /^IF ERRORLEVEL \d+ GOTO /i;
      my @if; my $start = $i;
      while ($i <= $#l && $l[$i] =~ /^IF ERRORLEVEL (\d+) GOTO (\S+)/i) { push @if, [$1, $2]; $i++ }
      my $afterlook = 0; for my $j (reverse 0 .. $start - 1) { next unless $l[$j] =~ /(KEZ\.EXE|kez\.exe|%KEZEXE%|kez) \//i; $afterlook = $l[$j] =~ /\/n\b/; last }
      my @levels = map { $_->[0] } @if;
      push @bad, "$name: IF ERRORLEVEL $levels[$_ - 1] before $levels[$_]: not the highest first" for grep { $levels[$_] > $levels[$_ - 1] } 1 .. $#levels;
      for my $c (@codes) {
        my ($to) = map { $_->[1] } grep { $_->[0] <= $c } @if;
        my $at = defined $to ? (grep { $l[$_] =~ /^:\Q$to\E\s*$/i } 0 .. $#l)[0] : $i;
        unless (defined $at) { push @bad, "$name: no label $to"; next }
        my ($says, $repairs) = ("", 0);
        for my $j ($at + (defined $to ? 1 : 0) .. $#l) {
          last if $l[$j] =~ /^\s*(GOTO|:)/i;
          $repairs = 1 if $l[$j] =~ /(KEZ\.EXE|kez\.exe|%KEZEXE%) \//i;
          if ($l[$j] =~ /^\s*ECHO\s+(.*)/i) { $says = $1; last }
        }
        my $wantrepair = $afterlook && ($c == 5 || ($c >= 10 && $c <= 14));
        if ($wantrepair) { push @bad, "$name: status $c after a look reaches no repair" unless $repairs; next }
        next if $repairs && $afterlook;
        push @bad, "$name: status $c reaches the good night: \"$says\"" if !defined $to || $says =~ $good;
        push @bad, "$name: status $c reaches \"$says\"" if grep { $_ != $c && $says =~ $means{$_} && $says !~ $means{$c} } keys %means;
        push @bad, "$name: status 3 reaches no branch of its own: \"$says\"" if $c == 3 && $says !~ $means{3};
      }
    }
  }
  print join("\n", @bad);' "$(cat "$T/codes")" <"$T/ladders" >"$T/bad"
cases=$((cases + 1))
[ ! -s "$T/bad" ] || fail "the ladders: $(head -n 20 "$T/bad")"
summary
