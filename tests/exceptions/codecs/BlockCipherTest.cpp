#include <gtest/gtest.h>

#include "CodecVectors.h"
#include "codecs/BlockCipher.h"

namespace {

using TCipherRun = void (*)(const void*, void*, size_t);

// Runs the cipher from `input` into a separate buffer and in place; both must give
// `expected` and leave the bytes behind the data untouched.
void ExpectBothWays(TCipherRun run, const std::string& input, const std::string& expected) {
  const std::string guard(8, '\x5c');
  std::string separate(input.size(), '\0');
  separate += guard;
  run(input.data(), separate.data(), input.size());
  EXPECT_EQ(ToHex(expected.data(), expected.size()) + ToHex(guard.data(), guard.size()),
            ToHex(separate.data(), separate.size()));

  std::string inPlace = input + guard;
  run(inPlace.data(), inPlace.data(), input.size());
  EXPECT_EQ(separate, inPlace);
}

}  // namespace

// Ciphertexts from a model of the rounds, the key rule and the chaining, for lengths
// with and without a partial last block.
TEST(BlockCipher, DecryptsAndEncryptsLikeTheModel) {
  for (const TCodecCase& item : LoadCodecCases("cipher")) {
    const size_t colon = item.First.find(':');
    const std::string password = FromHex(item.First.substr(0, colon));
    const std::string plain = FromHex(item.First.substr(colon + 1));
    const std::string cipher = FromHex(item.Second);
    SCOPED_TRACE(password + ", " + std::to_string(plain.size()) + " bytes");
    SetCipherKey(password);
    ExpectBothWays(DecryptBuffer, cipher, plain);
    ExpectBothWays(EncryptBuffer, plain, cipher);
  }
}

TEST(BlockCipher, BlockDecryptionUndoesBlockEncryption) {
  SetCipherKey("Secret");
  const TCipherBlock block = {0, 1, 2, 3, 0xfc, 0xfd, 0xfe, 0xff};
  const TCipherBlock encrypted = EncryptBlock(block);
  EXPECT_NE(block, encrypted);
  EXPECT_EQ(block, DecryptBlock(encrypted));
}
