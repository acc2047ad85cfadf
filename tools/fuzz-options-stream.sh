#!/usr/bin/env bash
# Fuzzes the options stream reader natively with clang's libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer for a bounded time (default 120 s; first argument).
# Not part of tools/test.sh. Findings land in build/fuzz/findings.
set -euo pipefail
seconds=${1:-120}
source "$(dirname "$0")/fuzz-env.sh"
configure_fuzz_build
cmake --build build/fuzz --target OptionsStreamFuzz OptionsStreamSeeds
corpus=build/fuzz/corpus
mkdir -p "$corpus" build/fuzz/findings
build/fuzz/tests/exceptions/options/OptionsStreamSeeds "$corpus"
build/fuzz/tests/exceptions/options/OptionsStreamFuzz "$corpus" -artifact_prefix=build/fuzz/findings/ \
  -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=16384 -print_final_stats=1
