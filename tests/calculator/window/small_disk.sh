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

root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/tools/wine-env.sh"
source "$root/tools/private-namespaces.sh"
enter_private_namespaces "the full-disk test needs a private mount namespace" --mount -- "$0" "$@"
work=$1
shift

rm -rf "$work"
mkdir -p "$work/base/Config"
trap 'umount "$work/base/Config" 2>/dev/null || true; rm -rf "$work"' EXIT
mount -t tmpfs -o size=16k,mode=755 tmpfs "$work/base/Config"
hide_shared_wineserver

use_copy_of_wine_prefix "$work/wine"
export QUILLORY_SMALL_DISK_BASE=$work/base/
start_wine_session
status=0
"$root/tools/wine-run.sh" "$@" || status=$?
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
exit $status
