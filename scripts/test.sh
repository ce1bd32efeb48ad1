#!/usr/bin/env bash
# Builds and runs the test suite.
#
#   ./quorvel test             the normal suite, then the same under
#                              AddressSanitizer/UBSan, then a short run of
#                              every fuzz target (what CI runs)
#   ./quorvel test --quick     the normal suite only
#   ./quorvel test --sanitize  the sanitized suite only
#   Further arguments go to ctest (e.g. -R test_settings).
#
# The sanitized suite runs every GoogleTest executable; the shell-script tests
# and the benchmark smoke test drive root.exe and python, which are not built
# with the sanitizers and cannot load the instrumented library, so they run in
# the normal suite only.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"
quorvel_venv

mode=all
ctest_args=()
for a in "$@"; do
   case "$a" in
      --sanitize) mode=sanitize ;;
      --quick) mode=quick ;;
      *) ctest_args+=("$a") ;;
   esac
done
FUZZ_SECONDS=${QUORVEL_FUZZ_SECONDS:-20}

export TZ=${TZ:-UTC}
export QUORVEL_PYTHON="$VENV/bin/python"

normal_suite() {
   quorvel_build
   quorvel_log "normal suite ($BUILD_DIR)"
   (cd "$BUILD_DIR" && ctest --output-on-failure -j "$(quorvel_jobs)" "${ctest_args[@]}")
}

sanitized_suite() {
   (
      BUILD_DIR=${QUORVEL_SANITIZE_BUILD_DIR:-$TOP/build-sanitize}
      mkdir -p "$BUILD_DIR"
      quorvel_build -DQUORVEL_SANITIZE=ON
      # ROOT's own libraries are not instrumented and keep allocations to the
      # end of the process: leaks are not reported, errors stop the test.
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
      local scripts=() s
      for s in "$TOP"/tests/test_*.sh; do
         [ -e "$s" ] && scripts+=("$(basename "$s" .sh)")
      done
      # The benchmarks time the normal build and start root.exe as well.
      scripts+=("bench_.*")
      local exclude=(-E "^($(IFS='|'; echo "${scripts[*]}"))\$")
      quorvel_log "sanitized suite ($BUILD_DIR)"
      cd "$BUILD_DIR" && ctest --output-on-failure -j "$(quorvel_jobs)" "${exclude[@]}" "${ctest_args[@]}"
   )
}

case "$mode" in
   quick) normal_suite ;;
   sanitize) sanitized_suite ;;
   all)
      normal_suite
      sanitized_suite
      quorvel_log "fuzz targets, ${FUZZ_SECONDS}s each"
      bash "$TOP/scripts/fuzz.sh" "$FUZZ_SECONDS"
      ;;
esac
