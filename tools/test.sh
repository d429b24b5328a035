#!/usr/bin/env bash
# Builds everything, the browser version too, and runs every test (the browser's in headless Chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
python3 tools/layer_check.py
jobs=${TANSY_JOBS:-$(nproc)}
# Line tables only: backtraces keep their lines while build folders stay small and links fast.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build-test -j "$jobs"
# The browser version, which the browser tests serve to Chromium.
bash tools/web.sh --build-only
export TANSY_WEB_DIR="$PWD/build-web/web" TANSY_WEB_REQUIRED=1
# No window or sound card is needed: drawing is off-screen and sound goes to a silent device.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
rm -f build-art/web/timing.txt
ctest --test-dir build-test --output-on-failure -j "$jobs" | tee build-test/ctest.log
# Scripted runs of the real program, off-screen.
for run in startup entry_flow world_walk hud_tour garden_day progress_day area_tour house_day house_chores couple_day animal_day first_day; do
  ./build-test/src/tansywick --autotest="$run" > "build-test/autotest-$run.log" 2>&1 || {
    tail -n 40 "build-test/autotest-$run.log"; echo "scripted run $run failed"; exit 1; }
  tail -n 1 "build-test/autotest-$run.log"
done
bash tools/art/check.sh
# The browser's own timing from its tests (figures, not checks).
cat build-art/web/timing.txt 2>/dev/null || true
bash tools/fuzz.sh
# The test count again as the last line, after the asset and browser checks.
summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" build-test/ctest.log | tail -n 1)
total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
echo "tests: $((total - failed)) passed, $failed failed"
