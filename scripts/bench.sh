#!/usr/bin/env bash
# Conversion benchmark: builds an optimised tree, generates 1280x720 25 fps clips of 20 s and 60 s with
# audio, and converts each to MPEG-4 + AAC and to H.264 + AAC in MP4 (MPEG-4 also with deinterlacing
# and with a custom hook), printing pictures per second and peak memory per conversion.
# Usage: scripts/bench.sh [seconds...] (default: 20 60)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPVANE_BUILD_APP=OFF >/dev/null
cmake --build build-bench --target clipvane-bench >/dev/null
bench=build-bench/bench/clipvane-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lengths=("$@")
[ ${#lengths[@]} -eq 0 ] && lengths=(20 60)
for seconds in "${lengths[@]}"; do
  clip="$work/clip-${seconds}s.mp4"
  "$bench" generate "$clip" "$seconds"
  echo "== ${seconds} s clip ($(du -k "$clip" | cut -f1) KiB)"
  for target in mpeg4 h264 deint hook; do
    "$bench" convert "$clip" "$work/out-${seconds}s-$target.mp4" "$target"
  done
done
