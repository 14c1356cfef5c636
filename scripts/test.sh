#!/usr/bin/env bash
# Builds the terminal and runs every test.
#   scripts/test.sh                 build in build/ and run the tests
#   QUENDRY_SANITIZE=ON BUILD_DIR=build-san scripts/test.sh
#                                   the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   QUENDRY_BENCH=OFF               without the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build_dir=${BUILD_DIR:-build}
sanitize=${QUENDRY_SANITIZE:-OFF}
werror=${QUENDRY_WERROR:-OFF}
bench=${QUENDRY_BENCH:-ON}
build_type=${BUILD_TYPE:-RelWithDebInfo}
[ "$sanitize" = ON ] && build_type=${BUILD_TYPE:-Debug}

cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DQUENDRY_SANITIZE="$sanitize" \
    -DQUENDRY_WERROR="$werror" \
    -DQUENDRY_BUILD_BENCH="$bench"
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
