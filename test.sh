#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, runs CTest (unit tests, the
# executable's headless and screenshot runs, the content checker).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)"
