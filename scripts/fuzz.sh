#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz in their own build folder (clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; the whole
# project is built there too, so the clang build is checked with it) and
# runs each for a bounded time on its seed corpus and its own growing corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 20); no TARGET runs every target. A crash, a
# leak or a broken property fails the run: the input is kept as
# build-fuzz/crashes/<target>/crash-*, and the target's log is printed.
# The corpora grow in build-fuzz/corpus/<target> from run to run.
# Environment: MRL_FUZZ_BUILD (default <top>/build-fuzz), MRL_FUZZ_JOBS
# (parallel fuzzing processes per target, default 1).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
shift || true
dir="${MRL_FUZZ_BUILD:-$top/build-fuzz}"
jobs="${MRL_FUZZ_JOBS:-1}"
"$top/scripts/setup.sh"

mkdir -p "$dir"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRL_FUZZ=ON \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$top"/tests/fuzz/fuzz_*.cpp; do
    t="$(basename "$f" .cpp)"
    [ -x "$dir/bin/$t" ] && targets+=("$t")
  done
fi

failed=()
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  crashes="$dir/crashes/$t"
  log="$dir/logs/$t.log"
  mkdir -p "$corpus" "$crashes" "$dir/logs"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 -artifact_prefix="$crashes/"
        -print_final_stats=1)
  # The target's seed corpus, when the build made one.
  seeds=()
  [ -d "$dir/tests/fuzz/corpus/$t" ] && seeds=("$dir/tests/fuzz/corpus/$t")
  dict="$top/tests/fuzz/$t.dict"
  [ -f "$dict" ] && args+=(-dict="$dict")
  [ "$jobs" -gt 1 ] && args+=(-fork="$jobs")
  echo "fuzz: $t for ${seconds}s"
  if ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$dir/bin/$t" "${args[@]}" "$corpus" ${seeds[@]+"${seeds[@]}"} > "$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$log" | tail -1 | sed "s/^/fuzz: $t: /"
  else
    echo "fuzz: $t FAILED; the end of $log:"
    tail -n 60 "$log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $dir/crashes/)"
  exit 1
fi
echo "fuzz: every target ran ${seconds}s without a fault"
