# Sourced by the scripts that run Windows programs: the project's private Wine prefix
# (QUILLORY_WINE_PREFIX names another, such as a test's own copy) and the settings every
# run uses. Windows programs see the en-US locale.
quillory_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$quillory_root/tools/system-path.sh"
export WINEPREFIX="${QUILLORY_WINE_PREFIX:-$quillory_root/build/wine}"
export WINEARCH=win32
export WINEDEBUG=-all
# Without winemenubuilder, which would write menu entries into the user's home folder.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Wine draws caption buttons and other small symbols with the Marlett font, which Debian's
# fonts-wine keeps where the prefix does not look: the prefix gets its own copy.
prefix_fonts_ready() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  [ -f "$fonts/marlett.ttf" ] && return 0
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
}

# Creates the prefix once. Without a window manager every window would cost seconds,
# so Wine is told not to let one manage them.
wine_prefix_ready() {
  if [ -f "$WINEPREFIX/.quillory-ready" ]; then
    prefix_fonts_ready
    return 0
  fi
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
  prefix_fonts_ready
  touch "$WINEPREFIX/.quillory-ready"
}

# Starts a private X server unless one is given; sets DISPLAY. The server's pid is in
# quillory_xvfb_pid (empty when an existing display is used).
start_private_display() {
  quillory_xvfb_pid=""
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  quillory_xvfb_pid=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
}

stop_private_display() {
  [ -n "${quillory_xvfb_pid:-}" ] && kill "$quillory_xvfb_pid" 2>/dev/null || true
}

# One wineserver for a whole session, started with the display already set: a server
# started without one would make later windows fail.
start_wine_session() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  wine_prefix_ready
  wineserver -p
  # Wine's own background processes start with the first program; start them here,
  # detached from any output that a test runner waits on.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1
}

# Wine starts its desktop process with the first program that needs a window; it runs
# while any program uses the desktop and keeps the output that first program had. Started
# by a test under CTest, it held that test's output pipe open until the last window test
# of the run ended, and CTest waited as long for the test. A test run starts it first, on
# its own, for the whole session (the session's end ends it).
start_wine_desktop() {
  setsid wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 600); do
    xwininfo -root -tree 2>/dev/null | grep -q '("explorer.exe" "explorer.exe")' && return 0
    sleep 0.1
  done
  echo "Wine's desktop process did not start within a minute." >&2
  return 1
}

stop_wine_session() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  remove_ended_wine_servers
}

# Debian's Wine keeps a server's socket in a folder of the temporary folder that the prefix
# names; a server that has ended leaves its folder with its lock file, which go. A server
# still running keeps its socket there and is left alone.
remove_ended_wine_servers() {
  [ -f "$WINEPREFIX/wineserver" ] || return 0
  local sockets server
  sockets="${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")"
  for server in "$sockets"/server-*; do
    [ -e "$server/socket" ] || rm -f "$server/lock"
    rmdir "$server" 2>/dev/null || true
  done
  rmdir "$sockets" 2>/dev/null || true
}

# Whether a wineserver serves the prefix now (its socket is there).
wine_server_running() {
  [ -f "$WINEPREFIX/wineserver" ] || return 1
  local folder
  folder=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  [ -e "${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")/$folder/socket" ]
}
