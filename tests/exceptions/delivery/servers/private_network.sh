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

root=$(cd "$(dirname "$0")/../../../.." && pwd)
source "$root/tools/wine-env.sh"
source "$root/tools/private-namespaces.sh"
enter_private_namespaces "the network tests need a private network namespace" --net --mount -- "$0" "$@"
copy=$1
shift

ip link set lo up
# The mounts below are seen only inside this mount namespace.
private=$(mktemp -d)
trap 'rm -rf "$private" "$copy"' EXIT
printf 'nameserver 127.0.0.1\nnameserver 127.0.0.2\noptions timeout:1 attempts:1\n' >"$private/resolv.conf"
mount --bind "$private/resolv.conf" /etc/resolv.conf
hide_shared_wineserver

unset DISPLAY
use_copy_of_wine_prefix "$copy"
wine_prefix_ready
status=0
"$@" || status=$?
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
exit $status
