#!/usr/bin/env bash
# Conversion benchmark: builds an optimised tree, generates busy 1280x720 25 fps H.264 + AAC clips of
# 20 s and 60 s (grain, drifting detail and a burned-in time: expensive to encode), and converts each
# to the targets A (MPEG-4 + AAC) and B (H.264 + AAC) with the single loop and with encoders on
# threads of their own, alternating, ROUNDS times each (default 3), then the same on one core
# (taskset). Prints every run and the medians: wall time, CPU time, cores busy and peak memory.
# A1 and B1 are A and B with one codec thread, as the window converts; BENCH_TARGETS=" " leaves them out.
# Usage: scripts/bench.sh [seconds...] (default: 20 60); ROUNDS=5 scripts/bench.sh 60
# The older targets (pattern clip, one codec thread): BENCH_PATTERN=1 scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPVANE_BUILD_APP=OFF >/dev/null
cmake --build build-bench --target clipvane-bench >/dev/null
bench=build-bench/bench/clipvane-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds=${ROUNDS:-3}
lengths=("$@")
[ ${#lengths[@]} -eq 0 ] && lengths=(20 60)
results="$work/results"

# run LABEL COMMAND...: one conversion, its line kept under LABEL for the medians.
run() {
  local label=$1
  shift
  local line
  line=$("$@")
  echo "$label $line" | tee -a "$results"
}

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
# Fields: label target loop N frames wall W s cpu C s busy B F fps peak P MiB
awk '{ key = $1 " " $2 " " $3; n = ++count[key]; wall[key, n] = $7; cpu[key, n] = $10; peak[key, n] = $17 }
  function median(array, key, n,    i, j, t, v) {
    for (i = 1; i <= n; ++i) v[i] = array[key, i]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  END {
    for (key in count) {
      n = count[key]; w = median(wall, key, n); c = median(cpu, key, n)
      printf "%-28s wall %7.2f  cpu %7.2f  busy %4.2f  peak %6.1f\n", key, w, c, c / w, median(peak, key, n)
    }
  }' "$results" | sort
