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

work=$(mktemp -d /tmp/qp-XXXXXX)
source "$TOP/tests/harness/mariadb.sh"
trap 'quorvel_test_server_stop; rm -rf "$work"' EXIT
quorvel_test_server "$work/db"
_qt_admin --local-infile=1 <"$cache/sql/load.sql"
_qt_admin -e "GRANT SELECT ON cosmics.* TO '$QT_DB_USER'@'127.0.0.1'"
first=$(sed -n 's/^first //p' "$cache/sql/summary.txt")
last=$(sed -n 's/^last //p' "$cache/sql/summary.txt")
for mode in "" --raw; do
   MYSQL_PWD=$QT_DB_PASSWORD "$BUILD_DIR/bin/bench_protocol" --host "$QT_DB_HOST" --user "$QT_DB_USER" \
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
