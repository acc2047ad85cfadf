#!/usr/bin/env bash
# Runs a command in a private network namespace: only its own loopback exists, the
# resolver configuration names 127.0.0.1 (then 127.0.0.2), and the Windows programs run in
# a copy of the project's Wine prefix, under a wineserver of their own started inside:
# Wine opens sockets in the wineserver, so the one the other tests share (outside the
# namespace, on the project's prefix) must never serve them. The programs run without a
# display. Root gets a network and a mount namespace; an ordinary user gets a user
# namespace as well, in which it is root.
# Usage: private_network.sh <folder for the prefix copy> <command...>
set -euo pipefail

if [ "${QUILLORY_PRIVATE_NETWORK:-}" != entered ]; then
  namespaces=(--net --mount)
  [ "$(id -u)" -eq 0 ] || namespaces=(--map-root-user "${namespaces[@]}")
  if ! refusal=$(unshare "${namespaces[@]}" true 2>&1); then
    echo "private_network.sh: the network tests need a private network namespace, and this machine" >&2
    echo "refused one (unshare ${namespaces[*]}: ${refusal#unshare: })." >&2
    if [ "$(id -u)" -ne 0 ]; then
      echo "As an ordinary user that takes unprivileged user namespaces: the kernel must allow them" >&2
      echo "(sysctl user.max_user_namespaces above 0, and kernel.unprivileged_userns_clone=1 where the" >&2
      echo "kernel has that setting). Or run the tests as root." >&2
    fi
    exit 1
  fi
  QUILLORY_PRIVATE_NETWORK=entered exec unshare "${namespaces[@]}" "$0" "$@"
fi

root=$(cd "$(dirname "$0")/../../../.." && pwd)
source "$root/tools/wine-env.sh"
copy=$1
shift

ip link set lo up
# The mounts below are seen only inside this mount namespace.
private=$(mktemp -d)
trap 'rm -rf "$private" "$copy"' EXIT
printf 'nameserver 127.0.0.1\nnameserver 127.0.0.2\noptions timeout:1 attempts:1\n' >"$private/resolv.conf"
mount --bind "$private/resolv.conf" /etc/resolv.conf
# An empty folder over the shared wineserver's sockets: no program started here can reach
# it, whatever prefix it names. Debian's Wine keeps them in a folder of the temporary folder
# that the prefix's "wineserver" file names (the copy names the same one), upstream Wine
# in one folder per user.
if [ -f "$WINEPREFIX/wineserver" ]; then
  sockets="${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")"
else
  sockets="/tmp/.wine-$(id -u)"
fi
mkdir -p -m 700 "$sockets"
mount -t tmpfs -o mode=700 tmpfs "$sockets"

unset DISPLAY
rm -rf "$copy"
if [ -f "$WINEPREFIX/.quillory-ready" ]; then
  cp -a "$WINEPREFIX" "$copy"
fi
export QUILLORY_WINE_PREFIX=$copy WINEPREFIX=$copy
wine_prefix_ready
status=0
"$@" || status=$?
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
exit $status
