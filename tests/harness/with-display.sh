#!/usr/bin/env bash
# Runs a test command with a private Xvfb on a free display.
#
# ROOT decides between batch and graphics mode when its libraries load, so
# the display must exist before the test process starts. Xvfb ends with the
# last client (-terminate) and, failing that, when this script exits.
set -u
dir=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-x-XXXXXX")
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -terminate >"$dir/xvfb.log" 2>&1 </dev/null &
xpid=$!
exec 3>&-
trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
   [ -s "$dir/display" ] && break
   kill -0 $xpid 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
   sleep 0.05
done
export DISPLAY=":$(head -n1 "$dir/display")"
"$@"
