#!/usr/bin/env bash
# What every test process gets, whoever starts the suite and from where: no
# terminal to read even when the suite runs in one, an empty HOME, none of
# the user's QUORVEL* variables; nothing left in the temporary directory
# however a test ends; in the sanitized build root.exe and python run the
# instrumented library; and `./quorvel test --help` only prints the usage of
# the test command.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}"
src=$QUORVEL_SOURCE_DIR
harness=$src/tests/harness
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-testenv-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- started from a terminal (script gives it a pseudo-terminal) -----------
probe='if [ -t 0 ]; then echo "stdin: terminal"; else echo "stdin: no terminal"; fi'
for runner in test-env.sh with-display.sh; do
   out=$(script -qec "bash $(printf %q "$harness/$runner") bash -c $(printf %q "$probe")" /dev/null </dev/null)
   grep -q '^stdin: no terminal' <<<"$out" || fail "a command run by $runner reads the terminal: $out"
done

# --- a user whose HOME and variables ask for other settings -----------------
user_home=$work/user
mkdir -p "$user_home"
printf 'Quorvel.Main.SSL: 1\n' >"$user_home/.quorvelrc"
report='echo "home $HOME"; ls -A "$HOME"; env | grep "^QUORVEL" | sort'
out=$(env -u QUORVEL_TEST_PRELOAD HOME="$user_home" QUORVEL_MAIN_SSL=1 QUORVEL_IRVO_HOST=elsewhere:3306 \
   QUORVELPATH="$user_home" QUORVEL_FROM="1999-01-01 00:00:00" bash "$harness/test-env.sh" bash -c "$report")
home=$(sed -n 's/^home //p' <<<"$out")
[ -n "$home" ] && [ "$home" != "$user_home" ] || fail "the test kept the user's HOME: $out"
[ "$(grep -vc -e '^home ' -e '^QUORVEL' <<<"$out")" = 0 ] || fail "the test's HOME is not empty: $out"
[ ! -e "$home" ] || fail "the test's HOME is left behind: $home"
leaked=$(grep '^QUORVEL' <<<"$out" | grep -v -e '^QUORVEL_SOURCE_DIR=' -e '^QUORVEL_BINARY_DIR=' \
   -e '^QUORVEL_ROOT_EXE=' -e '^QUORVEL_PYTHON=' -e '^QUORVEL_TEST_TMP=' -e '^QUORVEL_TEST_TMP_ROOT=' || true)
[ -z "$leaked" ] || fail "the user's variables reach the test: $leaked"
grep -q "^QUORVEL_SOURCE_DIR=$src\$" <<<"$out" || fail "the harness's own variables are lost: $out"

# --- the sanitized build: the interpreters run the instrumented library ------
if [ -n "${QUORVEL_TEST_PRELOAD:-}" ]; then
   : "${QUORVEL_ROOT_EXE:?}" "${QUORVEL_BINARY_DIR:?}"
   maps=$("$QUORVEL_ROOT_EXE" -l -b -q -e 'TClass::GetClass("PannelQuorvel"); gSystem->Exec(TString::Format("cat /proc/%d/maps", gSystem->GetPid()));' </dev/null 2>&1)
   grep -q 'libasan' <<<"$maps" || fail "root.exe runs without the sanitizer runtime"
   grep -q "$QUORVEL_BINARY_DIR/lib/libQuorvel" <<<"$maps" || fail "root.exe did not load the sanitized library"
   if [ -n "${QUORVEL_PYTHON:-}" ]; then
      maps=$("$QUORVEL_PYTHON" -c 'import ROOT; ROOT.PannelQuorvel; print(open("/proc/self/maps").read())' </dev/null 2>&1)
      grep -q 'libasan' <<<"$maps" || fail "python runs without the sanitizer runtime"
      grep -q "$QUORVEL_BINARY_DIR/lib/libQuorvel" <<<"$maps" || fail "python did not load the sanitized library"
   fi
   [ "$(cat "$HOME/.rootrc")" = "Root.Stacktrace: no" ] || fail "ROOT's crash handler is on"
fi

# --- a test leaves nothing in its temporary directory -------------------------
# However it ends: passing or failing (a real test through the whole harness,
# with its own server, display and directories), interrupted or terminated
# (the harness passes the signal on), or killed outright with its process
# group while a server of its own runs on its directory (the watchdog stops
# that server and removes the directory).
# Short: the server's socket ends up three directories further down.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/t-XXXXXX")
# A check that fails stops the test it was waiting on, which cleans up.
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work" "$tmp"' EXIT
in_tmp() { TMPDIR=$tmp QUORVEL_TEST_TMP=$tmp QUORVEL_TEST_TMP_ROOT=$tmp "$@"; }
left() { find "$tmp" -mindepth 1 -maxdepth 1 -printf '%f\n'; }
gone() { # seconds, then what is left behind
   for _ in $(seq $(($1 * 10))); do
      [ -z "$(left)" ] && [ -z "$(pgrep -f -- "$tmp/" || true)" ] && return 0
      sleep 0.1
   done
   return 1
}
if [ -x "${QUORVEL_BINARY_DIR:-}/bin/test_harness" ]; then
   in_tmp bash "$harness/test-env.sh" bash "$harness/with-display.sh" "$QUORVEL_BINARY_DIR/bin/test_harness" \
      --gtest_filter='Harness.MariaDB*:Harness.ProcessWorkingInATempDir*' >"$work/harness.log" 2>&1 ||
      { cat "$work/harness.log" >&2; fail "test_harness failed"; }
   gone 10 || fail "a test run left behind: $(left)"
fi
in_tmp bash "$harness/test-env.sh" bash -c 'mkdir "$TMPDIR/mine"; exit 3' && fail "a failing test passed"
gone 5 || fail "a failing test left behind: $(left)"
# A test that is waiting, with a directory and a display of its own.
waiting='mkdir "$TMPDIR/mine" && touch "$TMPDIR/started" && exec sleep 60'
started() { for _ in $(seq 100); do [ -n "$(find "$tmp" -name started)" ] && return 0; sleep 0.1; done; return 1; }
for sig in INT TERM HUP; do
   # (A job in the background of a script ignores SIGINT unless told otherwise.)
   (trap - INT QUIT; export TMPDIR=$tmp QUORVEL_TEST_TMP=$tmp QUORVEL_TEST_TMP_ROOT=$tmp
    exec bash "$harness/test-env.sh" bash "$harness/with-display.sh" bash -c "$waiting") </dev/null >/dev/null 2>&1 &
   started || fail "the waiting test did not start"
   kill -"$sig" $!
   wait $! && fail "a test stopped by SIG$sig passed"
   gone 10 || fail "a test stopped by SIG$sig left behind: $(left)"
done
server='setsid python3 -c "import time; time.sleep(60)" "$TMPDIR/server/data" </dev/null >/dev/null 2>&1 &'
(export TMPDIR=$tmp QUORVEL_TEST_TMP=$tmp QUORVEL_TEST_TMP_ROOT=$tmp; exec setsid bash "$harness/test-env.sh" bash -c "$server $waiting") \
   </dev/null >/dev/null 2>&1 &
started || fail "the test with a server did not start"
kill -KILL -- -"$!"
wait "$!" 2>/dev/null || true
gone 15 || fail "a test killed outright left behind: $(left) $(pgrep -af -- "$tmp/" || true)"

# --- the test command's usage ---------------------------------------------------
out=$(cd "$src" && timeout 300 ./quorvel test --help </dev/null 2>&1) || fail "./quorvel test --help failed: $out"
grep -q '^Usage: ./quorvel test' <<<"$out" || fail "./quorvel test --help: no usage: $out"
! grep -q -e 'Test project' -e '^quorvel: .*suite' -e '^quorvel: fuzz' <<<"$out" || fail "./quorvel test --help ran tests: $out"
echo "test environment: no terminal, own HOME, no user variables, no leftovers; --help prints the usage"
