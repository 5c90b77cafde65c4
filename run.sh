#!/usr/bin/env bash
# Installs what is missing, builds, and runs the command-line converter. Without arguments it writes
# a short generated sample clip into ./clipvane-demo and converts it there with the default profile;
# with arguments it passes them to clipvane-cli (see ./run.sh --help).
set -euo pipefail
caller_dir="$PWD"
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build
cli="$PWD/build/app/clipvane-cli"
cd "$caller_dir"
if [ $# -eq 0 ]; then
  exec "$cli" --demo "$caller_dir/clipvane-demo"
fi
exec "$cli" "$@"
