#!/usr/bin/env bash
# Fuzzes the log file reader (with its field and section operations) natively with clang's libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer for a bounded time (default 120 s; first argument).
# Not part of tools/test.sh. Findings land in build/fuzz/log-findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
"$root/tools/setup.sh"
cd "$root"
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQUILLORY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS=$sanitizers" "-DCMAKE_CXX_FLAGS=$sanitizers" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build build/fuzz --target LogReaderFuzz LogReaderSeeds
corpus=build/fuzz/log-corpus
mkdir -p "$corpus" build/fuzz/log-findings
build/fuzz/tests/exceptions/reports/LogReaderSeeds "$corpus"
build/fuzz/tests/exceptions/reports/LogReaderFuzz "$corpus" -artifact_prefix=build/fuzz/log-findings/ \
  -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=16384 -print_final_stats=1
