/*
 * Computes the header's 128-bit digest. Input is gathered into one 64-byte buffer, and each full
 * buffer goes through Transform. The tail then gets the marker byte and the bit length before the
 * last transforms. Transform loads sixteen little-endian words, runs the 64 steps on copies of the
 * four state words, and adds the results back into the state.
 */
#include "codecs/Digest.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

using TState = std::array<uint32_t, 4>;
using TBlock = std::array<uint8_t, 64>;

constexpr TState kInitialState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// floor(|sin(i + 1)| * 2^32) for i = 0..63.
constexpr std::array<uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left-rotation amounts, four per round.
constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

uint32_t LoadLittleEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void StoreLittleEndian(uint64_t value, uint8_t* bytes, int count) {
  for (int index = 0; index < count; ++index) bytes[index] = static_cast<uint8_t>(value >> (8 * index));
}

// One of the 64 steps; its round fixes the mixing function and the order of the words.
template <int StepIndex>
void Step(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* words) {
  constexpr int kRound = StepIndex / 16;
  uint32_t mix;
  int word;
  if constexpr (kRound == 0) {
    mix = (b & c) | (~b & d);
    word = StepIndex;
  } else if constexpr (kRound == 1) {
    mix = (d & b) | (~d & c);
    // Round 1 reads words in a stride of 5: step 16 reads word (80+1)%16 = 1 and step 17 reads
    // word 6.
    word = (5 * StepIndex + 1) % 16;
  } else if constexpr (kRound == 2) {
    mix = b ^ c ^ d;
    word = (3 * StepIndex + 5) % 16;
  } else {
    mix = c ^ (b | ~d);
    word = (7 * StepIndex) % 16;
  }
  // The rotation comes from the round's row of kShifts; step 17 is round 1, position 1, so it
  // rotates by kShifts[5] = 9.
  const uint32_t rotated = std::rotl(a + mix + kSines[StepIndex] + words[word], kShifts[4 * kRound + StepIndex % 4]);
  // The four words move one place: the next step's a is this step's d, and only b takes the new
  // value.
  a = d;
  d = c;
  c = b;
  b += rotated;
}

// The fold expression unrolls Step<0> through Step<63> strictly in order, with each step's round,
// word and shift fixed at compile time.
template <int... StepIndexes>
void RunSteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* words,
              std::integer_sequence<int, StepIndexes...>) {
  (Step<StepIndexes>(a, b, c, d, words), ...);
}

void Transform(TState& state, const TBlock& block) {
  uint32_t words[16];
  for (int index = 0; index < 16; ++index) words[index] = LoadLittleEndian(&block[4 * index]);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  RunSteps(a, b, c, d, words, std::make_integer_sequence<int, 64>());
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

TDigest ComputeDigest(const void* bytes, size_t length) {
  const auto* input = static_cast<const uint8_t*>(bytes);
  TState state = kInitialState;
  TBlock buffer{};
  size_t fill = 0;
  for (size_t done = 0; done < length;) {
    const size_t take = std::min(buffer.size() - fill, length - done);
    std::memcpy(&buffer[fill], input + done, take);
    fill += take;
    done += take;
    if (fill == buffer.size()) {
      Transform(state, buffer);
      fill = 0;
    }
  }
  // fill is always below 64 here, because a full buffer has just been transformed and fill reset
  // to 0. For 3 bytes of input the marker lands at index 3.
  buffer[fill] = 0x80;
  // With fill above 55 the marker sits among the bytes 56-63 that the length needs, so this block
  // is transformed first and the length goes into the same buffer for one more. fill 55 still
  // fits: the marker goes at 55 and the length follows it.
  if (fill > 55) Transform(state, buffer);
  // The length is stored in bits, little-endian; 3 bytes of input give 24.
  StoreLittleEndian(uint64_t{length} * 8, &buffer[56], 8);
  Transform(state, buffer);

  TDigest digest;
  for (int index = 0; index < 4; ++index) StoreLittleEndian(state[index], &digest[4 * index], 4);
  return digest;
}
