#!/usr/bin/env bash
# The benchmark suite: Quorvel side by side with its baseline in the same run,
# on demo data in a private MariaDB server, results in bench/RESULTS.md.
#
#   ./quorvel bench [--smoke] [--runs N] [--only GROUP[,GROUP]] [--out FILE]
#
#   --smoke     small sizes, one warm-up and one timed run: checks that
#               everything runs, warm-up included
#   --runs N    timed runs per row after the warm-up (default 3)
#   --only G    extract, slices, merge, channelplot, timegraph, stats, startup (default all)
#   --out FILE  where the results go (default bench/RESULTS.md); the raw
#               samples they are derived from go beside it (FILE without .md,
#               then .samples.txt)
#
# Every timed row has one warm-up run before its timed runs. The run fails
# (after writing FILE) when a row it ran has no samples or failed.
#
# Sizes: QUORVEL_BENCH_ROWS (alignment rows in the database, default 1000000),
# QUORVEL_BENCH_MERGE (merge entries, default 1000000; the scaling row doubles
# it), QUORVEL_BENCH_POINTS (time-graph points, default 1000000), and for the
# rows at ten times the size QUORVEL_BENCH_BIG_ROWS and QUORVEL_BENCH_BIG_MERGE
# (default ten times the others; 0 leaves those rows out). Generated data
# are cached in QUORVEL_BENCH_CACHE (default /tmp/quorvel-bench-cache-UID).
# The server and the display are private and removed at the end; the server
# listens on 127.0.0.1 only, with a fresh password that lives in the
# environment of this script and its children.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"
source "$TOP/scripts/private-server.sh"
[ -n "${ROOT_PREFIX:-}" ] || quorvel_venv

SMOKE=0
RUNS=""
ONLY="extract,slices,merge,channelplot,timegraph,stats,startup"
OUT="$TOP/bench/RESULTS.md"
ARGS=("$@")
while [ $# -gt 0 ]; do
   case "$1" in
      --smoke) SMOKE=1; shift ;;
      --runs) RUNS=$2; shift 2 ;;
      --only) ONLY=$2; shift 2 ;;
      --out) OUT=$2; shift 2 ;;
      -h|--help) sed -n '2,26p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
      *) echo "bench: unknown option '$1'" >&2; exit 2 ;;
   esac
done
[ -z "$RUNS" ] || [[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || { echo "bench: --runs needs a positive number" >&2; exit 2; }

# A private display for the window rows, the same for every run.
if [ "${QUORVEL_BENCH_DISPLAY:-}" != 1 ]; then
   export QUORVEL_BENCH_DISPLAY=1
   exec bash "$TOP/tests/harness/with-display.sh" bash "${BASH_SOURCE[0]}" "${ARGS[@]}"
fi

WARMUP=1
if [ "$SMOKE" = 1 ]; then
   ROWS=${QUORVEL_BENCH_ROWS:-3000}; MERGE=${QUORVEL_BENCH_MERGE:-3000}; POINTS=${QUORVEL_BENCH_POINTS:-5000}
   RUNS=${RUNS:-1}
else
   ROWS=${QUORVEL_BENCH_ROWS:-1000000}; MERGE=${QUORVEL_BENCH_MERGE:-1000000}; POINTS=${QUORVEL_BENCH_POINTS:-1000000}
   RUNS=${RUNS:-3}
fi
for v in "$ROWS" "$MERGE" "$POINTS"; do
   [[ "$v" =~ ^[1-9][0-9]*$ ]] || { echo "bench: sizes must be positive numbers" >&2; exit 2; }
done
BIG_ROWS=${QUORVEL_BENCH_BIG_ROWS:-$((10 * ROWS))}
BIG_MERGE=${QUORVEL_BENCH_BIG_MERGE:-$((10 * MERGE))}
for v in "$BIG_ROWS" "$BIG_MERGE"; do
   [[ "$v" =~ ^[0-9]+$ ]] || { echo "bench: sizes must be numbers" >&2; exit 2; }
done
BIG=1
[ "$BIG_ROWS" -gt 0 ] || BIG=0
temps() { echo $(($1 / 10 > 0 ? $1 / 10 : 1)); }
want() { [[ ",$ONLY," == *",$1,"* ]]; }

BIN="$BUILD_DIR/bin"
for b in bench_extract bench_merge bench_channelplot bench_timegraph bench_stats; do
   [ -x "$BIN/$b" ] || { echo "bench: $BIN/$b missing; build first (./quorvel build)" >&2; exit 1; }
done
export TZ=${TZ:-UTC}
export LC_ALL=C
bench_log() { echo "bench: $*" >&2; }

TMP=$(mktemp -d /tmp/qb-XXXXXX)   # short: the server's socket lives here
SAMPLES="$TMP/samples.txt"
SERVER_STARTED=0
# The private Xvfb ends with its last client: one idle client keeps it up
# between the rows that open windows.
xprop -root -spy >/dev/null 2>&1 &
KEEPER_PID=$!
cleanup() {
   kill "$KEEPER_PID" 2>/dev/null || true
   [ "$SERVER_STARTED" = 0 ] || bash "$PRIVATE_SERVER" stop "$TMP/db"
   rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

record() { echo "$*" >>"$SAMPLES"; }
# pair_samples ROW FILE1 ROW1 FILE2 ROW2: a row whose k-th baseline is the
# k-th Quorvel sample of ROW1 in FILE1 and whose k-th Quorvel sample is the
# k-th of ROW2 in FILE2 (a size against another); the same for the warm-up.
pair_samples() {
   local row=$1 kind
   for kind in warmup sample; do
      paste -d' ' <(awk -v k="$kind" -v r="$3" '$1==k && $2==r && $3=="quorvel" {print $4}' "$2") \
                  <(awk -v k="$kind" -v r="$5" '$1==k && $2==r && $3=="quorvel" {print $4}' "$4") |
         while read -r base ours; do
            [ -n "$base" ] && [ -n "$ours" ] || continue
            record "$kind $row quorvel $ours"
            record "$kind $row baseline $base"
         done
   done
   grep "^sample $row " "$SAMPLES" >&2 || true
}
measured() { grep -E '^(sample|warmup|fail) ' "$@" || true; }
run_bench() { "$@" | tee -a "$SAMPLES" | grep -E '^(sample|info|fail)' >&2; }

# --- machine ---------------------------------------------------------------
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
record "info date $(date '+%Y-%m-%d %H:%M %Z')"
record "info machine $(uname -srm), ${cpu:-unknown CPU}"
record "info cores $(nproc) (shared with other work while measuring)"
record "info memory $(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo)"
record "info root $("$ROOT_PREFIX/bin/root-config" --version 2>/dev/null || echo unknown)"
record "info sizes $ROWS and $BIG_ROWS alignment rows in the database, merge $MERGE, $((2 * MERGE)) and $BIG_MERGE entries, $POINTS graph points"
# The start-up rows take a fraction of a second a run, where the machine's
# noise weighs most: they get more runs, at little cost.
STARTUP_RUNS=$RUNS
[ "$SMOKE" = 1 ] || [ "$RUNS" -ge 11 ] || STARTUP_RUNS=11
record "info runs $RUNS timed runs per row after $WARMUP warm-up run(s) ($STARTUP_RUNS for the start-up rows)"
record "info warmup $WARMUP"
record "info command ./quorvel bench ${ARGS[*]}"
record "info rows $ROWS"
record "info merge_entries $MERGE"
record "info merge_temps $(temps "$MERGE")"
record "info big_rows $BIG_ROWS"
record "info big_merge $BIG_MERGE"
record "info big_temps $(temps "$BIG_MERGE")"
record "info points $POINTS"
record "info channel_entries $ROWS"
sizes="QUORVEL_BENCH_ROWS=$ROWS QUORVEL_BENCH_MERGE=$MERGE QUORVEL_BENCH_POINTS=$POINTS QUORVEL_BENCH_BIG_ROWS=$BIG_ROWS QUORVEL_BENCH_BIG_MERGE=$BIG_MERGE"
[ "$SMOKE" = 1 ] && sizes="--smoke"

# --- data and server (extraction and channel browser) ------------------------
# The cache directory of the generated data for a number of alignment rows;
# generated at its first use, with the time that took noted beside it.
bench_data() {
   local rows=$1 gen="$TOP/scripts/make_demo_data.py" key cache t0
   key="rows-$rows-tz-${TZ//\//_}-gen-$(cksum <"$gen" | cut -d' ' -f1)"
   cache="${QUORVEL_BENCH_CACHE:-/tmp/quorvel-bench-cache-$(id -u)}/$key"
   if [ ! -f "$cache/sql/summary.txt" ]; then
      bench_log "generating $rows alignment rows into $cache"
      rm -rf "$cache.part"
      mkdir -p "$(dirname "$cache")"
      t0=$(date +%s.%N)
      python3 "$gen" --rows "$rows" --out "$cache.part" >&2
      echo "seconds $(echo "$(date +%s.%N) - $t0" | bc -l)" >"$cache.part/generation.txt"
      rm -rf "$cache"
      mv "$cache.part" "$cache"
      # The load script names its files by absolute path.
      sed -i "s|$cache.part/|$cache/|g" "$cache/sql/load.sql"
   fi
   echo "$cache"
}

# Notes how long the data of CACHE took to generate and the disk they use.
note_data() {
   local rows=$1 cache=$2 secs
   secs=$(sed -n 's/^seconds //p' "$cache/generation.txt" 2>/dev/null || true)
   [ -n "$secs" ] && secs="$(printf '%.0f' "$secs") s" || secs="an unknown time"
   record "info data_$rows $(du -sm "$cache" | cut -f1) MB on disk, generated once in $secs and cached"
}

# Loads the data of CACHE into the private server (replacing the tables of
# an earlier load) and sets FIRST and LAST, the span of its readings.
load_data() {
   local cache=$1 t0
   bench_log "loading $cache into the private server on 127.0.0.1:$PORT"
   t0=$(date +%s.%N)
   bash "$PRIVATE_SERVER" admin "$DB" --local-infile=1 <"$cache/sql/load.sql"
   record "info load_$(sed -n 's/^cosmics.data_tbl_onl_7_1 //p' "$cache/sql/summary.txt") into the server in $(printf '%.0f' "$(echo "$(date +%s.%N) - $t0" | bc -l)") s"
   FIRST=$(sed -n 's/^first //p' "$cache/sql/summary.txt")
   LAST=$(sed -n 's/^last //p' "$cache/sql/summary.txt")
}

# bench_extract on the loaded data, in the work directory; extra options
# after the first.
extract_bench() {
   (cd "$WORK" && MYSQL_PWD="$PASSWORD" run_bench "$BIN/bench_extract" --host "127.0.0.1:$PORT" --user "$BENCH_USER" \
      --from $((FIRST - 1)) --to $((LAST + 86400)) --work "$WORK" "$@")
}

# The peer readers of the extraction rows (bench/peers.py), pinned in
# bench/peers-requirements.txt and installed once into a directory of the
# cache that only the benchmark uses; sets PEERS_DIR, empty when they cannot
# be installed (their rows are then left out, with a note).
PEERS_DIR=""
peers_setup() {
   local req="$TOP/bench/peers-requirements.txt" dir
   dir="${QUORVEL_BENCH_CACHE:-/tmp/quorvel-bench-cache-$(id -u)}/peers-$(cksum <"$req" | cut -d' ' -f1)"
   if [ ! -f "$dir/.installed" ]; then
      bench_log "installing the peer readers into $dir"
      rm -rf "$dir.part"
      mkdir -p "$(dirname "$dir")"
      if ! "$VENV/bin/python" -m pip install --quiet --disable-pip-version-check --target "$dir.part" -r "$req" >&2; then
         rm -rf "$dir.part"
         record "info note_peers the peer readers of bench/peers-requirements.txt could not be installed: their rows were not run"
         return 0
      fi
      touch "$dir.part/.installed"
      rm -rf "$dir"
      mv "$dir.part" "$dir"
   fi
   if ! PYTHONPATH="$dir:${PYTHONPATH:-}" "$VENV/bin/python" -c 'import connectorx, pymysql, pandas' 2>/dev/null; then
      record "info note_peers the peer readers do not load (connectorx, pymysql, pandas): their rows were not run"
      return 0
   fi
   PEERS_DIR=$dir
   record "info cx_version $(PYTHONPATH="$dir:${PYTHONPATH:-}" "$VENV/bin/python" -c 'import connectorx; print(connectorx.__version__)' 2>/dev/null || echo '?')"
}

if want extract || want slices || want channelplot; then
   CACHE=$(bench_data "$ROWS")
   note_data "$ROWS" "$CACHE"
   BIG_CACHE=""
   # The rows at ten times the size belong to the extraction and the browser.
   want extract || want channelplot || BIG=0
   if [ "$BIG" = 1 ]; then
      BIG_CACHE=$(bench_data "$BIG_ROWS")
      note_data "$BIG_ROWS" "$BIG_CACHE"
   fi

   DB="$TMP/db"
   SERVER_STARTED=1
   # Room for the largest table, so that both sizes are read from memory.
   pool=512M
   [ "$BIG" = 1 ] && [ "$BIG_ROWS" -gt 2000000 ] && pool=$(( (BIG_ROWS / 1000000) * 300 ))M
   bash "$PRIVATE_SERVER" start "$DB" --buffer-pool "$pool" >/dev/null
   PORT=$(bash "$PRIVATE_SERVER" port "$DB")
   load_data "$CACHE"
   BENCH_USER=quorvel_bench
   PASSWORD=$(bash "$PRIVATE_SERVER" user "$DB" "$BENCH_USER" cosmics)

   WORK="$TMP/work"
   mkdir -p "$WORK/data" "$WORK/plots"
   ln -s "$CACHE/monitor" "$WORK/monitor"
   cp "$CACHE/channels.dat" "$CACHE/intervals.txt" "$WORK/"
   export QUORVELPATH="$WORK"
   private_server_clear_env

   if want extract || want channelplot; then
      bench_log "extraction of $ROWS rows"
      peer_rows=()
      peers_setup
      if [ -n "$PEERS_DIR" ]; then
         # pandas over PyMySQL is slow: it reads a tenth of the window.
         peer_rows=(--peers "$TOP/bench/peers.py" --small-to $((FIRST + (LAST - FIRST) / 10)))
      fi
      PYTHONPATH="${PEERS_DIR:+$PEERS_DIR:}${PYTHONPATH:-}" QUORVEL_BENCH_PYTHON="$VENV/bin/python" \
         extract_bench --runs "$RUNS" --warmup "$WARMUP" --save "$WORK/tolven.root" "${peer_rows[@]}"
      for _ in $(seq 1 "$RUNS"); do   # a fresh process for each peak
         extract_bench --memory
         [ -z "$PEERS_DIR" ] || extract_bench --memory --connections 4
      done
      extract_rows=(extract_client extract_fast extract_readfile extract_memory)
      [ -z "$PEERS_DIR" ] ||
         extract_rows+=(extract_cx extract_cx4 extract_fetch extract_cx_memory extract_cx4_memory extract_pandas)
      for r in "${extract_rows[@]}"; do
         record "command $r ./quorvel bench --only extract ($sizes)"
      done
   fi

   if want slices; then
      # The whole span in day slices (a week at smoke sizes), 4 at once
      # against 1 at a time, into a fresh directory each run.
      to=$((LAST + 86400))
      [ "$SMOKE" = 1 ] && to=$((FIRST + 7 * 86400))
      record "info slice_days $(( (to - FIRST + 86399) / 86400 ))"
      bench_log "the window in day slices, 4 and 1 at a time"
      slices_wall() {
         rm -rf "$WORK/slices"
         local t0 entries
         t0=$(date +%s.%N)
         (cd "$WORK" && QUORVEL_MAIN_HOST="127.0.0.1:$PORT" QUORVEL_MAIN_USER="$BENCH_USER" \
            QUORVEL_MAIN_PASSWORD="$PASSWORD" "$BIN/quorvel-tools" extract --type 0 --from $((FIRST - 1)) --to "$to" \
            --out "$WORK/slices" --slices "$1" </dev/null >"$TMP/slices.log" 2>&1) ||
            { cat "$TMP/slices.log" >&2; exit 1; }
         WALL=$(echo "$(date +%s.%N) - $t0" | bc -l)
         entries=$(sed -n 's/^.*: [0-9]* slices, \([0-9]*\) entries of .*/\1/p' "$TMP/slices.log")
         SLICE_ENTRIES="$entries $(ls "$WORK/slices" | wc -l)"
      }
      for i in $(seq $((1 - WARMUP)) "$RUNS"); do
         kind=sample
         [ "$i" -ge 1 ] || kind=warmup
         slices_wall 4
         four=$WALL four_entries=$SLICE_ENTRIES
         slices_wall 1
         [ "$four_entries" = "$SLICE_ENTRIES" ] ||
            record "fail slices 4 at once gave $four_entries entries and files, 1 at a time $SLICE_ENTRIES"
         record "$kind slices quorvel $four"
         record "$kind slices baseline $WALL"
      done
      record "info slice_entries ${SLICE_ENTRIES% *}"
      rm -rf "$WORK/slices"
      grep '^sample slices' "$SAMPLES" >&2 || true
      record "command slices ./quorvel bench --only slices ($sizes)"
   fi

   if want channelplot; then
      bench_log "channel browser on the extracted tree"
      (cd "$WORK" && run_bench "$BIN/bench_channelplot" --tree "$WORK/tolven.root" --runs "$RUNS" --warmup "$WARMUP")
      record "command channelplot ./quorvel bench --only channelplot ($sizes)"
   fi

   if [ "$BIG" = 1 ]; then
      load_data "$BIG_CACHE"
      bench_log "extraction of $BIG_ROWS rows"
      extract_bench --runs "$RUNS" --warmup "$WARMUP" --alone --row extract_big --save "$WORK/tolven_big.root"
      for _ in $(seq 1 "$RUNS"); do
         extract_bench --memory --row extract_big
      done
      pair_samples extract_scaling "$SAMPLES" extract_client "$SAMPLES" extract_big_client
      for r in extract_scaling extract_big_memory; do
         record "command $r ./quorvel bench --only extract ($sizes)"
      done
      if want channelplot; then
         bench_log "channel browser on the $BIG_ROWS-entry tree"
         (cd "$WORK" && run_bench "$BIN/bench_channelplot" --tree "$WORK/tolven_big.root" --runs "$RUNS" \
            --warmup "$WARMUP" --row channelplot_big)
         record "info big_channel_entries $BIG_ROWS"
         record "command channelplot_big ./quorvel bench --only channelplot ($sizes)"
      fi
      rm -f "$WORK/tolven_big.root"
   fi
fi

# --- merge ---------------------------------------------------------------------
if want merge; then
   # The target rows time the pages as PostScript only; the readable PDF
   # report beside them (the default) has a row of its own.
   export QUORVEL_REPORTS=ps
   bench_log "merge of $MERGE entries"
   run_bench "$BIN/bench_merge" --entries "$MERGE" --runs "$RUNS" --warmup "$WARMUP" --floor
   record "command merge $BUILD_DIR/bin/bench_merge --entries $MERGE --runs $RUNS"
   record "command merge_floor $BUILD_DIR/bin/bench_merge --entries $MERGE --runs $RUNS --floor"
   bench_log "merge of $((2 * MERGE)) entries"
   "$BIN/bench_merge" --entries $((2 * MERGE)) --runs "$RUNS" --warmup "$WARMUP" --row merge2x >"$TMP/merge2x.txt"
   measured "$TMP/merge2x.txt" >>"$SAMPLES"
   pair_samples merge_scaling "$SAMPLES" merge "$TMP/merge2x.txt" merge2x
   record "command merge_scaling ./quorvel bench --only merge ($sizes)"
   if [ "$BIG_MERGE" -gt 0 ]; then
      bench_log "merge of $BIG_MERGE entries"
      "$BIN/bench_merge" --entries "$BIG_MERGE" --runs "$RUNS" --warmup "$WARMUP" --row merge_big_alone \
         >"$TMP/merge_big.txt"
      measured "$TMP/merge_big.txt" >>"$SAMPLES"
      pair_samples merge_big "$SAMPLES" merge "$TMP/merge_big.txt" merge_big_alone
      record "command merge_big ./quorvel bench --only merge ($sizes)"
   fi
   bench_log "merge of $MERGE entries with the readable PDF report"
   QUORVEL_REPORTS=both "$BIN/bench_merge" --entries "$MERGE" --runs "$RUNS" --warmup "$WARMUP" --floor \
      --row merge_pdf_read >"$TMP/merge_pdf.txt"
   # Its floor pairs are the row merge_pdf, not the PostScript merge's floor.
   measured "$TMP/merge_pdf.txt" | awk '$2=="merge_floor" {$2="merge_pdf"} {print}' >>"$SAMPLES"
   record "command merge_pdf QUORVEL_REPORTS=both $BUILD_DIR/bin/bench_merge --entries $MERGE --runs $RUNS --floor"
   unset QUORVEL_REPORTS
fi

# --- time graph ------------------------------------------------------------------
if want timegraph; then
   bench_log "time graph of $POINTS points"
   run_bench "$BIN/bench_timegraph" --points "$POINTS" --runs "$RUNS" --warmup "$WARMUP" --work "$TMP"
   record "command timegraph $BUILD_DIR/bin/bench_timegraph --points $POINTS --runs $RUNS"
fi

# --- statistics over many files -------------------------------------------------
# QUORVEL_BENCH_STATS_FILES files of QUORVEL_BENCH_STATS_ENTRIES alignment
# entries (default 20 of 1000000), made once in the data cache.
if want stats; then
   if [ "$SMOKE" = 1 ]; then
      STATS_FILES=${QUORVEL_BENCH_STATS_FILES:-3}; STATS_ENTRIES=${QUORVEL_BENCH_STATS_ENTRIES:-3000}
   else
      STATS_FILES=${QUORVEL_BENCH_STATS_FILES:-20}; STATS_ENTRIES=${QUORVEL_BENCH_STATS_ENTRIES:-1000000}
   fi
   STATS_THREADS=4
   record "info stats_files $STATS_FILES"
   record "info stats_entries $STATS_ENTRIES"
   record "info stats_threads $STATS_THREADS"
   bench_log "statistics over $STATS_FILES files of $STATS_ENTRIES entries"
   stats_args=(--files "$STATS_FILES" --entries "$STATS_ENTRIES" --threads "$STATS_THREADS" --runs "$RUNS"
               --warmup "$WARMUP" --dir "${QUORVEL_BENCH_CACHE:-/tmp/quorvel-bench-cache-$(id -u)}/stats")
   run_bench "$BIN/bench_stats" "${stats_args[@]}"
   record "command stats_many $BUILD_DIR/bin/bench_stats ${stats_args[*]}"
   record "command stats_floor $BUILD_DIR/bin/bench_stats ${stats_args[*]}"
fi

# --- start-up --------------------------------------------------------------------
# session ARGS...: one root.exe in the start-up directory; sets WALL (seconds)
# and PEAK (peak resident bytes of the process).
session() {
   local t0 t1
   t0=$(date +%s.%N)
   (cd "$TMP/startup" && /usr/bin/time -f '%M' -o "$TMP/startup/peak.txt" "$ROOT_PREFIX/bin/root.exe" "$@" \
      </dev/null >"$TMP/startup/out.txt" 2>&1) || { cat "$TMP/startup/out.txt" >&2; exit 1; }
   t1=$(date +%s.%N)
   WALL=$(echo "$t1 - $t0" | bc -l)
   PEAK=$(( $(tail -n1 "$TMP/startup/peak.txt") * 1024 ))
}

if want startup; then
   bench_log "start-up"
   mkdir -p "$TMP/startup"
   # The launcher's own session, ended once the panel is mapped and drawn.
   panel='new PannelQuorvel(gClient->GetRoot(), 400, 300); gSystem->ProcessEvents(); gVirtualX->Update(1);'
   # The same for a bare main frame of the size the panel takes on screen.
   session -l -q -e 'auto p = new PannelQuorvel(gClient->GetRoot(), 400, 300); gSystem->ProcessEvents();
      (void)printf("panel-size %u %u\n", p->GetWidth(), p->GetHeight());'
   read -r width height < <(sed -n 's/^panel-size //p' "$TMP/startup/out.txt")
   [ -n "$height" ] || { echo "bench: the panel's size is unknown" >&2; cat "$TMP/startup/out.txt" >&2; exit 1; }
   record "info panel_size ${width}x${height}"
   bare="auto f = new TGMainFrame(gClient->GetRoot(), $width, $height); f->MapWindow(); gSystem->ProcessEvents();
      gVirtualX->Update(1);"
   # The same again with one class with a ClassDef declared to the
   # interpreter from a header, as the session's first use of any library
   # whose dictionary comes as headers does.
   printf '#include "Rtypes.h"\nclass BenchFloor {\npublic:\n   virtual ~BenchFloor() {}\n   ClassDef(BenchFloor, 0)\n};\n' \
      >"$TMP/startup/BenchFloor.h"
   declared="gInterpreter->Declare(\"#include \\\"$TMP/startup/BenchFloor.h\\\"\"); $bare"
   for i in $(seq $((1 - WARMUP)) "$STARTUP_RUNS"); do
      session -l -q -e "$panel"
      ours=$WALL ours_peak=$PEAK
      session -l -q -e "$bare"
      window=$WALL window_peak=$PEAK
      session -l -q -e "$declared"
      floor=$WALL floor_peak=$PEAK
      session -l -b -q
      kind=sample
      [ "$i" -ge 1 ] || kind=warmup
      record "$kind startup quorvel $ours"
      record "$kind startup baseline $WALL"
      record "$kind startup_window quorvel $ours"
      record "$kind startup_window baseline $window"
      record "$kind startup_memory quorvel $ours_peak"
      record "$kind startup_memory baseline $window_peak"
      record "$kind startup_floor quorvel $ours"
      record "$kind startup_floor baseline $floor"
      record "$kind startup_floor_memory quorvel $ours_peak"
      record "$kind startup_floor_memory baseline $floor_peak"
   done
   grep '^sample startup' "$SAMPLES" >&2 || true
   for r in startup startup_window startup_memory startup_floor startup_floor_memory; do
      record "command $r ./quorvel bench --only startup ($sizes)"
   done
fi

title="Quorvel benchmarks"
[ "$SMOKE" = 1 ] && title="Quorvel benchmarks (smoke sizes: not a measurement)"
record "info title $title"
# The samples stay beside the results, so that every figure can be derived
# again from them.
KEPT="${OUT%.md}.samples.txt"
cp "$SAMPLES" "$KEPT"
if ! python3 "$TOP/bench/summarize.py" "$KEPT" --out "$OUT" >/dev/null; then
   bench_log "results in $OUT, samples in $KEPT: rows failed or not run (above)"
   exit 1
fi
bench_log "results in $OUT, samples in $KEPT"
