#!/usr/bin/env bash
# Ctrl-C in a plain ROOT session while an extraction waits for a slow
# server: the extraction ends with its message and no tree, the previous
# tree stays, the macro goes on, and afterwards Ctrl-C is the interpreter's
# again; the session ends normally.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_ROOT_EXE:?}"
export TZ=UTC
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-interrupt-XXXXXX")
source "$QUORVEL_SOURCE_DIR/tests/harness/mariadb.sh"
trap 'quorvel_test_server_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

quorvel_test_server "$work/db"
private_server_clear_env
mariadb --no-defaults --socket="$QT_DB_SOCK" -u "$(id -un)" -e "CREATE DATABASE IF NOT EXISTS cosmics;
CREATE TABLE cosmics.temps (since_t BIGINT UNSIGNED, seqnr INT, stime INT, T00 DOUBLE);
INSERT INTO cosmics.temps VALUES (1, 1, 1719835210, 20.5), (2, 2, 1719835220, 21.5), (3, 3, 1719835230, 22.5);"

cat >"$work/interrupt.C" <<'MACRO'
void interrupt(const char *host, const char *user, const char *password)
{
   std::string h = host, u = user, p = password, db = "cosmics", table = "temps", fields = "*", none = "",
               slow = "sleep(3) = 0";
   TreeMaker m(0);
   TTree *previous = m.GetCdbTree(&h[0], &db[0], &u[0], &p[0], 2, &table[0], &fields[0], 2024, 7, 1, 12, 0, 0, 2024,
                                  7, 1, 13, 0, 0, &none[0], 0);
   gSystem->Exec(Form("(sleep 1; kill -INT %d) &", gSystem->GetPid()));
   TTree *t = m.GetCdbTree(&h[0], &db[0], &u[0], &p[0], 2, &table[0], &fields[0], 2024, 7, 1, 12, 0, 0, 2024, 7, 1,
                           13, 0, 0, &slow[0], 0);
   printf("result %s kept %d entries %lld\n", t ? "tree" : "null", previous && m.tree == previous,
          previous ? previous->GetEntries() : -1LL);
   struct sigaction now;
   sigaction(SIGINT, nullptr, &now);
   printf("interpreter handles SIGINT again: %d\n", now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
}
MACRO

cd "$work"
export QUORVELPATH="$work"
mkdir -p data plots
status=0
start=$(date +%s)
"$QUORVEL_ROOT_EXE" -l -b -q "interrupt.C(\"$QT_DB_HOST\",\"$QT_DB_USER\",\"$QT_DB_PASSWORD\")" </dev/null \
   >"$work/out.txt" 2>"$work/err.txt" || status=$?
took=$(( $(date +%s) - start ))
show() { echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"; }
[ "$status" = 0 ] || { show; fail "root.exe ended with status $status"; }
grep -qx "result null kept 1 entries 3" "$work/out.txt" || { show; fail "the extraction was not ended cleanly"; }
grep -qx "interpreter handles SIGINT again: 1" "$work/out.txt" || { show; fail "SIGINT handling not given back"; }
grep -q "the extraction was interrupted; no tree made" "$work/err.txt" || { show; fail "no message"; }
[ "$took" -lt 30 ] || fail "took $took s"
echo "ok"
