#!/usr/bin/env bash
# Installs the Debian packages a build needs; does nothing when they are all present.
#   deps.sh desktop   what the desktop program needs to build and run
#   deps.sh           that, plus the tests, benchmarks, browser build and its headless browser
set -euo pipefail
pkgs=(cmake ninja-build ccache pkg-config g++ nlohmann-json3-dev libsdl2-dev libstb-dev libopenal-dev
      libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev libboost-dev libssl-dev zlib1g-dev
      libsqlite3-dev)
if [ "${1:-all}" != "desktop" ]; then
  pkgs+=(libgtest-dev libgmock-dev libbenchmark-dev emscripten chromium xvfb xauth)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
