#!/usr/bin/env bash
# take_screenshots.sh OUTDIR: screenshots of real programs for gif_benchmark.py, taken on a
# private X server: Quillory under Wine (when build/win32 has it) over Wine's Notepad
# showing README.md, then ImageMagick's viewer over a plasma picture and X's font selector.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=$(realpath "$1")
mkdir -p "$out"
source "$root/tools/wine-env.sh"
start_private_display
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_wine_session
  stop_private_display
}
trap cleanup EXIT
# Waits until a window whose name matches shows, for up to a minute.
wait_window() {
  for _ in $(seq 120); do
    xwininfo -root -tree | grep -q "$1" && return 0
    sleep 0.5
  done
  echo "no window $1" >&2
  return 1
}
shot() {
  sleep 1  # let the last window finish drawing
  import -window root -display "$DISPLAY" "$out/$1.png"
}
exe="$root/build/win32/Quillory/Bin/Quillory.exe"
if [ -x "$exe" ]; then
  start_wine_session
  wine notepad.exe "Z:$root/README.md" >/dev/null 2>&1 & started+=($!)
  wait_window Notepad
  wine "$exe" >/dev/null 2>&1 & started+=($!)
  wait_window Quillory
  shot screen-wine
fi
convert -seed 7 -size 900x700 plasma:fractal "$out/plasma.png"
display -geometry +300+200 "$out/plasma.png" & started+=($!)
wait_window plasma
xfontsel -geometry +20+20 & started+=($!)
wait_window xfontsel
shot screen-x11
rm "$out/plasma.png"
