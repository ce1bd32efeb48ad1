#!/usr/bin/env bash
# The benchmark suite: Quorvel side by side with its baseline in the same run,
# on demo data in a private MariaDB server, results in bench/RESULTS.md.
#
#   ./quorvel bench [--smoke] [--runs N] [--only GROUP[,GROUP]] [--out FILE]
#
#   --smoke     small sizes, one run, no warm-up: checks that everything runs
#   --runs N    timed runs per row after the warm-up (default 3)
#   --only G    extract, merge, channelplot, timegraph, startup (default all)
#   --out FILE  where the results go (default bench/RESULTS.md)
#
# Sizes: QUORVEL_BENCH_ROWS (alignment rows in the database, default 1000000),
# QUORVEL_BENCH_MERGE (merge entries, default 1000000; the scaling row doubles
# it), QUORVEL_BENCH_POINTS (time-graph points, default 1000000). Generated data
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
ONLY="extract,merge,channelplot,timegraph,startup"
OUT="$TOP/bench/RESULTS.md"
ARGS=("$@")
while [ $# -gt 0 ]; do
   case "$1" in
      --smoke) SMOKE=1; shift ;;
      --runs) RUNS=$2; shift 2 ;;
      --only) ONLY=$2; shift 2 ;;
      --out) OUT=$2; shift 2 ;;
      -h|--help) sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
      *) echo "bench: unknown option '$1'" >&2; exit 2 ;;
   esac
done
[ -z "$RUNS" ] || [[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || { echo "bench: --runs needs a positive number" >&2; exit 2; }

# A private display for the window rows, the same for every run.
if [ "${QUORVEL_BENCH_DISPLAY:-}" != 1 ]; then
   export QUORVEL_BENCH_DISPLAY=1
   exec bash "$TOP/tests/harness/with-display.sh" bash "${BASH_SOURCE[0]}" "${ARGS[@]}"
fi

if [ "$SMOKE" = 1 ]; then
   ROWS=${QUORVEL_BENCH_ROWS:-3000}; MERGE=${QUORVEL_BENCH_MERGE:-3000}; POINTS=${QUORVEL_BENCH_POINTS:-5000}
   RUNS=${RUNS:-1}; WARMUP=0
else
   ROWS=${QUORVEL_BENCH_ROWS:-1000000}; MERGE=${QUORVEL_BENCH_MERGE:-1000000}; POINTS=${QUORVEL_BENCH_POINTS:-1000000}
   RUNS=${RUNS:-3}; WARMUP=1
fi
for v in "$ROWS" "$MERGE" "$POINTS"; do
   [[ "$v" =~ ^[1-9][0-9]*$ ]] || { echo "bench: sizes must be positive numbers" >&2; exit 2; }
done
want() { [[ ",$ONLY," == *",$1,"* ]]; }

BIN="$BUILD_DIR/bin"
for b in bench_extract bench_merge bench_channelplot bench_timegraph; do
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
run_bench() { "$@" | tee -a "$SAMPLES" | grep -E '^(sample|info)' >&2; }

# --- machine ---------------------------------------------------------------
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
record "info date $(date '+%Y-%m-%d %H:%M %Z')"
record "info machine $(uname -srm), ${cpu:-unknown CPU}"
record "info cores $(nproc) (shared with other work while measuring)"
record "info memory $(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo)"
record "info root $("$ROOT_PREFIX/bin/root-config" --version 2>/dev/null || echo unknown)"
record "info sizes $ROWS alignment rows in the database, merge $MERGE and $((2 * MERGE)) entries, $POINTS graph points"
record "info runs $RUNS timed runs per row after $WARMUP warm-up run(s)"
record "info command ./quorvel bench ${ARGS[*]}"
record "info rows $ROWS"
record "info merge_entries $MERGE"
record "info merge_temps $((MERGE / 10 > 0 ? MERGE / 10 : 1))"
record "info points $POINTS"
record "info channel_entries $ROWS"
sizes="QUORVEL_BENCH_ROWS=$ROWS QUORVEL_BENCH_MERGE=$MERGE QUORVEL_BENCH_POINTS=$POINTS"
[ "$SMOKE" = 1 ] && sizes="--smoke"

# --- data and server (extraction and channel browser) ------------------------
if want extract || want channelplot; then
   gen="$TOP/scripts/make_demo_data.py"
   key="rows-$ROWS-tz-${TZ//\//_}-gen-$(cksum <"$gen" | cut -d' ' -f1)"
   CACHE="${QUORVEL_BENCH_CACHE:-/tmp/quorvel-bench-cache-$(id -u)}/$key"
   if [ ! -f "$CACHE/sql/summary.txt" ]; then
      bench_log "generating $ROWS alignment rows into $CACHE"
      rm -rf "$CACHE.part"
      mkdir -p "$(dirname "$CACHE")"
      python3 "$gen" --rows "$ROWS" --out "$CACHE.part" >&2
      rm -rf "$CACHE"
      mv "$CACHE.part" "$CACHE"
      # The load script names its files by absolute path.
      sed -i "s|$CACHE.part/|$CACHE/|g" "$CACHE/sql/load.sql"
   fi

   DB="$TMP/db"
   SERVER_STARTED=1
   bash "$PRIVATE_SERVER" start "$DB" --buffer-pool 512M >/dev/null
   PORT=$(bash "$PRIVATE_SERVER" port "$DB")
   bench_log "loading the data into the private server on 127.0.0.1:$PORT"
   bash "$PRIVATE_SERVER" admin "$DB" --local-infile=1 <"$CACHE/sql/load.sql"
   BENCH_USER=quorvel_bench
   PASSWORD=$(bash "$PRIVATE_SERVER" user "$DB" "$BENCH_USER" cosmics)

   WORK="$TMP/work"
   mkdir -p "$WORK/data" "$WORK/plots"
   ln -s "$CACHE/monitor" "$WORK/monitor"
   cp "$CACHE/channels.dat" "$CACHE/intervals.txt" "$WORK/"
   export QUORVELPATH="$WORK"
   private_server_clear_env
   first=$(sed -n 's/^first //p' "$CACHE/sql/summary.txt")
   last=$(sed -n 's/^last //p' "$CACHE/sql/summary.txt")

   bench_log "extraction of $ROWS rows"
   (cd "$WORK" && MYSQL_PWD="$PASSWORD" run_bench "$BIN/bench_extract" --host "127.0.0.1:$PORT" --user "$BENCH_USER" \
      --from $((first - 1)) --to $((last + 86400)) --runs "$RUNS" --warmup "$WARMUP" --work "$WORK" \
      --save "$WORK/tolven.root")
   for _ in $(seq 1 "$RUNS"); do   # a fresh process for each peak
      (cd "$WORK" && MYSQL_PWD="$PASSWORD" run_bench "$BIN/bench_extract" --host "127.0.0.1:$PORT" \
         --user "$BENCH_USER" --from $((first - 1)) --to $((last + 86400)) --work "$WORK" --memory)
   done
   for r in extract_client extract_readfile extract_memory; do
      record "command $r ./quorvel bench --only extract ($sizes)"
   done

   if want channelplot; then
      bench_log "channel browser on the extracted tree"
      (cd "$WORK" && run_bench "$BIN/bench_channelplot" --tree "$WORK/tolven.root" --runs "$RUNS" --warmup "$WARMUP")
      record "command channelplot ./quorvel bench --only channelplot ($sizes)"
   fi
fi

# --- merge ---------------------------------------------------------------------
if want merge; then
   bench_log "merge of $MERGE entries"
   run_bench "$BIN/bench_merge" --entries "$MERGE" --runs "$RUNS" --warmup "$WARMUP"
   record "command merge $BUILD_DIR/bin/bench_merge --entries $MERGE --runs $RUNS"
   bench_log "merge of $((2 * MERGE)) entries"
   "$BIN/bench_merge" --entries $((2 * MERGE)) --runs "$RUNS" --warmup 0 --row merge2x >"$TMP/merge2x.txt"
   # Scaling: the k-th merge at twice the size against the k-th at 1x.
   paste -d' ' <(awk '$1=="sample" && $2=="merge" && $3=="quorvel" {print $4}' "$SAMPLES") \
               <(awk '$1=="sample" && $3=="quorvel" {print $4}' "$TMP/merge2x.txt") |
      while read -r one two; do
         [ -n "$one" ] && [ -n "$two" ] || continue
         record "sample merge_scaling quorvel $two"
         record "sample merge_scaling baseline $one"
      done
   grep '^sample merge_scaling' "$SAMPLES" >&2 || true
   record "command merge_scaling ./quorvel bench --only merge ($sizes)"
fi

# --- time graph ------------------------------------------------------------------
if want timegraph; then
   bench_log "time graph of $POINTS points"
   run_bench "$BIN/bench_timegraph" --points "$POINTS" --runs "$RUNS" --warmup "$WARMUP" --work "$TMP"
   record "command timegraph $BUILD_DIR/bin/bench_timegraph --points $POINTS --runs $RUNS"
fi

# --- start-up --------------------------------------------------------------------
if want startup; then
   bench_log "start-up"
   mkdir -p "$TMP/startup"
   # The launcher's own session, ended once the panel is mapped and drawn.
   panel='new PannelQuorvel(gClient->GetRoot(), 400, 300); gSystem->ProcessEvents(); gVirtualX->Update(1);'
   for i in $(seq $((1 - WARMUP)) "$RUNS"); do
      t0=$(date +%s.%N)
      (cd "$TMP/startup" && "$ROOT_PREFIX/bin/root.exe" -l -q -e "$panel" </dev/null >"$TMP/startup/out.txt" 2>&1) || { cat "$TMP/startup/out.txt" >&2; exit 1; }
      t1=$(date +%s.%N)
      (cd "$TMP/startup" && "$ROOT_PREFIX/bin/root.exe" -l -b -q </dev/null >/dev/null 2>&1)
      t2=$(date +%s.%N)
      if [ "$i" -ge 1 ]; then
         record "sample startup quorvel $(echo "$t1 - $t0" | bc -l)"
         record "sample startup baseline $(echo "$t2 - $t1" | bc -l)"
      fi
   done
   grep '^sample startup' "$SAMPLES" >&2 || true
   record "command startup ./quorvel bench --only startup ($sizes)"
fi

title="Quorvel benchmarks"
[ "$SMOKE" = 1 ] && title="Quorvel benchmarks (smoke sizes: not a measurement)"
python3 "$TOP/bench/summarize.py" "$SAMPLES" --out "$OUT" --title "$title" >/dev/null
bench_log "results in $OUT"
