#!/usr/bin/env bash
# Rebuilds every asset into a temporary folder and fails when the committed assets differ:
# a sprite or sound edited by hand, or a source changed without regenerating.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 "$repo/tools/art/gen.py" "$tmp" >/dev/null
status=0
# hand-authored manifests the generator only reads
keep='^assets/(furniture/furniture\.json|audio/audio\.json)$'
while IFS= read -r f; do
  if [ ! -f "$repo/$f" ]; then
    echo "art check: $f is generated but not committed"; status=1
  elif ! cmp -s "$tmp/$f" "$repo/$f"; then
    echo "art check: $f differs from what tools/art/gen.py makes"; status=1
  fi
done < <(cd "$tmp" && find assets -type f | sort)
while IFS= read -r f; do
  if [ ! -f "$tmp/$f" ] && ! [[ "$f" =~ $keep ]]; then
    echo "art check: $f is committed but no longer generated"; status=1
  fi
done < <(cd "$repo" && find assets -type f | sort)
if [ "$status" -ne 0 ]; then
  echo "art check: run python3 tools/art/gen.py and commit assets/"
fi
exit "$status"
