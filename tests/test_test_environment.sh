#!/usr/bin/env bash
# What every test process gets, whoever starts the suite and from where: no
# terminal to read even when the suite runs in one, an empty HOME, none of
# the user's QUORVEL* variables; in the sanitized build root.exe and python
# run the instrumented library; and `./quorvel test --help` only prints the
# usage of the test command.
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
   -e '^QUORVEL_ROOT_EXE=' -e '^QUORVEL_PYTHON=' -e '^QUORVEL_TEST_TMP=' || true)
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

# --- the test command's usage ---------------------------------------------------
out=$(cd "$src" && timeout 300 ./quorvel test --help </dev/null 2>&1) || fail "./quorvel test --help failed: $out"
grep -q '^Usage: ./quorvel test' <<<"$out" || fail "./quorvel test --help: no usage: $out"
! grep -q -e 'Test project' -e '^quorvel: .*suite' -e '^quorvel: fuzz' <<<"$out" || fail "./quorvel test --help ran tests: $out"
echo "test environment: no terminal, own HOME, no user variables; --help prints the usage"
