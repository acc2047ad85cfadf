#!/usr/bin/env bash
# Runs a command in a private network namespace: only its own loopback exists, the
# resolver configuration names 127.0.0.1 (then 127.0.0.2), and Wine gets a wineserver of
# its own inside: Wine opens sockets in the wineserver, so the one the other tests share
# must stay out of sight. A private /tmp hides it (its socket lives there); the programs
# run without a display.
# Usage: unshare -n -m private_network.sh <command...>
set -euo pipefail
ip link set lo up
mount -t tmpfs tmpfs /tmp
printf 'nameserver 127.0.0.1\nnameserver 127.0.0.2\noptions timeout:1 attempts:1\n' >/tmp/resolv.conf
mount --bind /tmp/resolv.conf /etc/resolv.conf
unset DISPLAY
status=0
"$@" || status=$?
wineserver -k 2>/dev/null || true
exit $status
