#include <gtest/gtest.h>

#include "GIFTestData.h"
#include "gif/GIFEncoder.h"
#include "gif/GIFException.h"
#include "gif/GIFUtils.h"
#include "gif/GIFWriter.h"

namespace {

std::vector<uint8_t> Encode(TGIFEncoder&& encoder, int bits, int colors, const std::vector<uint8_t>& pixels, int width,
                            int height, bool interlaced = false) {
  TMemoryStream out;
  encoder.Encode(out, bits, colors, pixels.data(), interlaced, height, width);
  return out.Bytes();
}

TEST(GIFEncoder, OnePixelIsClearPixelEnd) {
  // Minimum code size 2 even for two colours; codes 4, 1, 5 at 3 bits.
  const std::vector<uint8_t> expected{2, 2, 0x4C, 0x01, 0};
  EXPECT_EQ(expected, Encode(TLZWEncoder(), 1, 2, {1}, 1, 1));
  EXPECT_EQ(expected, Encode(TRLEEncoder(), 1, 2, {1}, 1, 1));
}

TEST(GIFEncoder, PixelOutsideTheColorTableIsRefused) {
  for (bool rle : {false, true}) {
    try {
      if (rle)
        Encode(TRLEEncoder(), 2, 3, {0, 1, 3, 0}, 4, 1);
      else
        Encode(TLZWEncoder(), 2, 3, {0, 1, 3, 0}, 4, 1);
      ADD_FAILURE() << "no error";
    } catch (const GIFException& e) {
      EXPECT_EQ("Color not in color table", e.Message());
    }
  }
}

TEST(GIFEncoder, TableForgetsEveryStringOnClear) {
  // Strings stored over two generations, the second after a clear, with prefixes that are
  // roots or codes added before: only the second's are found, and after another clear none.
  TLZWTable table;
  auto storeGeneration = [&](uint32_t seed, int count) {
    int added = 0;
    for (int code = 258; code < 258 + count; ++code) {
      seed = seed * 1103515245 + 12345;
      const int prefix = int(seed >> 20) % (code - 2), pixel = int(seed >> 8) & 255;
      const int known = prefix < 256 ? prefix : prefix + 2;  // not the clear and end codes
      if (table.Find(known, pixel) == 0) table.Add(known, pixel, code), ++added;
    }
    return added;
  };
  auto foundCount = [&](int codeCount) {
    int count = 0;
    for (int prefix = 0; prefix < 258 + codeCount; ++prefix)
      for (int pixel = 0; pixel < 256; ++pixel)
        if (prefix < 256 || prefix >= 258) count += table.Find(prefix, pixel) != 0;
    return count;
  };
  const int first = storeGeneration(1, 3837);
  EXPECT_EQ(first, foundCount(3837));
  table.Clear();
  const int second = storeGeneration(2, 100);
  EXPECT_EQ(second, foundCount(100));
  table.Clear();
  EXPECT_EQ(0, foundCount(0));
}

TEST(GIFEncoder, LZWOutputStaysTheSameByteForByte) {
  // FNV-1a digests of today's LZW output: a faster table must choose the same codes. The
  // frames fill the table many times over: near-random indexes of 256 and 16 colours,
  // smooth ramps, and runs of one colour as on a screen, from a few pixels to thousands
  // (crossing rows, which interlacing walks apart); interlaced or not.
  enum TPattern { kNoise, kRamp, kRuns };
  struct Case {
    int bits, width, height;
    bool interlaced;
    TPattern pattern;
    uint64_t digest;
  } cases[] = {
      {8, 300, 200, false, kNoise, 0x989912561ab984ebull},
      {4, 300, 200, true, kNoise, 0xf8f8a834d40093e5ull},
      {8, 300, 200, false, kRamp, 0x2773624dbf78bc9cull},
      {2, 97, 61, true, kRamp, 0xc80735e183d6b8c4ull},
      {8, 640, 480, false, kRuns, 0x4454553939f922f8ull},
      {8, 640, 480, true, kRuns, 0x4a3ba634de74d4a4ull},
      {2, 1001, 333, false, kRuns, 0xe051cfede6ea6fe2ull},
      {4, 333, 201, true, kRuns, 0x7c236d31270bb212ull},
  };
  static constexpr const char* kPatternNames[] = {"noise", "ramp", "runs"};
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(size_t(c.width) * c.height);
    uint32_t seed = 99;
    int value = 0, runLeft = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        seed = seed * 1103515245 + 12345;
        if (c.pattern == kNoise) {
          value = int(seed >> 20);
        } else if (c.pattern == kRamp) {
          value = (x + y) / 3 + int(seed >> 30);
        } else if (runLeft-- == 0) {
          // Mostly short runs, some of a few rows.
          runLeft = (seed >> 28) == 0 ? int(seed >> 8) % 20000 : int(seed >> 8) % 60;
          value = int(seed >> 20);
        }
        pixels[size_t(y) * c.width + x] = uint8_t(value % (1 << c.bits));
      }
    uint64_t digest = 14695981039346656037ull;
    for (uint8_t byte : Encode(TLZWEncoder(), c.bits, 1 << c.bits, pixels, c.width, c.height, c.interlaced))
      digest = (digest ^ byte) * 1099511628211ull;
    EXPECT_EQ(c.digest, digest) << std::hex << "0x" << digest << std::dec << " for " << c.bits << " bits, " << c.width << " x "
                                << c.height << (c.interlaced ? ", interlaced, " : ", ") << kPatternNames[c.pattern];
  }
}

TEST(GIFUtils, LargestByteSeesEveryByte) {
  // The largest value placed at the edges of the blocks searched together, and in the tail.
  struct Case {
    size_t size, at;
    uint8_t value;
  } cases[] = {{1, 0, 7}, {4095, 4094, 3}, {4096, 4095, 200}, {4097, 4096, 9}, {12288, 8191, 254},
               {12289, 0, 255}, {9000, 8999, 255}};
  EXPECT_EQ(0, LargestByte({}));
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.size, 1);
    bytes[c.at] = c.value;
    EXPECT_EQ(c.value, LargestByte(bytes)) << c.size << " bytes, " << int(c.value) << " at " << c.at;
  }
}

TEST(GIFWriter, FullSubBlocksAreFollowedDirectlyByTheTerminator) {
  for (int count : {255, 256, 510}) {
    TMemoryStream out;
    std::vector<int64_t> progress;  // the target's size at each report
    {
      TGIFWriter writer(out);
      writer.OnProgress = [&](TGIFStream&) { progress.push_back(out.Size()); };
      for (int i = 0; i < count; ++i) writer.WriteByte(uint8_t(i));
    }
    std::vector<uint8_t> sizes;
    std::vector<int64_t> ends;
    const std::vector<uint8_t> bytes = out.Bytes();
    for (size_t p = 0; p < bytes.size(); p += bytes[p] + 1) {
      sizes.push_back(bytes[p]);
      ends.push_back(int64_t(p) + bytes[p] + 1);
    }
    std::vector<uint8_t> expected(count / 255, 255);
    if (count % 255) expected.push_back(uint8_t(count % 255));
    EXPECT_EQ(expected, sizes) << count;
    EXPECT_EQ(ends, progress) << count;
  }
  TMemoryStream target;
  TGIFWriter writer(target);
  char byte;
  EXPECT_THROW(writer.Read(&byte, 1), Exception);
  EXPECT_THROW(writer.Seek(0, SeekOrigin::Beginning), Exception);
}

// Accepts the first `limit` bytes, then refuses every write.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override {
    return Size() + count > limit_ ? 0 : TMemoryStream::Write(buffer, count);
  }

 private:
  int64_t limit_;
};

TEST(GIFEncoder, DataLeftWhenAnErrorEndsTheFrameThatCannotBeWrittenIsAWarning) {
  // The pixel outside the table stops the encoder with codes still buffered; the target
  // refuses them. That failure goes to the warnings: the error that stopped the frame is
  // what the caller gets.
  std::vector<std::string> warnings;
  // Enough pixels before the bad one for whole bytes of codes to leave the encoder's bit
  // buffer (it holds up to 31 bits).
  uint8_t pixels[40];
  for (int i = 0; i < 40; ++i) pixels[i] = uint8_t(i < 39 ? i * 7 % 4 : 7);
  TShortStream target(1);  // the minimum code size byte gets through
  try {
    TLZWEncoder encoder;
    encoder.OnWarning = [&](const void*, int, const std::string& message) { warnings.push_back(message); };
    encoder.Encode(target, 2, 4, pixels, false, 1, 40);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ("Color not in color table", e.Message());
  }
  EXPECT_EQ(std::vector<std::string>{"Stream write error"}, warnings);
}

TEST(GIFEncoder, FramesRoundTripThroughThePicture) {
  // Both compressions, interlaced or not, through save and load of a whole picture.
  std::vector<uint8_t> pixels(23 * 7);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7 / 5) % 5);
  for (TGIFCompression compression : {TGIFCompression::gcLZW, TGIFCompression::gcRLE})
    for (bool interlaced : {false, true}) {
      TGIFImage image;
      image.Compression = compression;
      for (int i = 0; i < 5; ++i) image.GlobalColorMap().AppendColor(RGBColor(uint8_t(i * 40), 0, 0));
      auto frame = std::make_unique<TGIFSubImage>(&image);
      frame->SetBounds(0, 0, 23, 7);
      frame->SetInterlaced(interlaced);
      std::copy(pixels.begin(), pixels.end(), frame->Data());
      image.AddFrame(std::move(frame));
      const LoadResult result = LoadGif(SaveGif(image));
      ASSERT_EQ("", result.error);
      EXPECT_EQ(pixels, result.image->Images()[0].Pixels());
      EXPECT_EQ(interlaced, result.image->Images()[0].Interlaced());
    }
}

}  // namespace
