#!/usr/bin/env bash
# The demo as a user meets it, in a scratch checkout whose .demo/ is the
# test's own: no display, the guide's batch example against `demo --server`,
# two demos on one server with their terminals closed one after the other,
# and the terminal output the guide quotes for its demo window.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}" "${DISPLAY:?}"
export TZ=UTC LC_ALL=C
src=$QUORVEL_SOURCE_DIR
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-demo-XXXXXX")
top="$work/top"
holders=()
cleanup() {
   local h
   for h in "${holders[@]}"; do kill -TERM "$h" 2>/dev/null || true; done
   for h in "${holders[@]}"; do wait "$h" 2>/dev/null || true; done
   bash "$src/scripts/private-server.sh" stop "$top/.demo/mariadb"
   rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The checkout: the launcher and its scripts as they are, a build that exists.
mkdir -p "$top"
for f in quorvel scripts examples docs .venv; do ln -s "$src/$f" "$top/$f"; done
export QUORVEL_BUILD_DIR=$QUORVEL_BINARY_DIR HOME="$work/home"
mkdir -p "$HOME"
unset QUORVEL_DEMO_DIR QUORVELPATH
server() { bash "$src/scripts/private-server.sh" status "$top/.demo/mariadb" >/dev/null 2>&1; }
no_server() { ! server; }
panels() { xwininfo -root -tree 2>/dev/null | grep -c '"CDB plotting pannel"' || true; }
panels_are() { test "$(panels)" "$1" "$2"; }
wait_for() {   # wait_for SECONDS COMMAND...: until the command succeeds
   local n=$(($1 * 10)); shift
   for _ in $(seq 1 "$n"); do "$@" && return 0; sleep 0.1; done
   return 1
}

# --- no display: a message that says what to do, and nothing started
set +e
(cd "$top" && env -u DISPLAY ./quorvel demo </dev/null >"$work/nodisplay.txt" 2>&1)
rc=$?
set -e
[ "$rc" = 1 ] || fail "demo without a display: status $rc"
for want in "needs an X display, and DISPLAY is not set" "./quorvel demo --server" "quorvel batch"; do
   grep -qF -- "$want" "$work/nodisplay.txt" || fail "demo without a display does not say '$want':"$'\n'"$(cat "$work/nodisplay.txt")"
done
[ ! -e "$top/.demo" ] || fail "demo without a display started something"

# --- the guide's batch example, as written, from the top of the checkout
awk '/^```sh$/ {block = ""; inblock = 1; next}
     /^```$/ && inblock {inblock = 0; if (block ~ /demo --server/) {printf "%s", block; exit}}
     inblock {block = block $0 "\n"}' "$src/docs/guide.md" >"$work/guide-batch.sh"
grep -q 'demo --stop' "$work/guide-batch.sh" || fail "no batch example with demo --server in the guide"
(cd "$top" && bash -euo pipefail "$work/guide-batch.sh" </dev/null >"$work/guide-batch.out" 2>&1) ||
   { tail -n 30 "$work/guide-batch.out"; tail -n 30 "$top/.demo/work/job.log" 2>/dev/null; fail "the guide's batch example failed"; }
grep -qE '^extract_and_plot: [1-9][0-9]* alignment rows$' "$top/.demo/work/job.log" || fail "batch example: no alignment rows"
grep -qE '^extract_and_plot.py: [1-9][0-9]* temperature rows$' "$top/.demo/work/job-py.log" || fail "batch example: python job"
[ -s "$top/.demo/work/dcs.root" ] || fail "batch example: no dcs.root"
! server || fail "the demo server still runs after demo --stop"

# --- two demos, each on a terminal of its own
start_demo() {   # start_demo NAME: a demo whose terminal the test holds
   python3 "$src/tests/harness/pty_session.py" "$work/$1.log" bash "$top/quorvel" demo </dev/null &
   holders+=($!)
   eval "holder_$1=$!"
}
close_terminal() {   # close_terminal NAME: as closing the window; waits for the demo to end
   local h
   h=$(eval echo "\$holder_$1")
   kill -TERM "$h"
   wait "$h" || true
}
start_demo first
wait_for 120 panels_are -ge 1 || { cat "$work/first.log"; fail "first demo: no panel"; }
start_demo second
wait_for 120 panels_are -ge 2 || { cat "$work/second.log"; fail "second demo: no panel"; }
server_pid=$(bash "$src/scripts/private-server.sh" status "$top/.demo/mariadb" | cut -d' ' -f1)
grep -qE "a demo is already running: joining its server \\(pid $server_pid\\).*demo sessions: pid [0-9]+" "$work/second.log" ||
   { cat "$work/second.log"; fail "second demo does not say it joins the running server"; }
[ "$(grep -c 'demo server on' "$work/first.log" "$work/second.log" | awk -F: '{s += $2} END {print s}')" = 1 ] ||
   fail "two servers were started"

close_terminal first
wait_for 20 panels_are = 1 || fail "first demo's panel still open after its terminal closed"
server || fail "closing the first terminal stopped the server the second demo uses"

# --- the guide's quoted terminal output, on the demo data of the running server
cat >"$work/guide_window.C" <<'EOF'
void guide_window()
{
   auto *p = new PannelQuorvel(gClient ? gClient->GetRoot() : nullptr, 400, 300);
   p->fEntry21->SetTime(0, 1, 0);
   p->fEntry22->SetDate(2004, 7, 1);
   p->fEntry23->SetTime(12, 0, 0);
   p->fEntry24->SetDate(2004, 7, 1);
   p->SetDataType(2);
   p->ExtractTree();
   p->SetDataType(0);
   p->ExtractTree();
   p->macro.MergeTolvenTempa();
}
EOF
(cd "$top/.demo/work" && QUORVELPATH=$PWD env -u DISPLAY bash "$top/quorvel" batch "$work/guide_window.C" \
   </dev/null >"$work/guide-window.out" 2>&1) || { tail -n 20 "$work/guide-window.out"; fail "guide window job"; }
# Each quoted block whose first line starts one of the outputs: its lines, but
# for "...", appear in that order.
for first in 'Start: ' ' For BOL chamber'; do
   awk -v first="$first" '/^```/ {if (inblock && ok) exit; inblock = !inblock; n = 0; ok = 0; next}
        inblock && n == 0 && index($0, first) == 1 {ok = 1}
        inblock {n++; if (ok && $0 != "...") print}' "$src/docs/guide.md" >"$work/quoted.txt"
   [ -s "$work/quoted.txt" ] || fail "no quoted output starting with '$first' in the guide"
   python3 - "$work/quoted.txt" "$work/guide-window.out" <<'EOF' || fail "the guide's output starting with '$first' is not what the demo prints"
import sys
quoted = open(sys.argv[1]).read().splitlines()
actual = open(sys.argv[2]).read().splitlines()
pos = 0
for line in quoted:
    try:
        pos = actual.index(line, pos) + 1
    except ValueError:
        print("guide line not in the output (in order): %r" % line)
        sys.exit(1)
EOF
done

close_terminal second
wait_for 20 panels_are = 0 || fail "second demo's panel still open after its terminal closed"
wait_for 15 no_server ||
   fail "the demo server still runs after the last demo's terminal closed"

(cd "$top" && ./quorvel demo --stop </dev/null >"$work/stop.txt" 2>&1) || fail "demo --stop with no server running"
echo "demo: display check, guide batch example, join and hang-up, guide output all as documented"
