#!/usr/bin/env bash
# Builds the fuzz harnesses with clang's libFuzzer and runs each for a short fixed time over its
# seed corpus (FUZZ_SECONDS, 20 by default). Skipped when clang's fuzzer is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: clang's libFuzzer is not available, skipped"
  exit 0
fi
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANSY_FUZZ=ON >/dev/null
harnesses="server_fuzz mirror_fuzz sandbox_fuzz session_fuzz"
cmake --build build-fuzz -j "${FUZZ_JOBS:-8}" --target $harnesses
pids=()
for h in $harnesses; do
  mkdir -p "$probe/$h"
  # New inputs go to a scratch folder; the seeds in the tree stay as they are.
  build-fuzz/tests/fuzz/$h -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/$h-" \
    "$probe/$h" "tests/fuzz/corpus/$h" > "build-fuzz/$h.log" 2>&1 &
  pids+=($!)
done
failed=0
i=0
for h in $harnesses; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: $h found a failing input (build-fuzz/$h.log):"
    tail -n 40 "build-fuzz/$h.log"
    failed=1
  else
    echo "fuzz: $h ran ${seconds} s: $(grep -E 'stat::number_of_executed_units' "build-fuzz/$h.log" | awk '{print $2}') inputs"
  fi
  i=$((i + 1))
done
exit $failed
