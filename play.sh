#!/usr/bin/env bash
# Opens the game: installs what is missing, builds, runs. Extra arguments go to the
# game (./play.sh --help lists them).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
exec "$BUILD/app/bonecrux" "$@"
