/*
 * Derives one process-wide 128-bit key from a password digest and runs a 32-round cipher over two
 * big-endian words. Whole buffers are chained block to block, and a trailing partial block is
 * xored with the encryption of the last chaining value. SetCipherKey stores the password beside
 * the key so that CipherKeyMadeFrom can compare against it. Every encrypt and decrypt uses
 * whichever key was set last.
 */
#include "codecs/BlockCipher.h"

#include <cstring>
#include <optional>
#include <string>

#include "codecs/Digest.h"
#include "rt/RemadeAfterExit.h"

namespace {

using TKey = std::array<uint32_t, 4>;

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kRounds = 32;
// This is the sum after all 32 rounds, wrapping modulo 2^32; decryption starts from it and steps
// it back one kDelta per round.
constexpr uint32_t kFinalSum = kDelta * kRounds;
// Every byte of the initial chaining value; enciphered data can be read only with the
// value it was written with.
constexpr uint8_t kInitialFeedbackByte = 0xA5;

TKey cipherKey{};
// The password the key was made from; none before the first key is set.
std::optional<std::string> keyPassword;
const TRemadeAfterExit keyPasswordRemade(keyPassword);

uint32_t LoadBigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

void StoreBigEndian(uint32_t value, uint8_t* bytes) {
  for (int index = 0; index < 4; ++index) bytes[index] = static_cast<uint8_t>(value >> (24 - 8 * index));
}

uint32_t Mix(uint32_t word, uint32_t keyA, uint32_t keyB, uint32_t sum) {
  return (word << 4) + (word ^ keyA) + ((word >> 5) ^ sum) + keyB;
}

TCipherBlock Xor(const TCipherBlock& left, const TCipherBlock& right) {
  TCipherBlock result;
  for (size_t index = 0; index < result.size(); ++index) result[index] = left[index] ^ right[index];
  return result;
}

TCipherBlock InitialFeedback() {
  TCipherBlock feedback;
  feedback.fill(kInitialFeedbackByte);
  return feedback;
}

// The bytes after the last full block: xored with the encryption of the chaining value.
void ApplyFeedbackToTail(const uint8_t* source, uint8_t* destination, size_t count, const TCipherBlock& feedback) {
  if (count == 0) return;
  const TCipherBlock stream = EncryptBlock(feedback);
  for (size_t index = 0; index < count; ++index) destination[index] = source[index] ^ stream[index];
}

}  // namespace

void SetCipherKey(std::string_view password) {
  const TDigest digest = ComputeDigest(password.data(), password.size());
  // Digest bytes 0-3 become the first key word, bytes 4-7 the second, and so on.
  for (size_t index = 0; index < cipherKey.size(); ++index) cipherKey[index] = LoadBigEndian(&digest[4 * index]);
  keyPassword = std::string(password);
}

bool CipherKeyMadeFrom(std::string_view password) { return keyPassword && *keyPassword == password; }

TCipherBlock EncryptBlock(const TCipherBlock& block) {
  const auto [k0, k1, k2, k3] = cipherKey;
  uint32_t y = LoadBigEndian(&block[0]);
  uint32_t z = LoadBigEndian(&block[4]);
  uint32_t sum = 0;
  for (int round = 0; round < kRounds; ++round) {
    sum += kDelta;
    // Each round updates y from z, then z from the new y, both with the same sum.
    y += Mix(z, k0, k1, sum);
    z += Mix(y, k2, k3, sum);
  }
  TCipherBlock result;
  StoreBigEndian(y, &result[0]);
  StoreBigEndian(z, &result[4]);
  return result;
}

TCipherBlock DecryptBlock(const TCipherBlock& block) {
  const auto [k0, k1, k2, k3] = cipherKey;
  uint32_t y = LoadBigEndian(&block[0]);
  uint32_t z = LoadBigEndian(&block[4]);
  uint32_t sum = kFinalSum;
  for (int round = 0; round < kRounds; ++round) {
    // Undoes the encryption rounds in reverse: z first, using the y it was mixed with, then y,
    // then the sum steps back, so DecryptBlock(EncryptBlock(b)) gives b.
    z -= Mix(y, k2, k3, sum);
    y -= Mix(z, k0, k1, sum);
    sum -= kDelta;
  }
  TCipherBlock result;
  StoreBigEndian(y, &result[0]);
  StoreBigEndian(z, &result[4]);
  return result;
}

void EncryptBuffer(const void* source, void* destination, size_t length) {
  const auto* from = static_cast<const uint8_t*>(source);
  auto* to = static_cast<uint8_t*>(destination);
  TCipherBlock feedback = InitialFeedback();
  // This is the length rounded down to whole 8-byte blocks. 13 bytes give one block and a 5-byte
  // tail; fewer than 8 give no block, so the tail uses the encryption of the initial chaining
  // value.
  const size_t fullBytes = length - length % 8;
  for (size_t offset = 0; offset < fullBytes; offset += 8) {
    TCipherBlock plain;
    // The plain block is copied out before the destination is written, which keeps an in-place
    // call correct.
    std::memcpy(plain.data(), from + offset, plain.size());
    feedback = EncryptBlock(Xor(plain, feedback));
    std::memcpy(to + offset, feedback.data(), feedback.size());
  }
  ApplyFeedbackToTail(from + fullBytes, to + fullBytes, length - fullBytes, feedback);
}

void DecryptBuffer(const void* source, void* destination, size_t length) {
  const auto* from = static_cast<const uint8_t*>(source);
  auto* to = static_cast<uint8_t*>(destination);
  TCipherBlock feedback = InitialFeedback();
  const size_t fullBytes = length - length % 8;
  for (size_t offset = 0; offset < fullBytes; offset += 8) {
    TCipherBlock cipher;
    // The cipher block is copied before its plain text overwrites it in place, because it becomes
    // the next chaining value.
    std::memcpy(cipher.data(), from + offset, cipher.size());
    const TCipherBlock plain = Xor(DecryptBlock(cipher), feedback);
    std::memcpy(to + offset, plain.data(), plain.size());
    feedback = cipher;
  }
  // After the loop the chaining value is the last ciphertext block, as it was when encrypting, so
  // the tail is xored with the same key stream and the xor undoes itself.
  ApplyFeedbackToTail(from + fullBytes, to + fullBytes, length - fullBytes, feedback);
}
