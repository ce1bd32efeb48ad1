#!/usr/bin/env bash
# Builds and runs the whole test suite. --sanitize builds a separate tree with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite there.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"
quorvel_venv

sanitize=0
ctest_args=()
for a in "$@"; do
   case "$a" in
      --sanitize) sanitize=1 ;;
      *) ctest_args+=("$a") ;;
   esac
done

if [ "$sanitize" = 1 ]; then
   BUILD_DIR="$TOP/build-sanitize"
   export LD_LIBRARY_PATH="$BUILD_DIR/lib:$LD_LIBRARY_PATH"
   quorvel_build -DQUORVEL_SANITIZE=ON
   export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
   export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
   quorvel_build
fi

export TZ=${TZ:-UTC}
export QUORVEL_PYTHON="$VENV/bin/python"
cd "$BUILD_DIR"
exec ctest --output-on-failure -j "$(quorvel_jobs)" "${ctest_args[@]}"
