# Sourced by the fuzzing scripts: sets up the machine and configures build/fuzz, the native
# clang build instrumented for libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer; leaves the shell at the top of the tree.
quillory_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

configure_fuzz_build() {
  "$quillory_root/tools/setup.sh"
  cd "$quillory_root"
  local sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQUILLORY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS=$sanitizers" "-DCMAKE_CXX_FLAGS=$sanitizers" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
}
