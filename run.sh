#!/usr/bin/env bash
# Installs what is missing, builds, and runs the converter.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build
exec build/app/clipvane-cli "$@"
