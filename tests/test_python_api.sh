#!/usr/bin/env bash
# The Python module quorvel in a fresh interpreter set up as `./quorvel
# python` and `./quorvel batch` set it up, against a private server with the
# demo data: an extraction gives a tree with the rows of the window, owned by
# Python; a frame and a merge work on it; a refused call raises quorvel.Error
# with the reason.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}"
export TZ=UTC
src=$QUORVEL_SOURCE_DIR
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-python-XXXXXX")
source "$src/tests/harness/mariadb.sh"
trap 'quorvel_test_server_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

quorvel_test_server "$work/db"
mkdir -p "$work/demo/data" "$work/demo/plots"
quorvel_test_demo_data "$work/demo" 500
quorvel_test_settings "$work/demo"
export QUORVELPATH="$work/demo"
first=$(sed -n 's/^first //p' "$work/demo/sql/summary.txt")
from=$((first + 60)); to=$((first + 4 * 3600))
rows=$(mariadb --no-defaults --socket="$QT_DB_SOCK" -u "$(id -un)" -N -B \
   -e "select count(*) from cosmics.data_tbl_onl_4_1 where stime>$from and stime<$to")
[ "$rows" -gt 10 ] || fail "demo data too small: $rows temperature rows"

cat >"$work/job.py" <<'PY'
import datetime, gc, os, sys
import ROOT
import quorvel

first, rows = int(sys.argv[1]), int(sys.argv[2])
start, end = first + 60, first + 4 * 3600
utc = datetime.timezone.utc
text = lambda t: datetime.datetime.fromtimestamp(t, utc).strftime("%Y-%m-%d %H:%M:%S")

# The window's ends in each form a script may have them.
for a, b in [(text(start), text(end)), (start, end),
             (datetime.datetime.fromtimestamp(start, utc), datetime.datetime.fromtimestamp(end, utc))]:
    tree = quorvel.extract(2, a, b)
    print("entries", type(a).__name__, tree.GetEntries())

# The tree is Python's: dropping the last reference deletes it (watched
# through ROOT's list of cleanups, which a deleted object leaves), and one
# still held at exit is deleted once.
cleanups = ROOT.gROOT.GetListOfCleanups()
dropped = quorvel.extract(2, start, end, "stime, T00", "T00 > 0")
print("owned", bool(dropped.__python_owns__), "branches", dropped.GetListOfBranches().GetEntries() > 0)
dropped.SetBit(ROOT.TObject.kMustCleanup)
cleanups.Add(dropped)
held = cleanups.GetEntries()
del dropped
gc.collect()
print("deleted", cleanups.GetEntries() == held - 1)
kept = quorvel.extract(2, start, end)

# A frame shows the text leaves as text, over the tree and over its file.
ch0 = 'chamber == "Ch0"'
print("frame", quorvel.frame(kept).Filter(ch0).Count().GetValue() == kept.GetEntries(ch0) > 0)
with ROOT.TFile("tempa.root", "recreate") as f:
    f.WriteObject(kept, "tree")
print("frame of files", quorvel.frame(["tempa.root"]).Count().GetValue())
chambers = {str(c) for c in quorvel.frame(kept).Take["std::string"]("chamber").GetValue()}
print("stats", {r.channel for r in quorvel.stats("tempa.root")} == chambers)

# The merge of the two kinds of tree, and of the wrong way round.
with ROOT.TFile("tolven.root", "recreate") as f:
    f.WriteObject(quorvel.extract(0, start, end), "tree")
merged = quorvel.merge("tolven.root", "tempa.root", "merged")
print("merged", os.path.isfile(merged.mergedFile), os.path.isfile(merged.torqueFile), len(merged.averages) > 0)

for call, args in [(quorvel.extract, (2, end, start)), (quorvel.extract, (9, start, end)),
                   (quorvel.extract, (2, start, "tomorrow")), (quorvel.merge, ("tempa.root", "tolven.root"))]:
    try:
        call(*args)
        print("refused none")
    except quorvel.Error as e:
        print("refused", e)
PY
out=$(cd "$work/demo" && env -u DISPLAY ${QUORVEL_TEST_PRELOAD:+LD_PRELOAD=$QUORVEL_TEST_PRELOAD} \
   QUORVEL_BUILD_DIR="$QUORVEL_BINARY_DIR" bash "$src/scripts/batch.sh" "$work/job.py" "$first" "$rows" </dev/null 2>&1) ||
   { echo "$out" >&2; fail "the script failed"; }
! grep -q 'error:' <<<"$out" || { echo "$out" >&2; fail "the interpreter reported an error"; }
expect() { grep -qxF "$1" <<<"$out" || { echo "$out" >&2; fail "missing line: $1"; }; }
for form in str int datetime; do expect "entries $form $rows"; done
expect "owned True branches True"
expect "frame True"
expect "frame of files $rows"
expect "stats True"
expect "merged True True True"
expect "deleted True"
expect "refused the start of the window is not before its end: nothing was extracted"
expect "refused data type 9 has no table (the types 0 to 4 have one): nothing was extracted"
grep -q '^refused the end "tomorrow" is not a local date' <<<"$out" || { echo "$out" >&2; fail "no reason for a bad end"; }
grep -q '^refused the tree in tempa.root is no alignment tree' <<<"$out" || { echo "$out" >&2; fail "no reason for a merge the wrong way round"; }
echo "python: the module extracts $rows rows and refuses with the reasons"
