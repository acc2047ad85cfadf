#!/usr/bin/env bash
# Runs one Windows program under the project's Wine prefix and ends with its exit status;
# when the program restarts itself, with the status of its last run, once that has ended
# (tools/follow-restarts.py).
source "$(dirname "$0")/wine-env.sh"
exec python3 -B "$(dirname "$0")/follow-restarts.py" wine "$@"
