#!/usr/bin/env bash
# Runs the real window under a real X server (Xvfb) on two files, a generated clip and a file that is
# not media, and saves a picture of the screen with the message that ends the run (one file done,
# one failed) over the window and its status bar.
#   run-screenshot.sh CLIPVANE CLIPVANE_CLI OUTPUT.png
set -euo pipefail
clipvane=$1 cli=$2 shot=$3
source "$(dirname "$0")/screenshot-files.sh"
mkdir -p "$work/out" "$work/config/Quillfen" "$(dirname "$shot")"
# The saved settings: the output folder and the AVI profile (position 3 of the drop-down).
printf '[General]\nOutput%%20Folder=%s\nComboOutputFormat=3\nOverwrite=false\nDropDownItems=27\nLetterBox=0\n' \
  "$work/out" >"$work/config/Quillfen/Clipvane.conf"
rm -f "$shot"
cd "$work"
XDG_CONFIG_HOME="$work/config" timeout 200 xvfb-run -a -s "-screen 0 1280x800x24" \
  "$clipvane" --screenshot-run "$shot" demo/clipvane-sample.avi notes.avi
ls "$work/out"
[ -s "$work/out/clipvane-sample.avi" ]
width=$(png_width "$shot")
echo "saved $shot, $width pixels wide"
[ "$width" -eq 1280 ]
