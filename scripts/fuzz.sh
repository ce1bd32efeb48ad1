#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang into build-fuzz and
# runs each for a while on its committed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default: 20 s each, all targets
#
# New inputs the fuzzer finds go to build-fuzz/corpus/<target> (not the
# committed corpus); a crash leaves its input in build-fuzz/findings/ and
# ends the script with a failure.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"
quorvel_venv

seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(calibration channels intervals value_slots text_export provenance)

FUZZ_DIR=${QUORVEL_FUZZ_DIR:-$TOP/build-fuzz}
CXX_FUZZ=${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14 || true)}
[ -n "$CXX_FUZZ" ] || { quorvel_log "fuzz: clang++ not found"; exit 1; }
mkdir -p "$FUZZ_DIR"
if [ ! -f "$FUZZ_DIR/Makefile" ]; then
   cmake -S "$TOP/tests/fuzz" -B "$FUZZ_DIR" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" \
      -DCMAKE_PREFIX_PATH="$ROOT_PREFIX" >"$FUZZ_DIR/configure.log" 2>&1 || { cat "$FUZZ_DIR/configure.log" >&2; exit 1; }
fi
if ! cmake --build "$FUZZ_DIR" -j "$(quorvel_jobs)" >"$FUZZ_DIR/build.log" 2>&1; then
   grep -v -E '^\[ *[0-9]+%\]' "$FUZZ_DIR/build.log" | tail -n 40 >&2
   quorvel_log "fuzz build failed (full log: $FUZZ_DIR/build.log)"
   exit 1
fi

# ROOT's own libraries are not instrumented: their allocations at start-up
# are not ours to report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:handle_abort=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LD_LIBRARY_PATH="$FUZZ_DIR/lib:$LD_LIBRARY_PATH"

# The targets' scratch files, gone with the run however it ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export TMPDIR=$scratch

status=0
for t in "${targets[@]}"; do
   work="$FUZZ_DIR/corpus/$t"
   mkdir -p "$work" "$FUZZ_DIR/findings"
   quorvel_log "fuzz $t for ${seconds}s"
   if ! (cd "$FUZZ_DIR" && "$FUZZ_DIR/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$FUZZ_DIR/findings/$t-" -max_len=4096 \
            "$work" "$TOP/tests/fuzz/corpus/$t" >"$FUZZ_DIR/$t.log" 2>&1); then
      tail -n 40 "$FUZZ_DIR/$t.log" >&2
      quorvel_log "fuzz $t: FINDING (log $FUZZ_DIR/$t.log)"
      status=1
   else
      grep -E '^stat::number_of_executed_units' "$FUZZ_DIR/$t.log" | sed "s/^/quorvel: fuzz $t: /" >&2 || true
   fi
done
exit $status
