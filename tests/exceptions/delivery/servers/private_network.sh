#!/usr/bin/env bash
# Runs a command in a private network namespace: only its own loopback exists, the
# resolver configuration names 127.0.0.1, and Wine gets a wineserver of its own inside
# (Wine opens sockets in the wineserver, which must see this network).
# Usage: unshare -n -m private_network.sh <command...>
set -euo pipefail
ip link set lo up
resolv=$(mktemp)
printf 'nameserver 127.0.0.1\nnameserver 127.0.0.2\noptions timeout:1 attempts:1\n' >"$resolv"
mount --bind "$resolv" /etc/resolv.conf
mkdir -p "/tmp/.wine-$(id -u)"
mount -t tmpfs tmpfs "/tmp/.wine-$(id -u)"
status=0
"$@" || status=$?
wineserver -k 2>/dev/null || true
rm -f "$resolv"
exit $status
