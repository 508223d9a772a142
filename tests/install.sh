#!/usr/bin/env bash
# Installs kez from a build into a staging directory, checks that the program
# and its manual page are there and that the installed program runs; then,
# where the Debian tools are at hand, makes the package and checks it too.
#
#   tests/install.sh BUILD-DIR [nodeb]
set -u
build=$(cd "$1" && pwd) deb=${2:-deb}
T=$(mktemp -d "${TMPDIR:-/tmp}/kez-install-XXXXXX")
trap 'rm -rf "$T"' EXIT
failures=0
fail() { failures=$((failures + 1)); printf 'FAIL: %s\n' "$*"; }
usage=$'Command: KEZ.EXE /p<pcboard.dat> /c<cnfn#>\nExample: KEZ.EXE /pD:\\PCB0\\PCBOARD.DAT /c4\n'
usage+=$'  /p<pcboard.dat>  the board\'s main configuration file\n  /c<cnfn#>        the conference, 0 (the default) to 65535\n'
usage+=$'  /a               every conference\n  /n               a look first: nothing written\n'
usage+=$'  /u               uploads too\n  /l               show each line that gets a bar\n'
usage+=$'  /e<log>          keep explanations in a log'

# runs ROOT: the kez under ROOT prints its usage and exits with 0.
runs() {
  local out code
  out=$(setsid -w "$1/usr/bin/kez" </dev/null); code=$?
  [ "$code" = 0 ] || fail "$1/usr/bin/kez exited with $code"
  case "$out" in *"$usage") ;; *) fail "$1/usr/bin/kez did not print its usage" ;; esac
}

DESTDIR=$T/stage cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
[ -x "$T/stage/usr/bin/kez" ] || fail "no bin/kez"
[ -f "$T/stage/usr/share/man/man1/kez.1.gz" ] || fail "no share/man/man1/kez.1.gz"
runs "$T/stage"
# The page names the program where this install put it, and the README it
# sends the reader to is beside the licence.
zcat "$T/stage/usr/share/man/man1/kez.1.gz" | grep -q ' /usr/bin/kez ' || fail "the page does not name /usr/bin/kez"
zcat "$T/stage/usr/share/man/man1/kez.1.gz" | grep -q '/usr/local/bin' && fail "the page names /usr/local/bin"
[ -f "$T/stage/usr/share/doc/kez/README.md" ] || fail "no share/doc/kez/README.md"
# Every page the installed README and its pages link to is installed beside them.
for page in "$T/stage/usr/share/doc/kez/README.md" "$T"/stage/usr/share/doc/kez/doc/*.md; do
  for link in $(grep -o -E '\]\([^)#:]+\.md' "$page" | sed 's/^](//'); do
    [ -f "$(dirname "$page")/$link" ] || fail "$(basename "$page") links to $link, which the install does not hold"
  done
done
DESTDIR=$T/local cmake --install "$build" --prefix /opt/kez >/dev/null || fail "cmake --install --prefix /opt/kez"
zcat "$T/local/opt/kez/share/man/man1/kez.1.gz" | grep -q ' /opt/kez/bin/kez ' || fail "the page does not name /opt/kez/bin/kez"
if command -v man >/dev/null; then
  warnings=$(man --warnings -l "$T/stage/usr/share/man/man1/kez.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings: $warnings"
  MANWIDTH=80 man -l "$T/stage/usr/share/man/man1/kez.1.gz" 2>/dev/null | grep -q '^EXIT STATUS' || fail "the page does not render"
else
  echo "skipped: no man(1) to check the page"
fi

if [ "$deb" = deb ] && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$T" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$T/pkg" >/dev/null) || fail "cpack -G DEB"
  pkg=$(ls "$T"/pkg/kez_*.deb 2>/dev/null | head -n 1)
  if [ -z "$pkg" ]; then
    fail "no .deb made"
  else
    contents=$(dpkg-deb -c "$pkg")
    grep -q ' ./usr/bin/kez$' <<<"$contents" || fail "the package holds no /usr/bin/kez"
    grep -q ' ./usr/share/man/man1/kez.1.gz$' <<<"$contents" || fail "the package holds no kez.1.gz"
    grep -q ' ./usr/share/doc/kez/copyright$' <<<"$contents" || fail "the package holds no copyright file"
    grep -q ' ./usr/share/doc/kez/README.md$' <<<"$contents" || fail "the package holds no README"
    [ "$(dpkg-deb -f "$pkg" Section)" = utils ] || fail "section is not utils"
    [ -n "$(dpkg-deb -f "$pkg" Maintainer)" ] || fail "no maintainer"
    [ -n "$(dpkg-deb -f "$pkg" Description)" ] || fail "no description"
    depends=$(dpkg-deb -f "$pkg" Depends)
    grep -q 'libc6' <<<"$depends" || fail "Depends lacks libc6: $depends"
    extra=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -v -E '^(libc6|libgcc-s1|libstdc\+\+6)$')
    [ -z "$extra" ] || fail "Depends names what kez does not need: $extra"
    dpkg-deb -x "$pkg" "$T/unpacked"
    runs "$T/unpacked"
    zcat "$T/unpacked/usr/share/man/man1/kez.1.gz" | grep -q ' /usr/bin/kez ' || fail "the package's page does not name /usr/bin/kez"
    echo "package $(basename "$pkg"): Depends: $depends"
  fi
else
  echo "skipped: the Debian package (no dpkg-deb or dpkg-shlibdeps here, or a sanitizer build)"
fi
[ "$failures" = 0 ] && echo "install checks passed"
[ "$failures" = 0 ]
