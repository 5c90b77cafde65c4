#!/usr/bin/env bash
# Installs what is missing, builds, and runs the converter. Without arguments it opens the window
# when a display is available (DISPLAY or WAYLAND_DISPLAY); without a display it writes a short
# generated sample clip into ./clipvane-demo and converts it there with the default profile. With
# arguments it passes them to the command-line converter clipvane-cli (see ./run.sh --help).
set -euo pipefail
caller_dir="$PWD"
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build
build="$PWD/build"
cd "$caller_dir"
if [ $# -gt 0 ]; then
  exec "$build/cli/clipvane-cli" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/window/clipvane"
fi
echo "No display: converting a sample clip with clipvane-cli instead of opening the window."
exec "$build/cli/clipvane-cli" --demo "$caller_dir/clipvane-demo"
