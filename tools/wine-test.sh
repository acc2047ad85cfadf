#!/usr/bin/env bash
# Runs one Windows test program under Wine (the CMake emulator of the Windows build).
#
# Wine 8.0 now and then crashes in its own process teardown on a loaded machine: while the
# main thread ends the process, another thread takes a signal and faults in ntdll's Unix
# side, so the wine process dies of SIGSEGV after the program has finished. A fault of the
# program itself never ends it so (Wine turns it into a Windows exception and an exit
# code), so only that death is run once more, and said on standard error.
wine_run="$(dirname "$0")/wine-run.sh"
"$wine_run" "$@"
status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-test.sh: Wine itself crashed (SIGSEGV) running $1; running it once more" >&2
  "$wine_run" "$@"
  status=$?
fi
exit "$status"
