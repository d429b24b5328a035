#!/usr/bin/env bash
# Builds the desktop program and starts it on the offline sandbox.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh desktop
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANSY_BUILD_TESTS=OFF -DTANSY_BUILD_BENCH=OFF
cmake --build build --target tansywick
exec ./build/src/tansywick "$@"
