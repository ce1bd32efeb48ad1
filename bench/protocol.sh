#!/usr/bin/env bash
# The binary protocol (prepared statement) against the streamed text query
# on the extraction's alignment rows, side by side, on a private server with
# the benchmark data that ./quorvel bench generates and caches:
#
#   bench/protocol.sh [ROWS] [RUNS] [WARMUP]   (defaults: 1000000 rows, 3 runs, 1)
#
# Prints the samples and the median of each side and of the ratios. Data
# not yet in the cache is generated there, as ./quorvel bench does.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"
quorvel_venv
ROWS=${1:-1000000}
RUNS=${2:-3}
WARMUP=${3:-1}
export TZ=${TZ:-UTC}
gen="$TOP/scripts/make_demo_data.py"
cache="${QUORVEL_BENCH_CACHE:-/tmp/quorvel-bench-cache-$(id -u)}/rows-$ROWS-tz-${TZ//\//_}-gen-$(cksum <"$gen" | cut -d' ' -f1)"
if [ ! -f "$cache/sql/summary.txt" ]; then
   echo "protocol.sh: generating $ROWS alignment rows into $cache" >&2
   rm -rf "$cache.part"
   mkdir -p "$(dirname "$cache")"
   python3 "$gen" --rows "$ROWS" --out "$cache.part" >&2
   rm -rf "$cache"
   mv "$cache.part" "$cache"
   sed -i "s|$cache.part/|$cache/|g" "$cache/sql/load.sql"
fi

work=$(mktemp -d /tmp/qp-XXXXXX)   # short: the server's socket lives here
source "$TOP/scripts/private-server.sh"
trap 'bash "$PRIVATE_SERVER" stop "$work/db"; rm -rf "$work"' EXIT
bash "$PRIVATE_SERVER" start "$work/db" --buffer-pool 512M >/dev/null
bash "$PRIVATE_SERVER" admin "$work/db" --local-infile=1 <"$cache/sql/load.sql"
user=quorvel_bench
password=$(bash "$PRIVATE_SERVER" user "$work/db" "$user" cosmics)
host="127.0.0.1:$(bash "$PRIVATE_SERVER" port "$work/db")"
first=$(sed -n 's/^first //p' "$cache/sql/summary.txt")
last=$(sed -n 's/^last //p' "$cache/sql/summary.txt")
for mode in "" --raw; do
   MYSQL_PWD=$password "$BUILD_DIR/bin/bench_protocol" --host "$host" --user "$user" \
      --from $((first - 1)) --to $((last + 86400)) --runs "$RUNS" --warmup "$WARMUP" $mode | tee -a "$work/samples.txt"
done
python3 - "$work/samples.txt" <<'PY'
import statistics, sys
for row in ("protocol_binary", "protocol_raw"):
    q, b = [], []
    for line in open(sys.argv[1]):
        f = line.split()
        if f[:2] == ["sample", row]:
            (q if f[2] == "quorvel" else b).append(float(f[3]))
    r = [x / y for x, y in zip(q, b)]
    print("%s: binary %.3f s, text %.3f s, ratio %.3f (%.3f - %.3f)" % (row, statistics.median(q),
          statistics.median(b), statistics.median(r), min(r), max(r)))
PY
