#!/usr/bin/env bash
# Conversion benchmark: builds an optimised tree, generates busy 1280x720 25 fps H.264 + AAC clips of
# 20 s and 60 s (grain, drifting detail and a burned-in time: expensive to encode), and converts each
# to the targets A (MPEG-4 + AAC) and B (H.264 + AAC) with the single loop and with encoders on
# threads of their own, alternating, ROUNDS times each (default 3), then the same on one core
# (taskset). Prints every run and the medians: wall time, CPU time, cores busy and peak memory.
# A1 and B1 are A and B with one codec thread, as the window converts; BENCH_TARGETS=" " leaves them out.
# Usage: scripts/bench.sh [seconds...] (default: 20 60); ROUNDS=5 scripts/bench.sh 60
# The older targets (pattern clip, one codec thread): BENCH_PATTERN=1 scripts/bench.sh
source "$(dirname "$0")/bench-common.sh"
bench_build
lengths=("$@")
[ ${#lengths[@]} -eq 0 ] && lengths=(20 60)

for seconds in "${lengths[@]}"; do
  clip="$work/busy-${seconds}s.mp4"
  "$bench" generate "$clip" "$seconds" busy
  echo "== ${seconds} s busy clip ($(du -k "$clip" | cut -f1) KiB), $(nproc) CPUs"
  for round in $(seq "$rounds"); do
    for target in A B ${BENCH_TARGETS:-A1 B1}; do
      for loop in serial pipelined; do
        run "${seconds}s-2cpu" "$bench" convert "$clip" "$work/out.mp4" "$target" "$loop"
      done
    done
  done
  for round in $(seq "$rounds"); do
    for target in A B; do
      for loop in serial auto; do
        run "${seconds}s-1cpu-$loop" taskset -c 0 "$bench" convert "$clip" "$work/out.mp4" "$target" "$loop"
      done
    done
  done
  if [ -n "${BENCH_PATTERN:-}" ]; then
    pattern="$work/pattern-${seconds}s.mp4"
    "$bench" generate "$pattern" "$seconds" pattern
    for target in mpeg4 h264 deint hook; do
      run "${seconds}s-pattern" "$bench" convert "$pattern" "$work/out.mp4" "$target" serial
    done
  fi
done

echo "== medians of $rounds (label target loop: wall s, CPU s, cores busy, peak MiB)"
medians 1
