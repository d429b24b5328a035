#!/usr/bin/env bash
# The layer check fails on a climbing include planted in a copy of the tree, and names it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root/src" "$copy/src"
python3 "$root/tools/layer_check.py" "$copy" > /dev/null || { echo "the untouched copy should pass"; exit 1; }

plant() {  # file, line to add, text expected in the report
  cp -r "$root/src/." "$copy/src/"
  printf '%s\n' "$2" >> "$copy/src/$1"
  local lines
  lines=$(wc -l < "$copy/src/$1")
  if out=$(python3 "$root/tools/layer_check.py" "$copy"); then
    echo "a planted '$2' in src/$1 passed the check"; exit 1
  fi
  grep -q "src/$1:$lines" <<< "$out" || { echo "the report does not name src/$1:$lines: $out"; exit 1; }
  grep -q "$3" <<< "$out" || { echo "the report does not say '$3': $out"; exit 1; }
  git -C "$root" show HEAD:"src/$1" > /dev/null 2>&1 && cp "$root/src/$1" "$copy/src/$1" || rm -f "$copy/src/$1"
}
plant core/world.hpp '#include "ui/ui_kit.hpp"' "core may not include ui"
plant world/game_services.hpp '#include "ui/ui_theme.hpp"' "world may not include ui"
plant server/text.hpp '#include "networking/net.hpp"' "server may not include networking"
plant ui/ui_kit.hpp '#include "app/app.hpp"' "nothing includes src/app"
plant ui/ui_kit.cpp '#include <SDL.h>' "belongs in src/engine/platform"
plant engine/engine.cpp '#include "engine/platform/display.hpp"' "only src/engine/platform and src/app"
echo "layer check test: every planted climb was caught"
