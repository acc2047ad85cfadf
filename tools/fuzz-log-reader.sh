#!/usr/bin/env bash
# Fuzzes the log file reader, its field operations and the XML export natively with
# clang's libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for a bounded
# time (default 120 s; first argument).
# Not part of tools/test.sh. Findings land in build/fuzz/log-findings.
set -euo pipefail
seconds=${1:-120}
source "$(dirname "$0")/fuzz-env.sh"
configure_fuzz_build
cmake --build build/fuzz --target LogReaderFuzz LogReaderSeeds
corpus=build/fuzz/log-corpus
mkdir -p "$corpus" build/fuzz/log-findings
build/fuzz/tests/exceptions/reports/LogReaderSeeds "$corpus"
build/fuzz/tests/exceptions/reports/LogReaderFuzz "$corpus" -artifact_prefix=build/fuzz/log-findings/ \
  -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=16384 -print_final_stats=1
