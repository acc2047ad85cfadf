#!/usr/bin/env bash
# Sets up the machine, then configures and builds both builds:
#   build/native  the pure-logic libraries and their tests, with the system compiler
#   build/win32   Quillory.exe and every test program, with MinGW i686
# Usage: tools/build.sh [native|win32|all] [target]   (a target builds only that one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
target=()
[ -z "${2:-}" ] || target=(--target "$2")
"$root/tools/setup.sh"
cd "$root"
if [ "$which" = all ] || [ "$which" = native ]; then
  cmake -S . -B build/native -G Ninja >/dev/null
  cmake --build build/native "${target[@]}"
fi
if [ "$which" = win32 ]; then
  # The Windows build's option blocks are written by a host tool of the native build.
  cmake -S . -B build/native -G Ninja >/dev/null
  cmake --build build/native --target vxdata-builder
fi
if [ "$which" = all ] || [ "$which" = win32 ]; then
  # The toolchain file is read only when the build tree is made; naming it again on a
  # re-configure makes CMake warn that it was not used.
  toolchain=()
  [ -f build/win32/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake)
  cmake -S . -B build/win32 -G Ninja "${toolchain[@]}" >/dev/null
  cmake --build build/win32 "${target[@]}"
fi
