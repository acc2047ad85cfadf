#!/usr/bin/env bash
# Fuzzes the detailed map, JDBG and TD32 readers natively with clang's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, the three side by side for a bounded
# time each (default 180 s; first argument). Seeds: the hand-made fixtures, and the debug
# data the Windows build wrote for its line-table library when it exists. Not part of
# tools/test.sh. Findings land in build/fuzz/findings.
set -euo pipefail
seconds=${1:-180}
source "$(dirname "$0")/fuzz-env.sh"
configure_fuzz_build
cmake --build build/fuzz --target MapScannerFuzz BinDebugScannerFuzz TD32ImageFuzz DebugReaderSeeds
bin=build/fuzz/tests/exceptions/debuginfo
corpus=build/fuzz/debug-readers
mkdir -p "$corpus/map" "$corpus/jdbg" "$corpus/td32" build/fuzz/findings
"$bin/DebugReaderSeeds" "$corpus/map" "$corpus/jdbg" "$corpus/td32"
written=build/win32/tests/exceptions/debuginfo/debugdata
if [ -d "$written" ]; then
  cp "$written/LineTableLibrary.jdbg" "$corpus/jdbg/"
  cp "$written/LineTableLibrary.tds" "$written/LineTableLibraryTd32.dll" "$written/LineTableLibraryJdbg.dll" "$corpus/td32/"
  head -c 60000 "$written/LineTableLibrary.map" > "$corpus/map/written-start.map"
fi
pids=()
for fuzzer in MapScannerFuzz:map BinDebugScannerFuzz:jdbg TD32ImageFuzz:td32; do
  "$bin/${fuzzer%%:*}" "$corpus/${fuzzer##*:}" -artifact_prefix=build/fuzz/findings/ -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=1024 -max_len=131072 -print_final_stats=1 > "build/fuzz/${fuzzer%%:*}.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for fuzzer in MapScannerFuzz BinDebugScannerFuzz TD32ImageFuzz; do
  echo "$fuzzer: $(grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "build/fuzz/$fuzzer.log" | tail -1)"
  grep -E "ERROR|SUMMARY" "build/fuzz/$fuzzer.log" | head -3 || true
done
exit $status
