#!/usr/bin/env bash
# Sets up, builds and starts Quillory under Wine. Without a usable display it runs on a
# private X server, saves a screenshot to build/screenshot.png and closes the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh" win32
source "$root/tools/wine-env.sh"
exe="$root/build/win32/Quillory/Bin/Quillory.exe"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  start_wine_session
  trap stop_wine_session EXIT
  wine "$exe"
else
  start_private_display
  start_wine_session
  trap 'stop_wine_session; stop_private_display' EXIT
  wine "$exe" &
  program=$!
  sleep 4
  import -window root "$root/build/screenshot.png"
  echo "Quillory is running on a private display; screenshot saved to build/screenshot.png"
  wine taskkill /im Quillory.exe >/dev/null 2>&1 || true
  wait "$program" || true
fi
