#!/usr/bin/env bash
# `cmake --install` gives a prefix another CMake project builds against with
# find_package(Quorvel), and from which a plain ROOT session finds the
# classes (rootmap, pcm, headers) and the mysql:// handler, and Python the
# module quorvel, with neither the source tree nor the build tree in reach.
# Each runs in a clean environment: no variable names ROOT's libraries, and
# the installed libraries find them themselves.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}" "${QUORVEL_ROOT_EXE:?}" "${ROOTSYS:?}"
src=$QUORVEL_SOURCE_DIR
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-install-XXXXXX")
source "$src/tests/harness/mariadb.sh"
trap 'quorvel_test_server_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$QUORVEL_BINARY_DIR" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install"; }
for f in lib/libQuorvel.so lib/libQuorvelMySQL.so lib/libQuorvel.rootmap lib/libQuorvelMySQL.rootmap \
         lib/libQuorvel_rdict.pcm lib/libQuorvelMySQL_rdict.pcm include/Quorvel/PannelQuorvel.h \
         include/Quorvel/QuorvelMySQLStatement.h include/Quorvel/RowCursor.h lib/cmake/Quorvel/QuorvelConfig.cmake \
         lib/cmake/Quorvel/QuorvelTargets.cmake etc/plugins/TSQLServer/P090_QuorvelMySQLServer.C bin/quorvel-tools \
         include/Quorvel/Quorvel.h lib/quorvel/__init__.py; do
   [ -e "$prefix/$f" ] || fail "not installed: $f"
done

quorvel_test_server "$work/db"
bash "$PRIVATE_SERVER" admin "$QT_DB_DIR" -e "CREATE DATABASE usr; GRANT ALL ON usr.* TO '$QT_DB_USER'@'127.0.0.1', '$QT_DB_USER'@'localhost';"
url="mysql://$QT_DB_HOST/usr"
export MYSQL_PWD=$QT_DB_PASSWORD HOME="$work/home"
mkdir -p "$HOME"
python=${QUORVEL_PYTHON:-$src/.venv/bin/python}
# A command in a clean environment: the system's PATH, the test's HOME and
# time zone, and the variables given (NAME=VALUE before the command).
clean() { env -i PATH=/usr/bin:/bin HOME="$HOME" TZ=UTC "$@"; }

# The other project, built and run with nothing of ROOT or the build tree
# on any path.
clean cmake -S "$src/tests/install_project" -B "$work/other" -DCMAKE_PREFIX_PATH="$prefix;$ROOTSYS" \
   >"$work/other.log" 2>&1 || { cat "$work/other.log" >&2; fail "configure of the other project"; }
clean cmake --build "$work/other" >>"$work/other.log" 2>&1 || { cat "$work/other.log" >&2; fail "build of the other project"; }
out=$(clean MYSQL_PWD="$MYSQL_PWD" "$work/other/uses_quorvel" "$url" "$QT_DB_USER" </dev/null 2>&1) ||
   { echo "$out" >&2; fail "the other project's program"; }
grep -qx "handler QuorvelMySQLServer" <<<"$out" && grep -qx "answer 42" <<<"$out" &&
   grep -q "^chamber " <<<"$out" || { echo "$out" >&2; fail "the other project's output"; }
linked=$(clean ldd "$work/other/uses_quorvel")
grep -q "$prefix/lib/libQuorvel.so" <<<"$linked" || { echo "$linked" >&2; fail "not linked against the installed copy"; }
# Not through the link to ROOT that only the project's set-up makes.
! readelf -d "$work/other/uses_quorvel" "$prefix/lib/libQuorvel.so" | grep -q mock_site_packages ||
   fail "a run path names ROOT through mock_site_packages"

# A plain ROOT session on the installed copy: its library path and include
# path only, as the README says.
macro="$work/session.C"
cat >"$macro" <<'C'
void session(const char *url, const char *user)
{
   qreco schedule;
   printf("chamber %d\n", schedule.Chamber_Production_Number(1, 1088640000));
   TClass *panel = TClass::GetClass("PannelQuorvel");
   printf("panel class %s\n", panel && panel->HasDictionary() ? "yes" : "no");
   TSQLServer *db = TSQLServer::Connect(url, user, gSystem->Getenv("MYSQL_PWD"));
   printf("handler %s\n", db ? db->ClassName() : "none");
   TString libs = gSystem->GetLibraries();
   printf("from prefix %s\n", libs.Contains(TString(gSystem->Getenv("PREFIX")) + "/lib/libQuorvelMySQL.so") ? "yes" : "no");
   delete db;
}
C
# The source and build trees are hidden from the session, so that nothing
# can come from them. A machine that allows no private mounts cannot show
# that: the rest is checked, and the test ends as skipped.
run_session() {
   clean LD_LIBRARY_PATH="$prefix/lib" ROOT_INCLUDE_PATH="$prefix/include/Quorvel" PREFIX="$prefix" MYSQL_PWD="$MYSQL_PWD" \
      "$QUORVEL_ROOT_EXE" -l -b -q "$macro(\"$url\",\"$QT_DB_USER\")" </dev/null 2>&1 || true
}
mkdir -p "$work/nothing" "$work/probe"
hidden=no
unshare -m mount --bind "$work/nothing" "$work/probe" 2>/dev/null && hidden=yes
# Runs the function $1 with the trees hidden (where they can be).
without_trees() {
   if [ "$hidden" = no ]; then "$1"; return; fi
   export -f "$1"
   unshare -m bash -c "mount --bind '$work/nothing' '$src/src' && mount --bind '$work/nothing' '$QUORVEL_BINARY_DIR/lib' || exit 99; $1"
}
export -f clean
export prefix macro url QT_DB_USER QUORVEL_ROOT_EXE work python
out=$(without_trees run_session) || fail "could not hide the source and build trees: $out"

# The installed batch tools in ROOT's environment, the prefix only on the
# include path (the library comes from beside bin/): a CSV export of a small
# tree.
"$QUORVEL_ROOT_EXE" -l -b -q -e "TFile f(\"$work/small.root\", \"recreate\"); TTree t(\"tree\", \"small\");
   Int_t seqnr; Double_t T00; t.Branch(\"seqnr\", &seqnr, \"seqnr/I\"); t.Branch(\"T00\", &T00, \"T00/D\");
   for (seqnr = 1; seqnr <= 3; ++seqnr) { T00 = 20 + 0.5 * seqnr; t.Fill(); } t.Write(); f.Close();" </dev/null >/dev/null 2>&1 ||
   fail "could not write the small tree"
run_tools() { clean ROOT_INCLUDE_PATH="$prefix/include/Quorvel" "$prefix/bin/quorvel-tools" export "$work/small.root" --csv - </dev/null 2>"$work/tools.err"; }
csv=$(without_trees run_tools) || { cat "$work/tools.err" >&2; fail "installed quorvel-tools export (trees hidden: $hidden)"; }
[ "$csv" = "$(printf 'seqnr,T00\n1,20.5\n2,21.0\n3,21.5')" ] || { echo "$csv" >&2; fail "installed quorvel-tools: wrong CSV"; }
linked=$(clean ldd "$prefix/bin/quorvel-tools")
grep -q "libQuorvel.so => $prefix/bin/../lib/libQuorvel.so" <<<"$linked" || { echo "$linked" >&2; fail "quorvel-tools not linked against the installed copy"; }
# Python on the installed copy: the module's directory on PYTHONPATH and no
# other path; an extraction of the demo's temperatures.
mkdir -p "$work/py/data" "$work/py/plots"
quorvel_test_demo_data "$work/py" 200
quorvel_test_settings "$work/py"
first=$(sed -n 's/^first //p' "$work/py/sql/summary.txt")
from=$((first + 60)) to=$((first + 4 * 3600))
rows=$(mariadb --no-defaults --socket="$QT_DB_SOCK" -u "$(id -un)" -N -B \
   -e "select count(*) from cosmics.data_tbl_onl_4_1 where stime>$from and stime<$to")
cat >"$work/job.py" <<'PY'
import sys
import quorvel
start, end = int(sys.argv[1]), int(sys.argv[2])
print("module", quorvel.__file__)
print("entries", quorvel.extract(2, start, end).GetEntries())
try:
    quorvel.extract(2, end, start)
except quorvel.Error as e:
    print("refused", e)
PY
run_python() { cd "$work/py" && clean PYTHONPATH="$prefix/lib" QUORVELPATH="$work/py" "$python" "$work/job.py" "$from" "$to" </dev/null 2>&1; }
export from to
py=$(without_trees run_python) || { echo "$py" >&2; fail "the installed Python module (trees hidden: $hidden)"; }
for line in "module $prefix/lib/quorvel/__init__.py" "entries $rows" \
            "refused the start of the window is not before its end: nothing was extracted"; do
   grep -qxF "$line" <<<"$py" || { echo "$py" >&2; fail "installed Python module: missing $line"; }
done

session_chamber=$(grep "^chamber " <<<"$out" || true)
for line in "panel class yes" "handler QuorvelMySQLServer" "from prefix yes"; do
   grep -qxF "$line" <<<"$out" || { echo "$out" >&2; fail "installed session: missing $line"; }
done
[ "$session_chamber" = "$(grep '^chamber ' <<<"$(clean MYSQL_PWD="$MYSQL_PWD" "$work/other/uses_quorvel" "$url" "$QT_DB_USER" 2>&1)")" ] ||
   { echo "$out" >&2; fail "installed session: interpreted class gives another answer"; }
if [ "$hidden" = no ]; then
   echo "SKIPPED: this machine allows no private mount (unshare -m), so the installed copy was not run with the source and build trees hidden"
   exit 77
fi
echo "install tests passed (the source and build trees hidden)"
