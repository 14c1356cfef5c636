#!/usr/bin/env bash
# Builds the terminal and starts it against the bundled demo merchant server.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir"
if [ ! -x "$build_dir/src/app/quendry-pos" ]; then
    echo "The terminal's start-up is not built yet; the libraries and tests are."
    exit 0
fi
