#!/usr/bin/env bash
# The benchmark suite once at small sizes (scripts/bench.sh --smoke), then the
# check that its table can be derived again from the samples kept beside it.
#
#   bench/smoke.sh OUT.md
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$1
samples="${out%.md}.samples.txt"
rm -f "$out" "$samples"
bash "$TOP/scripts/bench.sh" --smoke --out "$out"
grep -q '^sample ' "$samples" 2>/dev/null || { echo "bench smoke: no samples kept beside $out" >&2; exit 1; }
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
cp "$samples" "$again/bench-smoke.samples.txt"
python3 "$TOP/bench/summarize.py" "$again/bench-smoke.samples.txt" --out "$again/bench-smoke.md" >/dev/null
# The tables alone: the header names the files by their paths.
diff <(grep '^|' "$out") <(grep '^|' "$again/bench-smoke.md") >&2 ||
   { echo "bench smoke: the table derived again from $samples differs from $out" >&2; exit 1; }
echo "bench smoke: $out derived again from $samples"
