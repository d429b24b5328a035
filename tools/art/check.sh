#!/usr/bin/env bash
# Rebuilds every asset into a temporary folder and fails when the committed assets differ:
# a sprite or sound edited by hand, or a source changed without regenerating.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 "$repo/tools/art/gen.py" "$tmp" >/dev/null
if ! python3 "$repo/tools/art/compare.py" "$tmp" "$repo"; then
  echo "art check: run python3 tools/art/gen.py and commit assets/"
  exit 1
fi
