#!/usr/bin/env bash
# Compiles the display-free logic libraries with Debian's emscripten (the browser build's compiler).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)" --target tansy_core tansy_server tansy_networking tansy_auth tansy_multiplayer tansy_engine tansy_game tansy_ui tansy_app
echo "browser compile check passed"
