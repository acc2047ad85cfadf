/*
 * Checks how extensions are read into frames and written back out. WithExtensions places raw
 * extension bytes ahead of a one-pixel frame, LoadGif parses the result, and SavedExtensions
 * writes the frame's extension list again so it can be compared with the input byte for byte. The
 * cases cover how application blocks are classified, malformed blocks kept as read with a warning,
 * graphic control blocks of odd sizes, comment sub-blocks, transparency, data cut off mid-block,
 * and unknown or trailing extensions.
 */
#include <gtest/gtest.h>

#include "GIFTestData.h"
#include "gif/GIFExtension.h"
#include "gif/GIFUtils.h"

namespace {

// A 1 x 1 picture whose frame is preceded by the given extension bytes.
GifBytes WithExtensions(const std::vector<int>& extensions) {
  GifBytes gif;
  // The frame's data is the clear code 4, index 1 and end code 5, each 3 bits wide, under minimum
  // code size 2. This keeps every picture valid, so any warning comes from the extension bytes
  // alone.
  gif.Header(1, 1, 2).Raw(extensions).Descriptor(0, 0, 1, 1).ImageData(2, {{4, 3}, {1, 3}, {5, 3}}).Trailer();
  return gif;
}

// The bytes of a frame's extensions as the picture saves them.
std::vector<uint8_t> SavedExtensions(TGIFSubImage& frame) {
  TMemoryStream out;
  frame.Extensions().SaveToStream(out);
  return out.Bytes();
}

std::vector<int> AppExtension(int blockSize, const std::string& identifier, const std::vector<int>& data) {
  // The block size byte is written as given and does not have to match the identifier's length, so
  // the cases can build 3-, 10- and 12-byte blocks. The data must carry its own sub-blocks and the
  // zero terminator.
  std::vector<int> bytes{'!', 0xFF, blockSize};
  bytes.insert(bytes.end(), identifier.begin(), identifier.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// Each case gives the kind the loader picks and the bytes it saves. ANIMEXTS1.0 is also read as a
// loop, but its buffer-size sub-block is not saved back. A 10-byte block is saved as an 11-byte
// block whose last identifier byte is 2, followed by the same sub-blocks.
TEST(GIFExtension, ApplicationExtensionsByIdentifier) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    TGIFExtensionKind kind;
    std::vector<int> saved;
  } cases[] = {
      {"loop", AppExtension(11, "NETSCAPE2.0", {3, 1, 5, 0, 0}), TGIFExtensionKind::NSLoop,
       AppExtension(11, "NETSCAPE2.0", {3, 1, 5, 0, 0})},
      {"loop with a buffer size", AppExtension(11, "NETSCAPE2.0", {3, 1, 0, 0, 5, 2, 1, 2, 3, 4, 0}),
       TGIFExtensionKind::NSLoop, AppExtension(11, "NETSCAPE2.0", {3, 1, 0, 0, 5, 2, 1, 2, 3, 4, 0})},
      {"other identifier of the loop", AppExtension(11, "ANIMEXTS1.0", {3, 1, 2, 0, 5, 2, 0, 0, 0, 0, 0}),
       TGIFExtensionKind::NSLoop, AppExtension(11, "ANIMEXTS1.0", {3, 1, 2, 0, 0})},
      {"unknown identifier", AppExtension(11, "SOMEAPP1.00", {2, 7, 8, 0}), TGIFExtensionKind::UnknownApp,
       AppExtension(11, "SOMEAPP1.00", {2, 7, 8, 0})},
      {"block size 10", AppExtension(10, "SHORTAPP10", {2, 7, 8, 0}), TGIFExtensionKind::UnknownApp,
       AppExtension(11, "SHORTAPP10\x02", {2, 7, 8, 0})},
  };
  for (const Case& c : cases) {
    const LoadResult result = LoadGif(WithExtensions(c.bytes).bytes);
    ASSERT_EQ("", result.error) << c.name;
    TGIFSubImage& frame = result.image->Images()[0];
    ASSERT_EQ(1, frame.Extensions().Count()) << c.name;
    EXPECT_EQ(c.kind, frame.Extensions()[0].Kind()) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(c.saved.begin(), c.saved.end()), SavedExtensions(frame)) << c.name;
  }
  const LoadResult loop = LoadGif(WithExtensions(cases[0].bytes).bytes);
  // The loop sub-block 3, 1, 5, 0 holds the count as the little-endian pair 5, 0, which gives 5.
  EXPECT_EQ(5, static_cast<TGIFAppExtNSLoop&>(loop.image->Images()[0].Extensions()[0]).Loops);
}

// Loading does not fail on these blocks. Each gives exactly one warning, and its bytes come back
// unchanged when saved.
TEST(GIFExtension, MalformedExtensionsAreKeptAsReadWithAWarning) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    std::string warning;
  } cases[] = {
      {"loop sub-block of one byte", AppExtension(11, "NETSCAPE2.0", {1, 1, 0}), "Invalid GIF data"},
      {"loop sub-block too short", AppExtension(11, "NETSCAPE2.0", {2, 1, 0, 0}), "Invalid GIF data"},
      {"buffer sub-block too short", AppExtension(11, "NETSCAPE2.0", {4, 2, 0, 0, 0, 0}), "Invalid GIF data"},
      {"application block size 3", AppExtension(3, "abc", {2, 7, 8, 0}), "Unsupported Application Extension block size"},
      {"application block size 12", AppExtension(12, "SOMEAPP1.00x", {0}), "Unsupported Application Extension block size"},
      {"plain text block of 3 bytes", {'!', 0x01, 3, 1, 2, 3, 2, 'h', 'i', 0}, "Invalid GIF data"},
  };
  for (const Case& c : cases) {
    const LoadResult result = LoadGif(WithExtensions(c.bytes).bytes);
    ASSERT_EQ("", result.error) << c.name;
    EXPECT_EQ(std::vector<std::string>{c.warning}, result.warnings) << c.name;
    ASSERT_EQ(1, result.image->Images().Count()) << c.name;
    TGIFSubImage& frame = result.image->Images()[0];
    EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), SavedExtensions(frame)) << c.name;
  }
}

// Packed byte 0x09 gives disposal (0x09 >> 2) & 7 = 2 with the transparency bit set. A 2-byte
// block has no index byte, so the index reads as 0. In the 6-byte block, delay bytes 7, 1 give 7 +
// 256 = 263, and packed byte 0x08 has no transparency bit, giving -1. Extra sub-blocks after a
// 4-byte block are skipped without a warning.
TEST(GIFExtension, GraphicControlBlocksOfOtherSizesGiveWhatTheyHold) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    int disposal, delay, transparent;
    std::vector<std::string> warnings;
  } cases[] = {
      {"2 bytes", {'!', 0xF9, 2, 0x09, 7, 0}, 2, 7, 0, {"Invalid GIF data"}},
      {"6 bytes", {'!', 0xF9, 6, 0x08, 7, 1, 1, 9, 9, 0}, 2, 263, -1, {"Invalid GIF data"}},
      {"4 bytes and more sub-blocks", {'!', 0xF9, 4, 0x0D, 7, 0, 1, 2, 5, 5, 0}, 3, 7, 1, {}},
  };
  for (const Case& c : cases) {
    const LoadResult result = LoadGif(WithExtensions(c.bytes).bytes);
    ASSERT_EQ("", result.error) << c.name;
    EXPECT_EQ(c.warnings, result.warnings) << c.name;
    ASSERT_EQ(1, result.image->Images().Count()) << c.name;
    TGIFSubImage& frame = result.image->Images()[0];
    ASSERT_NE(nullptr, frame.GraphicControlExtension()) << c.name;
    EXPECT_EQ(c.disposal, int(frame.GraphicControlExtension()->Disposal())) << c.name;
    EXPECT_EQ(c.delay, frame.GraphicControlExtension()->Delay()) << c.name;
    EXPECT_EQ(c.transparent, frame.TransparentIndex()) << c.name;
  }
}

TEST(GIFExtension, CommentLinesAreCutIntoSubBlocks) {
  const std::string line(600, 'c');
  TMemoryStream out;
  // The 600-character line is cut into 255 + 255 + 90. The empty line writes no sub-block, since a
  // zero size would end the data early. "end" takes 3 bytes, and a single 0 closes the data.
  WriteSubBlockStrings(out, {line, "", "end"});
  std::vector<uint8_t> sizes;
  const std::vector<uint8_t> bytes = out.Bytes();
  for (size_t p = 0; p < bytes.size(); p += bytes[p] + 1) sizes.push_back(bytes[p]);
  EXPECT_EQ((std::vector<uint8_t>{255, 255, 90, 3, 0}), sizes);
  out.SetPosition(0);
  std::vector<std::string> lines{"stale"};
  // Reading replaces the list's old contents, and each sub-block comes back as its own line, so
  // the long line returns as three.
  ReadSubBlockStrings(out, lines);
  EXPECT_EQ((std::vector<std::string>{std::string(255, 'c'), std::string(255, 'c'), std::string(90, 'c'), "end"}), lines);
}

TEST(GIFExtension, GraphicControlTransparency) {
  // Packed byte 0x09 means background disposal plus a transparent index, here 1. The delay bytes
  // 10, 0 give 10.
  const LoadResult result = LoadGif(WithExtensions({'!', 0xF9, 4, 0x09, 10, 0, 1, 0}).bytes);
  ASSERT_EQ("", result.error);
  TGIFSubImage& frame = result.image->Images()[0];
  TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
  ASSERT_NE(nullptr, control);
  EXPECT_TRUE(frame.Transparent());
  EXPECT_EQ(1, frame.TransparentIndex());
  EXPECT_EQ(TGIFDisposal::dmBackground, control->Disposal());
  EXPECT_EQ(10, control->Delay());
  std::vector<std::string> warnings;
  result.image->OnWarning = [&](const void*, int, const std::string& m) { warnings.push_back(m); };
  // Index 2 is past the end of a 2-colour table. The image's OnWarning receives the warning, and
  // the index reads 0 afterwards.
  control->SetTransparentColorIndex(2);  // the table holds 2 colours
  EXPECT_EQ(std::vector<std::string>{"Invalid color index"}, warnings);
  EXPECT_EQ(0, control->TransparentColorIndex());
  // Transparency comes from the graphic control block only, so deleting it also clears the frame's
  // transparency.
  frame.Extensions().Delete(0);
  EXPECT_FALSE(frame.Transparent());
  EXPECT_EQ(nullptr, frame.GraphicControlExtension());
}

TEST(GIFExtension, ExtensionsCutOffByTheEndOfData) {
  GifBytes gif;
  gif.Header(1, 1, 2).Descriptor(0, 0, 1, 1).ImageData(2, {{4, 3}, {1, 3}, {5, 3}});
  // The comment is complete, but the graphic control block claims 4 bytes and only 1, 0 follow
  // before the data ends. Both are kept as trailing extensions, and the picture loads with a
  // warning rather than an error.
  gif.Raw({'!', 0xFE, 2, 'h', 'i', 0, '!', 0xF9, 4, 1, 0});
  const LoadResult result = LoadGif(gif.bytes);
  EXPECT_EQ("", result.error);
  EXPECT_EQ(std::vector<std::string>{"Premature end of data"}, result.warnings);
  EXPECT_EQ(1, result.image->Images().Count());
  EXPECT_EQ(2, result.image->Images().TrailingExtensions().Count());
}

TEST(GIFExtension, UnknownLabelsAndTrailingExtensionsAreKeptForSaving) {
  // Label 0x42 is not recognised, so the block is kept with kind Unknown and saved exactly as
  // read.
  const std::vector<int> unknown{'!', 0x42, 3, 'a', 'b', 'c', 1, 'd', 0};
  const std::vector<int> comment{'!', 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0};
  GifBytes gif;
  gif.Header(1, 1, 2).Raw(unknown).Descriptor(0, 0, 1, 1).ImageData(2, {{4, 3}, {1, 3}, {5, 3}});
  // The zero bytes before and after the graphic control block are skipped without a warning. The
  // block still attaches to the second frame, whose single pixel is index 0.
  gif.Raw({0}).Raw({'!', 0xF9, 4, 0, 7, 0, 0, 0}).Raw({0, 0}).Descriptor(0, 0, 1, 1).ImageData(2, {{4, 3}, {0, 3}, {5, 3}});
  gif.Raw(comment).Trailer();
  const LoadResult result = LoadGif(gif.bytes);
  ASSERT_EQ("", result.error);
  EXPECT_EQ(std::vector<std::string>{}, result.warnings);
  TGIFImage& image = *result.image;
  ASSERT_EQ(2, image.Images().Count());
  ASSERT_EQ(1, image.Images()[0].Extensions().Count());
  EXPECT_EQ(TGIFExtensionKind::Unknown, image.Images()[0].Extensions()[0].Kind());
  EXPECT_EQ(std::vector<uint8_t>(unknown.begin(), unknown.end()), SavedExtensions(image.Images()[0]));
  ASSERT_NE(nullptr, image.Images()[1].GraphicControlExtension()) << "extensions wait for the image across zero bytes";
  EXPECT_EQ(7, image.Images()[1].GraphicControlExtension()->Delay());
  const std::vector<uint8_t> saved = SaveGif(image);
  std::vector<uint8_t> end(comment.begin(), comment.end());
  end.push_back(';');
  ASSERT_GT(saved.size(), end.size());
  // The comment after the last frame is saved after every frame, directly before the ';' trailer.
  EXPECT_TRUE(std::equal(end.begin(), end.end(), saved.end() - static_cast<long>(end.size())));
  const LoadResult again = LoadGif(saved);
  EXPECT_EQ(2, again.image->Images().Count());
  EXPECT_EQ(1, again.image->Images().TrailingExtensions().Count());
}

}  // namespace
