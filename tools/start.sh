#!/usr/bin/env bash
# Sets up, builds the program (only it) and starts Quillory under Wine. Without a usable
# display it runs on a private X server, saves a screenshot to build/screenshot.png once
# the main window is there, and closes the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh" win32 Quillory
source "$root/tools/wine-env.sh"
exe="$root/build/win32/Quillory/Bin/Quillory.exe"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  start_wine_session
  trap stop_wine_session EXIT
  status=0
  "$root/tools/wine-run.sh" "$exe" || status=$?
  echo "Quillory was closed (exit code $status)."
else
  start_private_display
  start_wine_session
  trap 'stop_wine_session; stop_private_display' EXIT
  wine "$exe" &
  program=$!
  # The window is there when the X server lists it; a little more lets it finish drawing.
  for _ in $(seq 1 300); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Quillory": ("quillory.exe"' && break
    kill -0 "$program" 2>/dev/null || { echo "Quillory ended before its window appeared" >&2; exit 1; }
    sleep 0.1
  done
  sleep 1
  import -window root "$root/build/screenshot.png"
  wine taskkill /im Quillory.exe >/dev/null 2>&1 || true
  wait "$program" || true
  echo "There is no display: Quillory ran on a private one, its window is saved in build/screenshot.png, and it was closed again."
fi
