#!/usr/bin/env bash
# A real start of the program beside an empty "Common Files" folder: it shows one message, captioned
# "Information", and ends without its window once the message is answered.
#   missing-libraries.sh CLIPVANE
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/Common Files" "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"  # the program's one-window socket stays in this test
cp "$1" "$work/program/clipvane"
cat >"$work/session.sh" <<'SESSION'
set -u
"$1" & program=$!
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Information$' | head -1)
[ -n "$box" ] || { echo "no message appeared"; kill $program; exit 1; }
# The title a window manager shows is the caption alone, with nothing appended.
title=$(xprop -id "$box" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//')
[ "$title" = "Information" ] || { echo "the message's title is \"$title\""; kill $program; exit 1; }
windows=$(xdotool search --onlyvisible --name '.' | wc -l)
[ "$windows" -eq 1 ] || { echo "$windows windows are shown, not only the message"; kill $program; exit 1; }
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 100); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
if kill -0 $program 2>/dev/null; then echo "the program did not end"; kill $program; exit 1; fi
wait $program; status=$?
echo "the program ended with status $status"
[ "$status" -ne 0 ]
SESSION
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$work/program/clipvane"
