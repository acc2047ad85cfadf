#!/usr/bin/env bash
# Fuzzes the option block reader and the reader of the component's own line tables
# natively with clang's libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for
# a bounded time (default 180 s; first argument). Seeds: the option blocks the Windows
# build wrote, whole and as their inflated tables. Not part of tools/test.sh. Findings land
# in build/fuzz/findings.
set -euo pipefail
seconds=${1:-180}
source "$(dirname "$0")/fuzz-env.sh"
configure_fuzz_build
cmake --build build/fuzz --target OwnTablesFuzz
corpus=build/fuzz/own-tables
mkdir -p "$corpus" build/fuzz/findings
python3 - "$corpus" build/win32/calculator/Quillory.vxdata build/win32/tests/exceptions/debuginfo/*.vxdata <<'PY'
# Each block as it is (first byte 0), and its tables after inflating (first byte 1), cut
# to the fuzzer's input length.
import os, struct, sys, zlib
corpus = sys.argv[1]
for path in sys.argv[2:]:
    if not os.path.exists(path):
        continue
    block = open(path, "rb").read()
    name = os.path.basename(path)
    open(os.path.join(corpus, name + ".block"), "wb").write(b"\0" + block[:131071])
    at = 4 + 2 + 8 + 2
    (directory,) = struct.unpack_from("<I", block, at)
    at += 4 + directory
    (packed,) = struct.unpack_from("<I", block, at)
    at += 4 + packed + 4
    tables = zlib.decompress(block[at:])[4:]
    open(os.path.join(corpus, name + ".tables"), "wb").write(b"\1" + tables[:131071])
PY
build/fuzz/tests/exceptions/debuginfo/OwnTablesFuzz "$corpus" -artifact_prefix=build/fuzz/findings/ \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=131072 -print_final_stats=1 \
  > build/fuzz/OwnTablesFuzz.log 2>&1 || status=$?
echo "OwnTablesFuzz: $(grep -E 'stat::number_of_executed_units' build/fuzz/OwnTablesFuzz.log | tail -1)"
grep -E "ERROR|SUMMARY" build/fuzz/OwnTablesFuzz.log | head -3 || true
exit "${status:-0}"
