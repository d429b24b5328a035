#!/usr/bin/env bash
# Builds the browser version with Debian's emscripten and serves it on a loopback port.
#   bash tools/web.sh [PORT]       build, then serve on http://127.0.0.1:PORT/ (default 8080)
#   bash tools/web.sh --build-only build only (tools/test.sh does this)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# Emscripten's optimiser finds its JavaScript modules only here.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "${TANSY_JOBS:-$(nproc)}" --target tansywick-web
echo "browser build: build-web/web/index.html"
[ "${1:-}" = "--build-only" ] && exit 0
port=${1:-8080}
echo "serving http://127.0.0.1:$port/?backend=local (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/web
