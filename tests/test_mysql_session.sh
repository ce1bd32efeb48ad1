#!/usr/bin/env bash
# ROOT's own SQL classes reach the MySQL plug-in from a user's session that
# has nothing but the library path: a macro with prepared statements of
# every type, ROOT's monitoring writer and TTreeSQL in a fresh root.exe, the
# same in PyROOT; a ROOT with a working MySQL handler of its own keeps it
# unless the user asks for Quorvel's; and the .rootrc line the README gives
# for a ROOT whose plug-in directory lacks the handler.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}" "${QUORVEL_ROOT_EXE:?}"
src=$QUORVEL_SOURCE_DIR
python=${QUORVEL_PYTHON:-$src/.venv/bin/python}
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-session-XXXXXX")
source "$src/tests/harness/mariadb.sh"
trap 'quorvel_test_server_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

quorvel_test_server "$work/db"
bash "$PRIVATE_SERVER" admin "$QT_DB_DIR" -e "CREATE DATABASE usr; GRANT ALL ON usr.* TO '$QT_DB_USER'@'127.0.0.1', '$QT_DB_USER'@'localhost';"
url="mysql://$QT_DB_HOST/usr"

# What a user has: a home of their own (no .rootrc), the library path.
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"
unset QUORVELPATH
session() { "$QUORVEL_ROOT_EXE" -l -b -q "$@" </dev/null 2>&1 || true; }
expect() {   # expect TEXT LINE...
   local text=$1; shift
   for line in "$@"; do
      grep -qxF -- "$line" <<<"$text" || { echo "$text" >&2; fail "missing line: $line"; }
   done
}

out=$(MYSQL_PWD=$QT_DB_PASSWORD session "$src/tests/test_mysql_session_macro.C(\"$url\",\"$QT_DB_USER\")")
expect "$out" \
   "ok handler QuorvelMySQLServer" \
   "ok create result 0" \
   "ok insert 1 2" \
   "ok row 0 4000000000 -9000000000000000000 18000000000000000000 0.10000000000000001 it's \"quoted\" 3 2024-07-01 23:59:58 2024-02-29 12:00:00 2024-07-01 12:30:45 NULL" \
   "ok row -1 4000000001 -9000000000000000001 18000000000000000001 1.1000000000000001 it's \"quoted\" 3 2024-07-02 23:59:59 2024-02-29 12:00:01 2024-07-01 12:30:46 NULL" \
   "ok monitoring 1" \
   "ok mon 5 2.5 hello" \
   "ok treesql 3 2 -2.5 4" \
   "ok loaded plug-in only"
grep -qF -- "$QT_DB_PASSWORD" <<<"$out" && fail "the password was printed"
grep -q "Error in" <<<"$out" && { echo "$out" >&2; fail "errors in the user's session"; }

out=$("$python" - "$url" "$QT_DB_USER" "$QT_DB_PASSWORD" </dev/null 2>&1 <<'PY'
import sys
import ROOT
url, user, password = sys.argv[1:4]
db = ROOT.TSQLServer.Connect(url, user, password)
print("py handler", db.ClassName())
db.Exec("CREATE TABLE py (id INT, x DOUBLE, name VARCHAR(20))")
st = db.Statement("INSERT INTO py VALUES (?, ?, ?)")
for i, (x, name) in enumerate([(0.5, "one"), (-1.25, "two")]):
    st.NextIteration()
    st.SetInt(0, i)
    st.SetDouble(1, x)
    st.SetString(2, name)
print("py insert", st.Process(), st.GetNumAffectedRows())
sel = db.Statement("SELECT id, x, name FROM py ORDER BY id")
sel.Process()
sel.StoreResult()
while sel.NextResultRow():
    print("py row", sel.GetInt(0), sel.GetDouble(1), sel.GetString(2))
res = db.Query("SELECT COUNT(*) FROM py")
print("py count", res.Next().GetField(0))
PY
)
expect "$out" "py handler QuorvelMySQLServer" "py insert True 2" "py row 0 0.5 one" "py row 1 -1.25 two" "py count 2"

# A ROOT with a MySQL handler of its own that can load keeps it (here one
# registered before the plug-in directory is read, as a ROOT built with
# MySQL registers its own); Quorvel.MySQL.Handler asks for Quorvel's.
handler='auto h = gPluginMgr->FindHandler("TSQLServer", "mysql://h/d"); printf("handler %s\n", h ? h->GetClass() : "none");'
echo 'Plugin.TSQLServer: ^mysql: TMySQLServer Net "TMySQLServer(const char*,const char*,const char*)"' >"$HOME/.rootrc"
expect "$(session -e "$handler")" "handler TMySQLServer"
echo "Quorvel.MySQL.Handler: yes" >>"$HOME/.rootrc"
expect "$(session -e "$handler")" "handler QuorvelMySQLServer"

# The same for a ROOT whose own handler is a macro of its plug-in directory,
# in a session that loaded the library first (which registers the plug-in
# before the directory is read).
mkdir -p "$work/plugins/TSQLServer"
cp "$src/src/sql/P090_QuorvelMySQLServer.C" "$work/plugins/TSQLServer/"
cat >"$work/plugins/TSQLServer/P010_TMySQLServer.C" <<'MACRO'
void P010_TMySQLServer()
{
   gPluginMgr->AddHandler("TSQLServer", "^mysql:", "TMySQLServer", "Net", "TMySQLServer(const char*,const char*,const char*)");
}
MACRO
echo "Unix.*.Root.PluginPath: $work/plugins" >"$HOME/.rootrc"
expect "$(session -e "gSystem->Load(\"libQuorvel\"); $handler")" "handler TMySQLServer"
echo "Quorvel.MySQL.Handler: yes" >>"$HOME/.rootrc"
expect "$(session -e "gSystem->Load(\"libQuorvel\"); $handler")" "handler QuorvelMySQLServer"

# Another ROOT, without the handler macro: the README's .rootrc line.
mkdir -p "$work/empty"
cat >"$HOME/.rootrc" <<RC
Unix.*.Root.PluginPath: $work/empty
Plugin.TSQLServer: ^mysql: QuorvelMySQLServer QuorvelMySQL "QuorvelMySQLServer(const char*,const char*,const char*)"
RC
out=$(session -e "auto s = TSQLServer::Connect(\"$url\", \"$QT_DB_USER\", \"$QT_DB_PASSWORD\"); printf(\"connected %s\\n\", s ? s->ServerInfo() : \"no\");")
grep -q "^connected .*MariaDB" <<<"$out" || { echo "$out" >&2; fail "the .rootrc line gives no handler"; }
echo "session tests passed"
