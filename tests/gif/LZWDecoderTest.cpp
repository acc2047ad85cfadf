#include <gtest/gtest.h>

#include "GIFTestData.h"

namespace {

using Codes = std::vector<std::pair<int, int>>;

std::vector<uint8_t> PixelsOf(const TGIFImage& image, int frame) { return image.Images()[frame].Pixels(); }

// A frame of one row, minimum code size 2 (clear 4, end 5), over a 4-colour global table.
GifBytes RowGif(const Codes& codes, int width = 4) {
  GifBytes gif;
  gif.Header(width, 1, 4).Descriptor(0, 0, width, 1).ImageData(2, codes);
  return gif;
}

struct DecodeCase {
  const char* name;
  Codes codes;
  std::vector<uint8_t> pixels;
};

TEST(LZWDecoder, DecodesCodeSequences) {
  const DecodeCase cases[] = {
      {"literals", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}}, {1, 2, 3, 0}},
      {"code not yet in the table is old string + its first pixel", {{4, 3}, {2, 3}, {6, 3}, {2, 3}, {5, 3}}, {2, 2, 2, 2}},
      {"repeated clear codes", {{4, 3}, {4, 3}, {4, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 4}, {5, 4}}, {3, 3, 3, 3}},
      {"early end keeps the fill", {{4, 3}, {1, 3}, {5, 3}}, {1, 0, 0, 0}},
      {"end right after the clear", {{4, 3}, {5, 3}}, {0, 0, 0, 0}},
      // Damaged data: 7 lies past the next free code 6; after the clear the table is sound.
      {"code past the next free one repeats the previous string", {{4, 3}, {1, 3}, {7, 3}, {4, 3}, {2, 3}, {5, 3}},
       {1, 1, 1, 2}},
      {"string longer than the frame is cut", {{4, 3}, {3, 3}, {6, 3}, {7, 3}, {5, 4}}, {3, 3, 3, 3}},
      {"early end after a string copied in a wider frame keeps the fill",
       {{4, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 4}, {6, 4}, {5, 4}},
       {1, 2, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Damaged data: after 10, past the next free code 8, codes name the entries made
      // before it (6 = 1 2) and after it (9 = 10's string, which has none, and 8 = 6 + 1).
      // After a clear the same again: what 10 was made of before is forgotten.
      {"entries before and after a code past the next free one",
       {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {10, 4}, {9, 4}, {8, 4},
        {4, 4}, {1, 3}, {2, 3}, {6, 3}, {10, 4}, {9, 4}, {5, 4}},
       {1, 2, 1, 2, 1, 2, 1, 0, 0, 1, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 0, 0, 1}},
  };
  for (const DecodeCase& c : cases) {
    LoadResult result = LoadGif(RowGif(c.codes, int(c.pixels.size())).Trailer().bytes);
    EXPECT_EQ("", result.error) << c.name;
    EXPECT_TRUE(result.warnings.empty()) << c.name;
    EXPECT_EQ(c.pixels, PixelsOf(*result.image, 0)) << c.name;
  }
}

TEST(LZWDecoder, RejectsCorruptTables) {
  struct Case {
    const char* name;
    int minimumCodeSize;
    Codes codes;
  } cases[] = {
      {"minimum code size above 11", 12, {{4096, 13}, {1, 13}}},
      {"first code after a clear is a free code", 2, {{4, 3}, {7, 3}, {1, 3}, {5, 3}}},
      // Entries 11 -> 12 -> 11 form a loop through two codes.
      {"loop through two entries", 3, {{8, 4}, {1, 4}, {12, 4}, {11, 4}, {0, 4}, {11, 4}, {9, 4}}},
  };
  for (const Case& c : cases) {
    GifBytes gif;
    gif.Header(64, 64, 16).Descriptor(0, 0, 64, 64).ImageData(c.minimumCodeSize, c.codes).Trailer();
    const LoadResult result = LoadGif(gif.bytes);
    EXPECT_NE("", result.error) << c.name;
    EXPECT_EQ(0, result.position) << c.name;
  }
  GifBytes loop;
  loop.Header(64, 64, 16).Descriptor(0, 0, 64, 64).ImageData(3, cases[2].codes).Trailer();
  EXPECT_EQ("Circular decoder table entry", LoadGif(loop.bytes).error);
}

TEST(LZWDecoder, EarlyEndCodeLeavesTheFollowingFramesIntact) {
  GifBytes gif;
  gif.Header(4, 1, 4).Descriptor(0, 0, 4, 1).ImageData(2, {{4, 3}, {1, 3}, {5, 3}});
  // Sub-blocks after the end code, then a second frame.
  gif.bytes.pop_back();
  gif.Raw({2, 0xFF, 0xFF, 0});
  gif.Descriptor(0, 0, 4, 1).ImageData(2, {{4, 3}, {3, 3}, {2, 3}, {1, 3}, {0, 4}, {5, 4}}).Trailer();
  const LoadResult result = LoadGif(gif.bytes);
  ASSERT_EQ("", result.error);
  EXPECT_TRUE(result.warnings.empty());
  ASSERT_EQ(2, result.image->Images().Count());
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0}), PixelsOf(*result.image, 0));
  EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 0}), PixelsOf(*result.image, 1));
  EXPECT_EQ(int64_t(gif.bytes.size()), result.position);
}

TEST(LZWDecoder, ShortSubBlockDecodesOnlyTheBytesRead) {
  GifBytes gif;
  // Transparent index 3 is the fill; the sub-block claims 10 bytes but holds 2.
  gif.Header(8, 1, 4).Transparency(3).Descriptor(0, 0, 8, 1).Raw({2, 10});
  gif.Raw({0x4C, 0x00});  // codes clear, 1, 1, 0 at 3 bits, then 0 at 4 bits
  const LoadResult result = LoadGif(gif.bytes);
  EXPECT_EQ("", result.error);
  EXPECT_EQ(std::vector<std::string>{"Premature end of data"}, result.warnings);
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 0, 3, 3, 3, 3}), PixelsOf(*result.image, 0));
}

TEST(LZWDecoder, ZeroLengthBlockBeforeTheEndWarnsOfUnderRun) {
  GifBytes gif;
  // The padding bits of the last byte still decode as two zero codes.
  gif.Header(8, 1, 4).Transparency(3).Descriptor(0, 0, 8, 1).ImageData(2, {{4, 3}, {2, 3}, {2, 3}}).Trailer();
  const LoadResult result = LoadGif(gif.bytes);
  EXPECT_EQ("", result.error);
  EXPECT_EQ(std::vector<std::string>{"Decoder bit buffer under-run"}, result.warnings);
  EXPECT_EQ((std::vector<uint8_t>{2, 2, 0, 0, 3, 3, 3, 3}), PixelsOf(*result.image, 0));
  EXPECT_EQ(1, result.image->Images().Count());
}

TEST(LZWDecoder, HugeFramesInATinyFileFailWithoutAllocating) {
  for (int size : {65535, 40000, 8193}) {
    GifBytes gif;
    gif.Header(size, size, 4).Descriptor(0, 0, size, size).ImageData(2, {{4, 3}, {1, 3}, {5, 3}}).Trailer();
    EXPECT_EQ("Image dimensions exceed the image data", LoadGif(gif.bytes).error) << size;
  }
  // Many large frames that end early: each alone is acceptable, together they are not;
  // the frames read until then stay.
  GifBytes many;
  many.Header(4000, 1000, 4);
  for (int i = 0; i < 20; ++i) many.Descriptor(0, 0, 4000, 1000).ImageData(2, {{4, 3}, {1, 3}, {5, 3}});
  const LoadResult result = LoadGif(many.Trailer().bytes);
  EXPECT_EQ("", result.error);
  EXPECT_EQ(std::vector<std::string>{"Image dimensions exceed the image data"}, result.warnings);
  EXPECT_EQ(16, result.image->Images().Count());
}

TEST(LZWDecoder, InterlacedRowsOfShortFrames) {
  for (int height = 1; height <= 9; ++height) {
    GifBytes gif;
    Codes codes{{4, 3}};
    // Row r of the stream order carries value r % 4; literals only, so code sizes grow.
    std::vector<int> order;
    for (int start : {0, 4, 2, 1})
      for (int y = start; y < height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2) order.push_back(y);
    int maxCode = 6, bits = 3;
    for (size_t r = 0; r < order.size(); ++r) {
      codes.push_back({int(r % 4), bits});
      if (r > 0 && maxCode < 4096 && ++maxCode == (1 << bits)) ++bits;
    }
    codes.push_back({5, bits});
    gif.Header(1, height, 4).Descriptor(0, 0, 1, height, 0x40).ImageData(2, codes).Trailer();
    const LoadResult result = LoadGif(gif.bytes);
    ASSERT_EQ("", result.error) << height;
    std::vector<uint8_t> expected(height);
    for (size_t r = 0; r < order.size(); ++r) expected[order[r]] = uint8_t(r % 4);
    EXPECT_EQ(expected, PixelsOf(*result.image, 0)) << "height " << height;
  }
  // Data that ends inside a row fills that row as far as it goes: rows 0 and 2 of 3.
  GifBytes cut;
  cut.Header(3, 3, 4).Transparency(3).Descriptor(0, 0, 3, 3, 0x40);
  cut.ImageData(2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {2, 4}, {5, 4}}).Trailer();
  const LoadResult result = LoadGif(cut.bytes);
  ASSERT_EQ("", result.error);
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 3, 3, 3, 2, 3, 3}), PixelsOf(*result.image, 0));
}

}  // namespace
