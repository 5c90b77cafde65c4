#!/usr/bin/env bash
# Stream-copy benchmark: builds an optimised tree, generates the busy 1280x720 25 fps H.264 + AAC
# clips of 20 s and 60 s that scripts/bench.sh uses, and per clip converts it ROUNDS times (default
# 3) in turn: with the "MP4 - MPEG4 Video" profile's defaults as the window converts (target A1:
# MPEG-4 Part 2 1200 kbit/s + AAC 128 kbit/s 44.1 kHz, one codec thread) and with both streams copied
# into MOV and into MP4. Prints every run, the medians (wall s, CPU s, peak MiB) and each copy's
# share of the conversion's wall time.
# Usage: scripts/bench-copy.sh [seconds...] (default: 20 60); ROUNDS=5 scripts/bench-copy.sh 60
source "$(dirname "$0")/bench-common.sh"
bench_build
lengths=("$@")
[ ${#lengths[@]} -eq 0 ] && lengths=(20 60)

for seconds in "${lengths[@]}"; do
  clip="$work/busy-${seconds}s.mp4"
  "$bench" generate "$clip" "$seconds" busy
  echo "== ${seconds} s busy clip ($(du -k "$clip" | cut -f1) KiB), $(nproc) CPUs"
  for round in $(seq "$rounds"); do
    for each in "A1 mp4" "copy mov" "copy mp4"; do
      read -r target container <<<"$each"
      run "${seconds}s $container" "$bench" convert "$clip" "$work/out.$container" "$target" auto
    done
  done
done

echo "== medians of $rounds (clip container target loop: wall s, CPU s, peak MiB; copy: share of A1's wall time)"
medians 2 | awk '{ key = $1 " " $2; if ($3 == "A1") a1[$1] = $6; line[NR] = $0; clip[NR] = $1; target[NR] = $3; w[NR] = $6 }
  END { for (i = 1; i <= NR; ++i)
          print line[i] (target[i] == "copy" && a1[clip[i]] > 0 ? sprintf("  1/%.0f of A1", a1[clip[i]] / w[i]) : "") }'
