/*
 * Checks ComputeCrc16 against vectors matching Python's binascii.crc_hqx. Also checks
 * ComputeDigest against MD5 for inputs shorter than 56 bytes and against a model of its padding
 * rule for longer ones.
 */
#include <gtest/gtest.h>

#include "CodecVectors.h"
#include "codecs/Crc16.h"
#include "codecs/Digest.h"

TEST(ComputeCrc16, MatchesPythonsCrcHqx) {
  for (const TCodecCase& item : LoadCodecCases("crc16")) {
    // The vector's second field is the CRC as hex text, parsed in base 16.
    EXPECT_EQ(std::stoul(item.Second, nullptr, 16), ComputeCrc16(FromHex(item.First))) << item.First;
  }
}

// Standard MD5 below 56 bytes; above, the model of the stale-padding rule.
TEST(ComputeDigest, MatchesMd5AndTheStalePaddingModel) {
  for (const TCodecCase& item : LoadCodecCases("digest")) {
    const std::string input = FromHex(item.First);
    const TDigest digest = ComputeDigest(input.data(), input.size());
    EXPECT_EQ(item.Second, ToHex(digest.data(), digest.size())) << input.size() << " bytes";
  }
}

TEST(ComputeDigest, StartsEveryCallFromAZeroedBuffer) {
  const std::string longInput(100, 'x');
  ComputeDigest(longInput.data(), longInput.size());
  // A 100-byte input goes first, then "abc" must give the digest of "abc" alone, so nothing left
  // in the buffer from the longer call may carry over.
  const TDigest digest = ComputeDigest("abc", 3);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", ToHex(digest.data(), digest.size()));
}
