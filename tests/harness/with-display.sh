#!/usr/bin/env bash
# Runs a test command with a private Xvfb on a free display.
#
# ROOT decides between batch and graphics mode when its libraries load, so
# the display must exist before the test process starts. Xvfb ends when this
# script exits, and a watchdog ends it should this script be killed outright.
# The command reads no terminal: its standard input is /dev/null. An
# interrupt or termination of this script is passed on to the command.
set -u
dir=$(mktemp -d "${QUORVEL_TEST_TMP:-${TMPDIR:-/tmp}}/quorvel-x-XXXXXX")
source "$(dirname "${BASH_SOURCE[0]}")/leftovers.sh"
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 </dev/null &
xpid=$!
exec 3>&-
trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -rf "$dir"' EXIT
self=$$
( trap '' HUP INT TERM; while kill -0 "$self" 2>/dev/null; do sleep 1; done
  kill "$xpid" 2>/dev/null; rm -rf "$dir" ) </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
   [ -s "$dir/display" ] && break
   kill -0 $xpid 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
   sleep 0.05
done
export DISPLAY=":$(head -n1 "$dir/display")"
quorvel_leftovers_run "$@"
