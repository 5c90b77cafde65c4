#!/usr/bin/env bash
# Stream-copy benchmark: builds an optimised tree, generates the busy 1280x720 25 fps H.264 + AAC
# clips of 20 s and 60 s that scripts/bench.sh uses, and per clip converts it ROUNDS times (default
# 3) in turn: with the "MP4 - MPEG4 Video" profile's defaults as the window converts (target A1:
# MPEG-4 Part 2 1200 kbit/s + AAC 128 kbit/s 44.1 kHz, one codec thread) and with both streams copied
# into MOV and into MP4. Prints every run, the medians (wall s, CPU s, peak MiB) and each copy's
# share of the conversion's wall time.
# Usage: scripts/bench-copy.sh [seconds...] (default: 20 60); ROUNDS=5 scripts/bench-copy.sh 60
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

for seconds in "${lengths[@]}"; do
  clip="$work/busy-${seconds}s.mp4"
  "$bench" generate "$clip" "$seconds" busy
  echo "== ${seconds} s busy clip ($(du -k "$clip" | cut -f1) KiB), $(nproc) CPUs"
  for round in $(seq "$rounds"); do
    for run in "A1 mp4" "copy mov" "copy mp4"; do
      read -r target container <<<"$run"
      line=$("$bench" convert "$clip" "$work/out.$container" "$target" auto)
      echo "${seconds}s $container $line" | tee -a "$results"
    done
  done
done

echo "== medians of $rounds (clip container target: wall s, CPU s, peak MiB; copy: share of A1's wall time)"
# Fields: label container target loop N frames wall W s cpu C s busy B F fps peak P MiB
awk '{ key = $1 " " $2 " " $3; n = ++count[key]; wall[key, n] = $8; cpu[key, n] = $11; peak[key, n] = $18 }
  function median(array, key, n,    i, j, t, v) {
    for (i = 1; i <= n; ++i) v[i] = array[key, i]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  END {
    for (key in count) { w[key] = median(wall, key, count[key]); split(key, part, " "); if (part[3] == "A1") a1[part[1]] = w[key] }
    for (key in count) {
      split(key, part, " ")
      share = part[3] == "copy" && a1[part[1]] > 0 ? sprintf("  1/%.0f of A1", a1[part[1]] / w[key]) : ""
      printf "%-16s wall %7.3f  cpu %7.3f  peak %6.1f%s\n", key, w[key], median(cpu, key, count[key]), median(peak, key, count[key]), share
    }
  }' "$results" | sort
