#!/usr/bin/env bash
# Builds everything and runs every test, then checks that the logic layers compile for the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j "$jobs"
# No window or sound card is needed: drawing is off-screen and sound goes to a silent device.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
ctest --test-dir build-test --output-on-failure -j "$jobs"
bash tools/art/check.sh
bash tools/web_check.sh
