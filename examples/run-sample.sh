#!/usr/bin/env bash
# Runs kez on a fresh copy of the sample board in examples/board, which
# stands for drive C:, so that the board here stays broken for the next try.
#
#   examples/run-sample.sh [path/to/kez]     (default: build/kez)
set -eu
kez=${1:-build/kez}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kez-sample-XXXXXX")
cp -R "$here/board/." "$work/"

echo "kez '/pC:\\PCB\\PCBOARD.DAT' /c1, with KEZ_DRIVE_C=$work"
status=0
KEZ_DRIVE_C=$work "$kez" '/pC:\PCB\PCBOARD.DAT' /c1 || status=$?

echo
echo "What changed in the listings of conference 1:"
diff <(cd "$here/board" && cat FILES/SHARE/*.DIR | tr -d '\r') \
     <(cd "$work" && cat FILES/SHARE/*.DIR | tr -d '\r') || true
echo "(the repaired board stays in $work)"
exit "$status"
