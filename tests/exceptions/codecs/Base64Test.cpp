/*
 * Checks the Base64 codec against vectors from CodecVectors and against rules for malformed input.
 * Texts whose length is not a multiple of four decode to an empty string. Characters outside the
 * alphabet count as zero bits within their own group. The decoded length depends only on the
 * text's length and its last two characters.
 */
#include <gtest/gtest.h>

#include <random>

#include "CodecVectors.h"
#include "codecs/Base64.h"

TEST(Base64, EncodesAndDecodesLikePythonsBase64) {
  for (const TCodecCase& item : LoadCodecCases("base64")) {
    const std::string bytes = FromHex(item.First);
    EXPECT_EQ(item.Second, Base64EncodeString(bytes));
    EXPECT_EQ(item.Second, Base64EncodeBuffer(bytes.data(), bytes.size()));
    // The decoded result is compared as hex over the vector's byte count.
    EXPECT_EQ(item.First, ToHex(Base64DecodeString(item.Second).data(), bytes.size())) << item.Second;
  }
}

TEST(Base64, TextsWhoseLengthIsNotAMultipleOfFourDecodeToNothing) {
  // Lengths 1, 2, 3, 5, 6, 7 and 9: none is a multiple of four.
  for (const char* text : {"Y", "YQ", "YWJ", "YWJjZ", "YWJjZA", "YWJjZA=", "YWJjZGVmZ"}) {
    EXPECT_EQ("", Base64DecodeString(text)) << text;
  }
}

// Characters outside the alphabet are taken as zero bits; they never disturb other
// groups, and padding only counts at the end.
TEST(Base64, CharactersOutsideTheAlphabetStayInTheirGroup) {
  struct {
    const char* Text;
    std::string Decoded;
  } const cases[] = {
      {"YWJj!!!!", std::string("abc\0\0\0", 6)},
      {"YW\x80j", std::string("a\x60\x23", 3)},
      {"YQ==YWJj", std::string("a\x00\x00" "abc", 6)},
      {"YWJj====", std::string("abc\0", 4)},
      {"====", std::string("\0", 1)},
  };
  for (const auto& item : cases) {
    const std::string decoded = Base64DecodeString(item.Text);
    EXPECT_EQ(ToHex(item.Decoded.data(), item.Decoded.size()), ToHex(decoded.data(), decoded.size())) << item.Text;
  }
}

// Whatever bytes a text holds, its decoded length follows from its length and its last
// two characters alone.
TEST(Base64, GarbageDecodesToTheLengthItsPaddingAnnounces) {
  // A fixed seed makes every run use the same texts.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> anyByte(0, 255), coin(0, 3);
  for (size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 50; ++round) {
      // Each character starts as '=' and stays '=' with chance 1 in 4, so padding shows up in
      // every position often.
      std::string text(length, '=');
      for (char& character : text) {
        if (coin(random) != 0) character = static_cast<char>(anyByte(random));
      }
      size_t expected = 0;
      if (length % 4 == 0 && length > 0) {
        // For example, length 8 ending "x=" expects 6 − 1 = 5 bytes, and ending "==" expects 4.
        // Length 0 expects 0.
        expected = length / 4 * 3 - (text[length - 2] == '=' ? 2 : text[length - 1] == '=' ? 1 : 0);
      }
      EXPECT_EQ(expected, Base64DecodeString(text).size()) << ToHex(text.data(), text.size());
    }
  }
}
