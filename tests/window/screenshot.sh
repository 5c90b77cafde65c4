#!/usr/bin/env bash
# Starts the real window under a real X server (Xvfb) with three files given on its command line (a
# generated clip, its 3GP conversion and a file that is not media) and saves a picture of it.
#   screenshot.sh CLIPVANE CLIPVANE_CLI OUTPUT.png
set -euo pipefail
clipvane=$1 cli=$2 shot=$3
source "$(dirname "$0")/screenshot-files.sh"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
cd "$work"
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  "$clipvane" --screenshot "$shot" demo/clipvane-sample.avi demo/clipvane-sample.3gp notes.avi
# A PNG at least as wide as the window's design width.
width=$(png_width "$shot")
echo "saved $shot, $width pixels wide"
[ "$width" -ge 767 ]
