// Bounded random driver for TDisAsm, built with AddressSanitizer (target DisAsmFuzz,
// not part of the test run): random byte strings, each in a heap block of exactly its
// size, are decoded at every offset. Any read past a block, a crash or a length outside
// 1..min(bytes left, 15) ends the run with a message.
//   DisAsmFuzz [seconds=60] [seed=1]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "disasm/DisAsm.h"

namespace {

// Callbacks that put template characters into the text, so that the expansion is
// exercised with hostile text too.
void Target(void*, uintptr_t, uintptr_t, std::string& text) { text += "#Ev @c2 ^\xff %s\x08 %c"; }
void Constant(void*, uintptr_t, uint32_t, std::string& text) { text += "  ; '%c%s'"; }
void Memory(void*, const TDisAsmMemoryOperand&, int, std::string& text) { text = "^" + text; }
void Immediate(void*, uintptr_t, int, int, std::string& text) { text += std::string(300, '@'); }

// Bytes weighted toward prefixes, escapes and ModR/M forms that reach the rarer paths.
uint8_t RandomByte(std::mt19937& random) {
  static const uint8_t kInteresting[] = {0x0F, 0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x26, 0x64, 0xD8, 0xDF,
                                         0xFF, 0xF7, 0x8F, 0xC7, 0x04, 0x05, 0x44, 0x84, 0xC0, 0x9B};
  const uint32_t value = random();
  if ((value & 3) == 0) return kInteresting[(value >> 2) % sizeof kInteresting];
  return static_cast<uint8_t>(value >> 8);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  std::mt19937 random(seed);
  TDisAsm plain;
  TDisAsm hooked;
  hooked.OnJumpTarget = hooked.OnCallTarget = Target;
  hooked.OnAddressConstant = Constant;
  hooked.OnMemoryOperand = Memory;
  hooked.OnImmediate = Immediate;

  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  unsigned long long blocks = 0;
  unsigned long long instructions = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    for (int round = 0; round < 1000; ++round, ++blocks) {
      const size_t size = random() % 40;
      std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
      for (size_t i = 0; i < size; ++i) block[i] = RandomByte(random);
      for (TDisAsm* disasm : {&plain, &hooked}) {
        for (size_t offset = 0; offset < size; ++offset, ++instructions) {
          int length = 0;
          std::string text;
          disasm->Disassemble(block.get() + offset, size - offset, length, text);
          const size_t limit = size - offset < 15 ? size - offset : 15;
          if (length < 1 || static_cast<size_t>(length) > limit || text.empty()) {
            std::fprintf(stderr, "bad result at offset %zu of a %zu-byte block: length %d, \"%s\"\n", offset,
                         size, length, text.c_str());
            return 1;
          }
        }
      }
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu blocks, %llu instructions decoded in %.1f s (seed %u): no fault\n", blocks, instructions,
              elapsed, seed);
  return 0;
}
