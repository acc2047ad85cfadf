#!/usr/bin/env bash
# Runs a Windows test program with a file system of 16 KB where the program it tests keeps
# its Config folder: a tmpfs mounted in a private mount namespace (an ordinary user gets a
# user namespace as well, in which it is root). Wine opens and renames files in its
# wineserver, which must see that file system: the programs run in a copy of the project's
# Wine prefix under a wineserver of their own started inside, with an empty folder mounted
# over the shared wineserver's sockets. The display stays the one given.
# Usage: small_disk.sh <work folder> <test program> [arguments...]
# The test program finds the base folder (its Config folder being the small file system)
# in QUILLORY_SMALL_DISK_BASE.
set -euo pipefail

if [ "${QUILLORY_SMALL_DISK:-}" != entered ]; then
  namespaces=(--mount)
  [ "$(id -u)" -eq 0 ] || namespaces=(--map-root-user "${namespaces[@]}")
  if ! refusal=$(unshare "${namespaces[@]}" true 2>&1); then
    echo "small_disk.sh: the full-disk test needs a private mount namespace, and this machine" >&2
    echo "refused one (unshare ${namespaces[*]}: ${refusal#unshare: })." >&2
    if [ "$(id -u)" -ne 0 ]; then
      echo "As an ordinary user that takes unprivileged user namespaces: the kernel must allow them" >&2
      echo "(sysctl user.max_user_namespaces above 0, and kernel.unprivileged_userns_clone=1 where the" >&2
      echo "kernel has that setting). Or run the tests as root." >&2
    fi
    exit 1
  fi
  QUILLORY_SMALL_DISK=entered exec unshare "${namespaces[@]}" "$0" "$@"
fi

root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/tools/wine-env.sh"
work=$1
shift

rm -rf "$work"
mkdir -p "$work/base/Config"
trap 'umount "$work/base/Config" 2>/dev/null || true; rm -rf "$work"' EXIT
mount -t tmpfs -o size=16k,mode=755 tmpfs "$work/base/Config"
# Debian's Wine keeps the sockets in a folder of the temporary folder that the prefix's
# "wineserver" file names (the copy names the same one), upstream Wine in one per user.
if [ -f "$WINEPREFIX/wineserver" ]; then
  sockets="${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")"
else
  sockets="/tmp/.wine-$(id -u)"
fi
mkdir -p -m 700 "$sockets"
mount -t tmpfs -o mode=700 tmpfs "$sockets"

if [ -f "$WINEPREFIX/.quillory-ready" ]; then
  cp -a "$WINEPREFIX" "$work/wine"
fi
export QUILLORY_WINE_PREFIX=$work/wine WINEPREFIX=$work/wine QUILLORY_SMALL_DISK_BASE=$work/base/
start_wine_session
status=0
"$root/tools/wine-run.sh" "$@" || status=$?
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
exit $status
