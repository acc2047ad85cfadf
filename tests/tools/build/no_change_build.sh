#!/usr/bin/env bash
# Usage: no_change_build.sh <source folder> <build folder>
set -euo pipefail
cmake -S "$1" -B "$2" >/dev/null
steps=$(cmake --build "$2" 2>&1 | grep -E '^\[[0-9]+/[0-9]+\] ' |
        grep -v -e 'Re-checking globbed directories' -e 'Checking the host tool' || true)
if [ -n "$steps" ]; then
  echo "A build with nothing changed ran:"
  echo "$steps"
  exit 1
fi
