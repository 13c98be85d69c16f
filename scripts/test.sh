#!/usr/bin/env bash
# Builds and runs every test twice: in the normal build and in the build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the whole
# project with clang and runs every fuzz target briefly (scripts/fuzz.sh,
# MRL_FUZZ_SECONDS each, default 20). Exits non-zero when a build, a test or
# a fuzz target fails.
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

"$top/scripts/fuzz.sh" "${MRL_FUZZ_SECONDS:-20}"
