#!/usr/bin/env bash
# Runs one Windows program under the project's Wine prefix (the CMake emulator).
source "$(dirname "$0")/wine-env.sh"
exec wine "$@"
