#!/usr/bin/env bash
# Builds and runs every test twice: in the normal build and in the build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero when a build
# or a test fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$top/scripts/setup.sh"

"$top/scripts/build.sh" "$top/build"
cmake --build "$top/build" --target bench
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --no-tests=error

"$top/scripts/build.sh" "$top/build-asan" sanitize
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$top/build-asan" -j "$jobs" --output-on-failure --no-tests=error
echo "test: all tests passed in both builds"
