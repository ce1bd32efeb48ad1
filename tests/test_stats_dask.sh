#!/usr/bin/env bash
# The statistics on a 2-worker local Dask cluster equal those of this
# machine (tests/stats_dask_check.py).
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}"
export TZ=UTC
src=$QUORVEL_SOURCE_DIR
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-dask-XXXXXX")
trap 'rm -rf "$work"' EXIT
export PYTHONPATH="$src/python${PYTHONPATH:+:$PYTHONPATH}"
"${QUORVEL_PYTHON:-$src/.venv/bin/python}" "$src/tests/stats_dask_check.py" "$work" "$QUORVEL_BINARY_DIR/bin/quorvel-tools"
