#!/usr/bin/env bash
# Sets up, builds and runs every test: natively, then the Windows programs under Wine
# on a private X server, with one wineserver kept alive for the whole run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh" all || exit 1
source "$root/tools/wine-env.sh"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

start_private_display
start_wine_session
trap 'stop_wine_session; stop_private_display' EXIT
start_wine_desktop || exit 1

# CMAKE_BUILD_PARALLEL_LEVEL caps the tests too: as many native tests as it allows, and at
# most four Windows programs (several of them start programs of their own).
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
status=0
ctest --test-dir "$root/build/native" --output-on-failure -j "$jobs" 2>&1 | tee "$root/build/native-tests.log" || status=1
ctest --test-dir "$root/build/win32" --output-on-failure -j "$((jobs < 4 ? jobs : 4))" 2>&1 | tee "$root/build/win32-tests.log" || status=1

python3 - "$root/build/native-tests.log" "$root/build/win32-tests.log" <<'PY'
import re, sys
passed = failed = 0
for log in sys.argv[1:]:
    m = re.search(r"tests passed, (\d+) tests failed out of (\d+)", open(log).read())
    if m:
        failed += int(m.group(1)); passed += int(m.group(2)) - int(m.group(1))
print(f"{passed} passed, {failed} failed")
PY
exit $status
