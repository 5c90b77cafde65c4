#!/usr/bin/env bash
# Several files at once: builds an optimised tree, generates eight 60 s songs (a stereo tone in MP3),
# eight busy 20 s 640x480 clips and the busy 60 s 1280x720 clip of scripts/bench.sh, and converts
# them with clipvane-cli as whole runs: the songs to the "AAC" profile and the small clips to
# "MP4 - MPEG4 Video", each batch with --jobs 1 and with each of JOBS (default "2 auto") side by side,
# then the 720p clip alone with --jobs auto and --jobs 1. ROUNDS rounds (default 3), the runs of a
# round interleaved, --jobs 1 first in odd rounds and last in even ones (the first run of a round
# was seen to be slower). BATCHES (default "songs small large") chooses the batches. Prints every run (wall s, CPU s, peak MiB of the program), the medians, and the
# median over the rounds of each round's ratio to --jobs 1 (the machine's speed drifts; the runs of
# a round are side by side).
# Usage: scripts/bench-jobs.sh; ROUNDS=5 JOBS=2 scripts/bench-jobs.sh
# BENCH_MEDIA=DIR keeps the generated files in DIR and reuses those already there.
source "$(dirname "$0")/bench-common.sh"
bench_build clipvane-cli
read -r -a jobs <<<"${JOBS:-2 auto}"
ratios="$work/ratios"

media=${BENCH_MEDIA:-$work}
mkdir -p "$media"
# generate FILE SECONDS KIND: unless it is there already.
generate() { [ -s "$1" ] || "$bench" generate "$@"; }
songs=() small=()
for i in $(seq 8); do
  songs+=("$media/song$i.mp3")
  generate "${songs[-1]}" 60 tone
  small+=("$media/small$i.mp4")
  generate "${small[-1]}" 20 vga
done
large="$media/busy-60s.mp4"
generate "$large" 60 busy
echo "== $(nproc) CPUs; 8 songs of 60 s ($(du -ck "${songs[@]}" | tail -1 | cut -f1) KiB), 8 clips of 20 s 640x480" \
  "($(du -ck "${small[@]}" | tail -1 | cut -f1) KiB), 60 s 1280x720 ($(du -k "$large" | cut -f1) KiB)"

# batch LABEL TARGET PROFILE JOBS FILES...: one run of clipvane-cli over the files into an empty
# folder; prints its figure line and keeps it; echoes nothing else.
batch() {
  local label=$1 target=$2 profile=$3 count=$4
  shift 4
  rm -rf "$work/out"
  mkdir "$work/out"
  run "$label" timed "$target" "jobs-$count" "$cli" --profile "$profile" --jobs "$count" --output-folder "$work/out" "$@" \
    | tail -1
}

# round FIRST LABEL TARGET PROFILE FILES...: --jobs 1 and each of JOBS in turn (--jobs 1 first when
# FIRST is 1, else last); keeps each one's ratio of wall time and of peak memory to --jobs 1's.
round() {
  local first=$1 label=$2 target=$3 profile=$4
  shift 4
  local one line lines=()
  [ "$first" = 1 ] && one=$(batch "$label" "$target" "$profile" 1 "$@") && echo "$one"
  for count in "${jobs[@]}"; do
    line=$(batch "$label" "$target" "$profile" "$count" "$@")
    echo "$line"
    lines+=("$count $line")
  done
  [ "$first" = 1 ] || { one=$(batch "$label" "$target" "$profile" 1 "$@") && echo "$one"; }
  for entry in "${lines[@]}"; do
    awk -v label="$label" -v one="$one" 'BEGIN { split(one, o) }
      { printf "%s jobs-%s %.3f %.3f\n", label, $1, $8 / o[7], $18 / o[17] }' <<<"$entry" >>"$ratios"
  done
}

for r in $(seq "$rounds"); do
  for each in ${BATCHES:-songs small large}; do
    case $each in
      songs) round $((r % 2)) songs AAC "AAC - Advance Audio Coding (*.aac)" "${songs[@]}" ;;
      small) round $((r % 2)) small MP4 "MP4 - MPEG4 Video" "${small[@]}" ;;
      large) round $((r % 2)) large MP4 "MP4 - MPEG4 Video" "$large" ;;
    esac
  done
done

echo "== medians of $rounds (label target jobs: wall s, CPU s, cores busy, peak MiB)"
medians 1
echo "== medians of the rounds' ratios to --jobs 1 (label jobs: wall, peak memory)"
awk "$median_awk"'
  { key = $1 " " $2; n = ++count[key]; wall[key, n] = $3; peak[key, n] = $4 }
  END { for (key in count) printf "%-20s wall %5.3f x  peak %5.3f x\n", key, median(wall, key, count[key]), median(peak, key, count[key]) }' \
  "$ratios" | sort
