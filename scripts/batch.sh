#!/usr/bin/env bash
# Runs a job with the library loaded and no panel: a ROOT macro (.C) in a
# batch ROOT session, or a Python script (.py) with PyROOT. Needs no display
# and no terminal; the working directory stays the caller's.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"
quorvel_venv

[ $# -ge 1 ] || { echo "usage: ./quorvel batch JOB.C|JOB.py [ARGS...]" >&2; exit 2; }
job=$1; shift
[ -f "$job" ] || { echo "quorvel batch: no such file: $job" >&2; exit 2; }
case "$job" in
   *.py) exec "$VENV/bin/python" "$job" "$@" ;;
   *.C|*.cxx|*.cc|*.cpp) exec "$ROOT_PREFIX/bin/root.exe" -l -b -q "$job" "$@" </dev/null ;;
   *) echo "quorvel batch: $job is neither a ROOT macro (.C) nor a Python script (.py)" >&2; exit 2 ;;
esac
