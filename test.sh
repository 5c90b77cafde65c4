#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test,
# then fuzzes each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLIPVANE_SANITIZE=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j"$(nproc)" "$@"
# A short fuzzing smoke run of each fuzz target (see scripts/fuzz.sh).
scripts/fuzz.sh 20
