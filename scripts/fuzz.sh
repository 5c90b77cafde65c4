#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz, writes their seed corpora with the test-media generator, and runs each target for the
# given number of seconds (default 60). The corpora grow in build-fuzz/corpus; a crashing input is
# kept in build-fuzz/findings/TARGET and ends the script with a failure.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: set_option open_input transcode
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(set_option open_input transcode)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCLIPVANE_FUZZ=ON -DCLIPVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_seeds $(printf 'fuzz_%s ' "${targets[@]}")

corpus="$build/corpus"
seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target" "$build/findings/$target"
  log="$build/fuzz_$target.log"
  echo "== fuzz_$target: $seconds s"
  # One process, inputs up to 64 KiB; a run that takes over 30 s or 2.5 GB is a finding too.
  if "$build/fuzz/fuzz_$target" "$corpus/$target" "$seeds/$target" \
      -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=2560 \
      -artifact_prefix="$build/findings/$target/" -print_final_stats=1 >"$log" 2>&1; then
    :
  else
    status=1
    echo "fuzz_$target found a problem; see $log and $build/findings/$target/"
  fi
  # The last status line (executions, coverage) and the final statistics.
  grep -E '^#[0-9]+' "$log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb|new_units_added)' "$log" || true
done
exit $status
