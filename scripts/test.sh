#!/usr/bin/env bash
# Builds and runs the test suite (./quorvel test; see usage below).
#
# Every test process runs as a fresh user would (tests/harness/test-env.sh):
# standard input /dev/null, an empty HOME, none of the QUORVEL* variables of
# whoever runs the suite. In the sanitized suite root.exe and python preload
# the sanitizer runtimes, so the shell-script tests (the end-to-end test of
# the panel, the examples) run against the instrumented library too; left out
# are the benchmark smoke test, which times the normal build, and the tests
# labelled normal-build-only (launcher and installed-copy sessions).
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"

usage() {
   cat <<'USAGE'
Usage: ./quorvel test [--quick | --sanitize] [CTEST ARGUMENTS...]

Builds what is needed and runs the test suite. With no option, what CI runs:
  1. the normal suite in build/,
  2. the same suite built with AddressSanitizer and UBSan in build-sanitize/
     (root.exe and python preload the sanitizer runtimes),
  3. a short run of every fuzz target (QUORVEL_FUZZ_SECONDS each, default 20).

Options:
  --quick       the normal suite only
  --sanitize    the sanitized suite only
  -h, --help    this text

Further arguments go to ctest, e.g. ./quorvel test --quick -R test_settings.
Tests read no terminal, get an empty HOME, and see none of your QUORVEL*
variables or ~/.quorvelrc.
USAGE
}

mode=all
ctest_args=()
for a in "$@"; do
   case "$a" in
      -h|--help) usage; exit 0 ;;
      --sanitize) mode=sanitize ;;
      --quick) mode=quick ;;
      *) ctest_args+=("$a") ;;
   esac
done
FUZZ_SECONDS=${QUORVEL_FUZZ_SECONDS:-20}
quorvel_venv

export TZ=${TZ:-UTC}
export QUORVEL_PYTHON="$VENV/bin/python"

run_ctest() {
   bash "$TOP/tests/harness/test-env.sh" ctest --output-on-failure -j "$(quorvel_jobs)" "$@"
}

normal_suite() {
   quorvel_build
   quorvel_log "normal suite ($BUILD_DIR)"
   (cd "$BUILD_DIR" && run_ctest "${ctest_args[@]}")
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
      quorvel_log "sanitized suite ($BUILD_DIR)"
      # The benchmarks time the normal build; tests labelled normal-build-only
      # start ROOT where the runtimes cannot be preloaded (tests/CMakeLists.txt).
      cd "$BUILD_DIR" && run_ctest -E '^bench_' -LE normal-build-only "${ctest_args[@]}"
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
