#!/usr/bin/env bash
# The batch examples, on the library's interface, run with no display and no
# terminal, through the batch door (scripts/batch.sh, behind `./quorvel
# batch`) and through plain Python with the module and the library directory
# on their paths, against a private server with the demo data. They must
# write the trees, pages, merge and torque file as the panel does (the raw
# rows of data/tree_temporary.dat are the panel's alone).
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}"
export TZ=UTC
src=$QUORVEL_SOURCE_DIR
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-examples-XXXXXX")
source "$src/tests/harness/mariadb.sh"
trap 'quorvel_test_server_stop; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

quorvel_test_server "$work/db"
mkdir -p "$work/demo"
quorvel_test_demo_data "$work/demo" 3000
first=$(sed -n 's/^first //p' "$work/demo/sql/summary.txt")
export QUORVEL_FROM="2004-07-01 00:01:00" QUORVEL_TO="2004-07-01 04:00:00"
from=$((first + 60)); to=$((first + 4 * 3600))
count() { mariadb --no-defaults --socket="$QT_DB_SOCK" -u "$(id -un)" -N -B -e "select count(*) from $1 where stime>$from and stime<$to"; }
n_align=$(count cosmics.data_tbl_onl_7_1)
n_temp=$(count cosmics.data_tbl_onl_4_1)
[ "$n_align" -gt 100 ] && [ "$n_temp" -gt 10 ] || fail "demo data too small: $n_align $n_temp"

# Entries of the tree in a ROOT file.
entries() {
   "$QUORVEL_ROOT_EXE" -l -b -q -e "TFile f(\"$1\"); auto t = f.Get<TTree>(\"$2\"); printf(\"entries %lld\\n\", t ? t->GetEntries() : -1LL);" </dev/null 2>/dev/null |
      sed -n 's/^entries //p'
}

# Runs one job in a fresh working directory; checks its files.
run_job() {
   local name=$1; shift
   local dir="$work/$name"
   mkdir -p "$dir/data" "$dir/plots"
   cp -r "$work/demo/monitor" "$work/demo/vertcal.dat" "$dir/"
   quorvel_test_settings "$dir"
   export QUORVELPATH="$dir"
   # In the sanitized build the interpreters the job starts preload the
   # sanitizer runtimes, to load the instrumented library.
   (cd "$dir" && env -u DISPLAY ${QUORVEL_TEST_PRELOAD:+LD_PRELOAD=$QUORVEL_TEST_PRELOAD} "$@" \
      </dev/null >"$dir/stdout.txt" 2>"$dir/stderr.txt") ||
      { tail -n 15 "$dir/stdout.txt"; grep -v -e '^#[0-9]' -e '^entry' "$dir/stderr.txt" | head -n 40
        grep -A3 -e '^#[0-9]' "$dir/stderr.txt" | grep -v -e Py -e pyrun -e libc | head -n 30; fail "$name: the job failed"; }
   local f
   for f in tolven.root tempa.root dcs.root; do
      [ -s "$dir/$f" ] || fail "$name: $f not written"
   done
   [ "$(entries "$dir/tolven.root" tree)" = "$n_align" ] || fail "$name: tolven.root does not hold the $n_align rows"
   [ "$(entries "$dir/tempa.root" tree)" = "$n_temp" ] || fail "$name: tempa.root does not hold the $n_temp rows"
   # The merge's torque file: a header and one line per chamber position.
   local torq
   torq=$(ls "$dir"/plots/torq_*.dat 2>/dev/null | head -n1)
   [ -n "$torq" ] || fail "$name: no torque file"
   [ "$(head -n1 "$torq" | awk '{print $1}')" = BOLNR ] || fail "$name: torque file header"
   [ "$(tail -n +2 "$torq" | awk 'NF == 5' | wc -l)" = 5 ] || fail "$name: torque file lines"$'\n'"$(cat "$torq")"
   for f in "$dir"/plots/deform.pdf "$dir"/plots/temperature_macro1.eps; do
      [ -s "$f" ] || fail "$name: $(basename "$f") not written"
      gs -q -dNOPAUSE -dBATCH -sDEVICE=nullpage "$f" >/dev/null 2>&1 || fail "$name: $f does not render"
   done
   # The merge's five deformation pages, each with something drawn on it.
   [ "$(pdfinfo "$dir/plots/deform.pdf" | awk '/^Pages:/ {print $2}')" = 5 ] || fail "$name: deform.pdf has not 5 pages"
   pdftoppm -r 20 -gray "$dir/plots/deform.pdf" "$dir/page"
   for f in "$dir"/page*.pgm; do
      [ "$(convert "$f" -threshold 90% -negate -format '%[fx:mean*w*h]' info:)" -gt 500 ] || fail "$name: $(basename "$f") of deform.pdf is blank"
   done
   grep -q "Histograms saved into $dir/plots/temperature_macro1.eps" "$dir/stdout.txt" || fail "$name: macro line missing"
   [ ! -s "$dir/stderr.txt" ] || ! grep -q 'Extracting' "$dir/stderr.txt" || fail "$name: progress shown off a terminal"
}

QUORVEL_BUILD_DIR=$QUORVEL_BINARY_DIR run_job macro bash "$src/scripts/batch.sh" "$src/examples/extract_and_plot.C"
grep -q "^extract_and_plot: $n_align alignment rows$" "$work/macro/stdout.txt" || fail "macro: row count line"
[ -s "$work/macro/plots/x_of_2006.png" ] || fail "macro: no PNG of the plot"
ls "$work"/macro/plots/tolven_*.eps >/dev/null 2>&1 || fail "macro: no alignment plot file"

QUORVEL_BUILD_DIR=$QUORVEL_BINARY_DIR run_job python bash "$src/scripts/batch.sh" "$src/examples/extract_and_plot.py"
grep -q "^extract_and_plot.py: $n_temp temperature rows$" "$work/python/stdout.txt" || fail "python: row count line"
grep -q "first T00 per chamber: .*Ch0=" "$work/python/stdout.txt" || fail "python: tree not read back"
[ -s "$work/python/plots/y_vs_x_position1.png" ] || fail "python: no PNG of the plot"

# Plain Python, as documented: the project's interpreter, the module and the library path.
run_job plain_python env PYTHONPATH="$src/python" LD_LIBRARY_PATH="$QUORVEL_BINARY_DIR/lib:${LD_LIBRARY_PATH:-}" \
   "$src/.venv/bin/python" "$src/examples/extract_and_plot.py"

echo "examples: both jobs wrote their files ($n_align alignment, $n_temp temperature rows)"
