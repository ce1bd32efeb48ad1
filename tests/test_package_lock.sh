#!/usr/bin/env bash
# The set-up waits for another package manager that holds its lock, says so,
# and gives up after its bound; here on lock files of the test's own, held
# the way the package tools hold theirs (a POSIX write lock).
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}"
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-aptlock-XXXXXX")
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
touch "$work/lock-frontend" "$work/lock"
export QUORVEL_APT_LOCKS="$work/missing $work/lock-frontend $work/lock"
source "$QUORVEL_SOURCE_DIR/scripts/env.sh"

# Holds a write lock on $1 for $2 seconds; returns once it is held.
hold() {
   rm -f "$work/held"
   python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "a"); fcntl.lockf(f, fcntl.LOCK_EX); open(sys.argv[3], "w").close(); time.sleep(float(sys.argv[2]))' \
      "$1" "$2" "$work/held" </dev/null &
   holder=$!
   for _ in $(seq 100); do [ -e "$work/held" ] && return 0; sleep 0.05; done
   fail "could not take the lock on $1"
}

# Nobody holds a lock: no wait, no line.
out=$(QUORVEL_APT_LOCK_SECONDS=5 quorvel_wait_for_package_lock 2>&1) || fail "failed with no lock held: $out"
[ -z "$out" ] || fail "spoke with no lock held: $out"

# Held for 3 s, waited for up to 30 s: one line naming the lock, then success
# once it is free.
hold "$work/lock" 3
start=$SECONDS
out=$(QUORVEL_APT_LOCK_SECONDS=30 quorvel_wait_for_package_lock 2>&1) || fail "gave up on a lock freed after 3 s: $out"
[ $((SECONDS - start)) -ge 2 ] || fail "did not wait for the lock: $out"
[ "$out" = "quorvel: another package manager holds $work/lock: waiting up to 30s for it to finish" ] ||
   fail "waiting line: $out"
wait "$holder" || true
holder=

# Held longer than the bound: the failure says what is held and how long it waited.
hold "$work/lock-frontend" 60
start=$SECONDS
if out=$(QUORVEL_APT_LOCK_SECONDS=2 quorvel_wait_for_package_lock 2>&1); then fail "did not give up: $out"; fi
[ $((SECONDS - start)) -lt 20 ] || fail "waited past its bound: $out"
grep -qxF "quorvel: $work/lock-frontend is still held after 2s: no packages installed; run again when the other package manager is done" \
   <<<"$out" || fail "giving-up line: $out"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=

# The installation itself waits before it calls apt-get, and hands apt-get
# the same bound for a package manager that starts in between. apt-get and
# sudo here only note when and how they were called: the real ones would
# change the machine's packages.
mkdir "$work/bin"
for tool in apt-get sudo; do
   printf '#!/bin/sh\necho "$(date +%%s) %s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
   chmod +x "$work/bin/$tool"
done
SYSTEM_PACKAGES=(quorvel-test-no-such-package)
hold "$work/lock" 3
freed=$(($(date +%s) + 3))
out=$(PATH="$work/bin:$PATH" QUORVEL_APT_LOCK_SECONDS=30 quorvel_system_packages 2>&1) || fail "installation failed: $out"
grep -qF "waiting up to 30s" <<<"$out" || fail "installation did not say it waits: $out"
[ "$(grep -c ' apt-get ' "$work/calls")" = 2 ] || fail "apt-get calls: $(cat "$work/calls")"
while read -r at tool args; do
   [ "$tool" = sudo ] && continue
   [ "$at" -ge $((freed - 1)) ] || fail "apt-get ran while the lock was held: $at $args"
   [[ "$args" == "-o DPkg::Lock::Timeout=30 "* ]] || fail "apt-get without the lock bound: $args"
done <"$work/calls"
echo "package lock tests passed"
