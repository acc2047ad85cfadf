# Sourced by the fuzzing scripts: sets the machine up and configures the native clang
# build in build/fuzz with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
quillory_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$quillory_root/tools/setup.sh"
cd "$quillory_root"
fuzz_sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQUILLORY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS=$fuzz_sanitizers" "-DCMAKE_CXX_FLAGS=$fuzz_sanitizers" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
