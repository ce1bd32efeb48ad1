#!/usr/bin/env bash
# Runs a command in the environment every test gets (ctest runs each test
# through it, and scripts/test.sh the whole ctest), whoever starts it and from
# wherever:
#   - standard input is /dev/null: nothing reads the terminal of the user;
#   - HOME is a fresh empty directory (no ~/.quorvelrc, ~/.rootrc or shell
#     history of the user), removed at the end;
#   - no QUORVEL* variable of the user reaches it (settings, QUORVELPATH, the
#     examples' window): a test that needs one sets it itself. Only the
#     harness's own variables pass: where the sources, the build, the
#     interpreters and the temporary files are, and what to keep for a look.
#   - the temporary files of the test (TMPDIR and QUORVEL_TEST_TMP, where
#     the harness puts its displays, servers and work directories) are in a
#     directory of its own, removed when the test ends however it ends:
#     normally, failing, interrupted, terminated, or killed outright (then a
#     watchdog in a session of its own stops what the test left running on
#     that directory, such as a database server, and removes it).
#
# In the sanitized build QUORVEL_TEST_PRELOAD names the sanitizer runtimes:
# QUORVEL_ROOT_EXE and QUORVEL_PYTHON then become wrappers that preload them,
# so that root.exe and python can load the instrumented library, and ROOT's
# crash handler, which would wait for a debugger, is off in the test's HOME.
set -u
keep=" QUORVEL_SOURCE_DIR QUORVEL_BINARY_DIR QUORVEL_ROOT_EXE QUORVEL_PYTHON QUORVEL_TEST_TMP
       QUORVEL_TEST_TMP_ROOT QUORVEL_TEST_PRELOAD QUORVEL_E2E_ARTIFACTS QUORVEL_KEEP_PAGES "
for v in $(compgen -e); do
   case $v in
      QUORVEL*) [[ $keep == *[[:space:]]$v[[:space:]]* ]] || unset "$v" ;;
   esac
done

# A test started inside another's environment (each test of a suite that
# runs in one) gets a directory beside it, not in it: a server's socket path
# must stay short.
export QUORVEL_TEST_TMP_ROOT=${QUORVEL_TEST_TMP_ROOT:-${QUORVEL_TEST_TMP:-${TMPDIR:-/tmp}}}
dir=$(mktemp -d "$QUORVEL_TEST_TMP_ROOT/quorvel-env-XXXXXX") || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/leftovers.sh"
quorvel_leftovers_watch "$dir"
trap 'rm -rf "$dir"' EXIT
export HOME="$dir/home" TMPDIR="$dir/tmp" QUORVEL_TEST_TMP="$dir/tmp"
mkdir "$HOME" "$TMPDIR"

# A wrapper at $dir/bin/$1 that runs $2 with the sanitizer runtimes preloaded.
preloading() {
   mkdir -p "$dir/bin"
   printf '#!/bin/bash\nLD_PRELOAD=%s${LD_PRELOAD:+:$LD_PRELOAD} exec %s "$@"\n' \
      "$(printf %q "$QUORVEL_TEST_PRELOAD")" "$(printf %q "$2")" >"$dir/bin/$1"
   chmod +x "$dir/bin/$1"
   echo "$dir/bin/$1"
}
if [ -n "${QUORVEL_TEST_PRELOAD:-}" ]; then
   printf 'Root.Stacktrace: no\n' >"$HOME/.rootrc"
   [ -z "${QUORVEL_ROOT_EXE:-}" ] || export QUORVEL_ROOT_EXE=$(preloading root.exe "$QUORVEL_ROOT_EXE")
   [ -z "${QUORVEL_PYTHON:-}" ] || export QUORVEL_PYTHON=$(preloading python "$QUORVEL_PYTHON")
fi

quorvel_leftovers_run "$@"
