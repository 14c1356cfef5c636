#!/usr/bin/env bash
# Builds the terminal and runs every test.
#   scripts/test.sh                 build in build/ and run the tests
#   QUENDRY_SANITIZE=ON BUILD_DIR=build-san scripts/test.sh
#                                   the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   QUENDRY_BENCH=OFF               without the benchmarks
#   QUENDRY_DEBUG_INFO=lines        line tables only instead of full debug information (quicker to build)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build_dir=${BUILD_DIR:-build}
sanitize=${QUENDRY_SANITIZE:-OFF}
werror=${QUENDRY_WERROR:-OFF}
bench=${QUENDRY_BENCH:-ON}
debug_info=${QUENDRY_DEBUG_INFO:-full}
build_type=${BUILD_TYPE:-RelWithDebInfo}
[ "$sanitize" = ON ] && build_type=${BUILD_TYPE:-Debug}

cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DQUENDRY_SANITIZE="$sanitize" \
    -DQUENDRY_WERROR="$werror" \
    -DQUENDRY_BUILD_BENCH="$bench" \
    -DQUENDRY_DEBUG_INFO="$debug_info"
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
