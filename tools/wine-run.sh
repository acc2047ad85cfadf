#!/usr/bin/env bash
# Runs one Windows program under the project's Wine prefix and ends with its exit status;
# when the program restarts itself, with the status of its last run, once that has ended
# (tools/follow-restarts.py). When no wineserver served the prefix, the one this run's
# wine starts ends with it and leaves its folder in the temporary folder: that goes too.
source "$(dirname "$0")/wine-env.sh"
server_was_running=0
wine_server_running && server_was_running=1
status=0
python3 -B "$(dirname "$0")/follow-restarts.py" wine "$@" || status=$?
[ $server_was_running -eq 1 ] || remove_ended_wine_servers
exit $status
