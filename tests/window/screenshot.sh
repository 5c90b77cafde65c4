#!/usr/bin/env bash
# Starts the real window under a real X server (Xvfb) with three files given on its command line (a
# generated clip, its 3GP conversion and a file that is not media) and saves a picture of it.
#   screenshot.sh CLIPVANE CLIPVANE_CLI OUTPUT.png
set -euo pipefail
clipvane=$1 cli=$2 shot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --demo "$work/demo" >/dev/null
printf 'not a media file\n' >"$work/notes.avi"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
cd "$work"
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  "$clipvane" --screenshot "$shot" demo/clipvane-sample.avi demo/clipvane-sample.3gp notes.avi
# A PNG at least as wide as the window's design width (bytes 16..19 of the file hold the width).
width=$(od -An -tu1 -j16 -N4 "$shot" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
echo "saved $shot, $width pixels wide"
[ "$width" -ge 767 ]
