/*
 * Tests reading and writing the GIF stream: signature checks, recovery from stray or broken-off
 * blocks and the warnings these raise, the stream position after a failed load, and how global and
 * local table sizes are written. It also covers colour table limits and sorting, picture and frame
 * bounds, progress events, format registration and frames made from bitmaps. Inputs come from
 * GifBytes, most of them extended from TinyGif, and results are read through LoadResult's error,
 * warnings, image and position.
 */
#include <gtest/gtest.h>

#include "GIFTestData.h"
#include "gif/GIFException.h"
#include "graphics/GraphicFormats.h"

namespace {

// A 2 x 1 picture with one frame, pixels 1 and 0.
GifBytes TinyGif() {
  // Has no trailer, so callers append one or more blocks first. The codes are clear, 1, 0, end, at
  // 3 bits each.
  GifBytes gif;
  gif.Header(2, 1, 2).Descriptor(0, 0, 2, 1).ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}});
  return gif;
}

TEST(GIFStream, SignatureChecks) {
  struct Case {
    const char* name;
    std::vector<uint8_t> prefix;
    std::string signature;
    std::string error;
  } cases[] = {
      {"plain", {}, "GIF89a", ""},
      {"four bytes before", {1, 2, 3, 4}, "GIF89a", ""},
      {"lower case and odd version", {}, "gif12z", ""},
      {"two bytes before", {1, 2}, "GIF89a", "Invalid GIF signature"},
      {"not a GIF", {}, "PNG89a", "Invalid GIF signature"},
  };
  // Four leading bytes, lower case and other version letters are all accepted; two leading bytes
  // or another name are not.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.prefix;
    std::vector<uint8_t> tiny = TinyGif().Trailer().bytes;
    // The signature overwrites the first 6 bytes, and the prefix goes before it.
    std::copy(c.signature.begin(), c.signature.end(), tiny.begin());
    bytes.insert(bytes.end(), tiny.begin(), tiny.end());
    const LoadResult result = LoadGif(bytes);
    EXPECT_EQ(c.error, result.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(1, result.image->Images().Count()) << c.name;
    }
  }
}

TEST(GIFStream, BlocksBetweenFramesAndTrailer) {
  struct Case {
    const char* name;
    GifBytes gif;
    std::vector<std::string> warnings;
    int frames;
    std::string error;
  } cases[] = {
      {"zero bytes between blocks", TinyGif().Raw({0, 0}), {}, 2, ""},
      {"missing trailer", TinyGif(), {}, 1, ""},
      {"unknown block", TinyGif().Raw({'x'}), {"Unknown GIF block type"}, 1, ""},
      {"junk after trailing extensions", TinyGif().Raw({'!', 0xFE, 0, '#'}), {"Unknown GIF block type"}, 1, ""},
      {"junk between images", TinyGif().Raw({'x', 0, 'y', 'z'}), {"Unknown GIF block type"}, 2, ""},
      {"junk after a graphic control extension", TinyGif().Raw({'!', 0xF9, 4, 0, 7, 0, 0, 0, 'x'}),
       {"Unknown GIF block type"}, 2, ""},
      {"trailer after junk", TinyGif().Raw({'x', ';'}), {"Unknown GIF block type"}, 1, ""},
      // A block that breaks off ends the load and costs only itself; among stray bytes it
      // is one of them.
      {"introducer at the end of data", TinyGif().Raw({'!'}), {"Premature end of data"}, 1, ""},
      {"descriptor at the end of data", TinyGif().Raw({',', 0, 0, 0}), {"Premature end of data"}, 1, ""},
      {"junk in place of the trailer, an introducer in it",
       TinyGif().Raw({0xe9, 0xd9, '!', 0x80, 0x7a, 0x97, 0x7c, 0x0f, 0xf7, 0x32}), {"Unknown GIF block type"}, 1, ""},
      {"junk with an introducer between images", TinyGif().Raw({0xe9, 0xd9, '!', 0x80, 0x7a, 0x97}),
       {"Unknown GIF block type"}, 1, ""},
      {"junk with an image separator after the last image",
       TinyGif().Raw({0xe9, ',', 0x80, 0x7a, 0x97, 0x7c, 0x0f, 0xf7, 0x32, 0x11, 0x22, 0x33}), {"Unknown GIF block type"}, 1,
       ""},
      {"junk with an image that breaks off after a warning of its own",
       TinyGif().Raw({0xe9, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 5, 0x97, 0x7c}), {"Unknown GIF block type"}, 1, ""},
      {"image with a warning of its own after junk", TinyGif().Raw({'x'}),
       {"Unknown GIF block type", "Image exceeds Logical Screen size"}, 2, ""},
  };
  // Cases 0, 4, 5 and 10 get a second image and a trailer after their odd bytes. Case 10, whose
  // junk contains an introducer, still expects only 1 frame.
  for (int i : {0, 4, 5, 10}) cases[i].gif.Descriptor(0, 0, 2, 1).ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}}).Trailer();
  // Case 13 gets a 0 x 0 image after the junk, and that image raises its own warning as it takes
  // the picture size.
  cases[13].gif.Descriptor(0, 0, 0, 0).ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}}).Trailer();
  for (const Case& c : cases) {
    const LoadResult result = LoadGif(c.gif.bytes);
    EXPECT_EQ(c.error, result.error) << c.name;
    EXPECT_EQ(c.warnings, result.warnings) << c.name;
    EXPECT_EQ(c.frames, result.image->Images().Count()) << c.name;
  }
  // The junk after the graphic control extension in case 5 does not detach the extension: image 1
  // still carries delay 7.
  const LoadResult afterControl = LoadGif(cases[5].gif.bytes);
  ASSERT_NE(nullptr, afterControl.image->Images()[1].GraphicControlExtension()) << "the extension still leads its image";
  EXPECT_EQ(7, afterControl.image->Images()[1].GraphicControlExtension()->Delay());
  // A comment holding "hi", a stray byte, then an introducer whose block claims 9 bytes when only
  // 1 is present.
  const std::vector<uint8_t> brokenOff = TinyGif().Raw({'!', 0xFE, 2, 'h', 'i', 0, 'x', '!', 0x80, 9, 1}).bytes;
  const LoadResult cut = LoadGif(brokenOff);
  EXPECT_EQ(1, cut.image->Images().TrailingExtensions().Count()) << "the comment read before the break stays";
  EXPECT_EQ(int64_t(brokenOff.size()), cut.position) << "the rest of the data is read";
}

TEST(GIFStream, FailedLoadRestoresTheStreamPosition) {
  GifBytes gif;
  gif.Header(2, 1, 4).Raw({',', 0, 0, 0});  // the first descriptor cut short
  TGIFImage image;
  TMemoryStream stream(gif.bytes);
  stream.SetPosition(0);
  try {
    image.LoadFromStream(stream);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ("Premature end of data", e.Message());
  }
  // The stream goes back to where the load began.
  EXPECT_EQ(0, stream.Position());
  EXPECT_EQ(2, image.Width()) << "the header read before the failure stays";
}

// Worked cases: 3 colours need 4 entries and size field 1, 5 need 8 and field 2, and 129 need 256
// and field 7. Even 1 colour takes the smallest table, which has 2 entries.
TEST(GIFStream, GlobalTableIsPaddedToAPowerOfTwo) {
  struct Case {
    int colors;
    int sizeField;
  } cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {129, 7}};
  for (const Case& c : cases) {
    TGIFImage image;
    for (int i = 0; i < c.colors; ++i) image.GlobalColorMap().AppendColor(RGBColor(uint8_t(i + 1), 2, 3));
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetBounds(0, 0, 1, 1);
    image.AddFrame(std::move(frame));
    const std::vector<uint8_t> bytes = SaveGif(image);
    // Mask 0x87 keeps the table flag and the size field and drops the resolution and sort bits.
    EXPECT_EQ(0x80 | c.sizeField, bytes[10] & 0x87) << c.colors;
    const int entries = 2 << c.sizeField;
    // No extension precedes the frame, so the image separator directly follows the padded table,
    // at 13 + 3 * entries.
    EXPECT_EQ(',', bytes[13 + entries * 3]) << c.colors;
    // Real entries have red i + 1, which is never 0, so padding entries read red 0.
    for (int i = c.colors; i < entries; ++i) EXPECT_EQ(0, bytes[13 + i * 3]) << c.colors;
  }
}

TEST(GIFStream, LocalTablesWidenTheResolutionNotTheGlobalSize) {
  TGIFImage image;
  for (int i = 0; i < 4; ++i) image.GlobalColorMap().AppendColor(RGBColor(uint8_t(i), 0, 0));
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetBounds(0, 0, 2, 2);
  for (int i = 0; i < 256; ++i) frame->ColorMap().AppendColor(RGBColor(0, uint8_t(i), 0));
  image.AddFrame(std::move(frame));
  const std::vector<uint8_t> bytes = SaveGif(image);
  // The 256-entry local table raises the resolution field (bits 4 to 6) to 7, while the size field
  // stays 1 for the 4 global colours.
  EXPECT_EQ(0x80 | 7 << 4 | 1, bytes[10]);
}

TEST(GIFColorMap, TableLimitsAndLookups) {
  TGIFImage image;
  TGIFGlobalColorMap& table = image.GlobalColorMap();
  // Reds repeat at i % 128, so red 1 sits at both index 1 and index 129.
  for (int i = 0; i < 256; ++i) table.AppendColor(RGBColor(uint8_t(i % 128), 0, 0));
  // A 257th colour throws.
  EXPECT_THROW(table.AppendColor(0), GIFException);
  EXPECT_EQ(129, table.IndexOfColor(RGBColor(1, 0, 0)));
  table.SetSorted(true);
  EXPECT_EQ(1, table.IndexOfColor(RGBColor(1, 0, 0)));
  // An existing colour returns its index instead of being added to the full table.
  EXPECT_EQ(1, table.AddUniqueColor(RGBColor(1, 0, 0)));
  EXPECT_THROW(table.DeleteColor(256), GIFException);
  std::vector<std::string> warnings;
  image.OnWarning = [&](const void*, int, const std::string& m) { warnings.push_back(m); };
  // Index 300 is out of range: it reads as colour 0 and raises "Invalid color index" through
  // OnWarning instead of throwing.
  EXPECT_EQ(table.ColorAt(0), table.ColorAt(300));
  EXPECT_EQ(std::vector<std::string>{"Invalid color index"}, warnings);
  table.Clear();
  // On an empty table the out-of-range read throws instead.
  EXPECT_THROW(table.ColorAt(3), GIFException);
}

TEST(GIFColorMap, SortByUseRemapsPixelsAndDropsUnusedColors) {
  struct Case {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> sortedPixels;
    int count;
  } cases[] = {
      {{0, 0, 0, 1, 1, 2}, {0, 0, 0, 1, 1, 2}, 4},  // already in order: unused colour 3 stays
      {{2, 2, 2, 0, 0, 2}, {0, 0, 0, 1, 1, 0}, 2},
  };
  // The table's reds are 0, 10, 20 and 30. In the second case index 2 is used 4 times and index 0
  // twice, so they become 0 and 1, and the unused 1 and 3 are dropped, leaving 2 entries. The loop
  // below checks that each pixel still shows its old colour.
  for (const Case& c : cases) {
    TGIFImage image;
    for (int i = 0; i < 4; ++i) image.GlobalColorMap().AppendColor(RGBColor(uint8_t(10 * i), 0, 0));
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetBounds(0, 0, 6, 1);
    std::copy(c.pixels.begin(), c.pixels.end(), frame->Data());
    image.AddFrame(std::move(frame));
    EXPECT_TRUE(image.GlobalColorMap().Optimize());
    EXPECT_EQ(c.sortedPixels, image.Images()[0].Pixels());
    EXPECT_EQ(c.count, image.GlobalColorMap().Count());
    for (size_t i = 0; i < c.pixels.size(); ++i)
      EXPECT_EQ(RGBColor(uint8_t(10 * c.pixels[i]), 0, 0), image.GlobalColorMap().ColorAt(c.sortedPixels[i]));
  }
}

TEST(GIFImage, SizeAndFrameBounds) {
  TGIFImage image;
  std::vector<std::string> warnings;
  image.OnWarning = [&](const void*, int, const std::string& m) { warnings.push_back(m); };
  auto frame = std::make_unique<TGIFSubImage>(&image);
  // The frame knows its picture before it is added, so bounds of 2 + 10 already widen the picture
  // to 12, with no warning.
  frame->SetBounds(2, 1, 10, 5);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(12, image.Width());
  TGIFSubImage& added = image.Images()[image.AddFrame(std::move(frame))];
  // Once the frame is added, moving it to left 4 raises both warnings and widens the picture to
  // 14.
  added.SetBounds(4, 1, 10, 5);
  EXPECT_EQ((std::vector<std::string>{"Image width too small for contained frames", "Image exceeds Logical Screen size"}),
            warnings);
  EXPECT_EQ(14, image.Width());
  // Shrinking below the frames throws and leaves the size unchanged. Height 5 is too small because
  // the frame's top 1 plus its height 5 needs 6.
  EXPECT_THROW(image.SetWidth(13), GIFException);
  EXPECT_EQ(14, image.Width());
  EXPECT_THROW(image.SetHeight(5), GIFException);
  // Column 10 lies outside the 10-wide frame.
  EXPECT_THROW(added.Pixel(10, 0), GIFException);
  TGIFImage empty;
  TMemoryStream out;
  // A picture with no frames can't be saved.
  EXPECT_THROW(empty.SaveToStream(out), GIFException);
}

TEST(GIFImage, ZeroSizedFrameTakesThePictureSize) {
  GifBytes gif;
  // A 0 x 0 descriptor inside a 3 x 2 picture.
  gif.Header(3, 2, 2).Descriptor(0, 0, 0, 0).ImageData(2, {{4, 3}, {1, 3}, {5, 3}}).Trailer();
  const LoadResult result = LoadGif(gif.bytes);
  EXPECT_EQ(std::vector<std::string>{"Image exceeds Logical Screen size"}, result.warnings);
  EXPECT_EQ(3, result.image->Images()[0].Width());
  EXPECT_EQ(2, result.image->Images()[0].Height());
}

TEST(GIFImage, ProgressReportsStartRunningAndEnd) {
  TGIFImage image;
  std::vector<std::pair<int, int>> stages;
  image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& m) {
    EXPECT_EQ("Loading...", m);
    stages.push_back({int(stage), percent});
  };
  TMemoryStream stream(TinyGif().Trailer().bytes);
  image.LoadFromStream(stream);
  // Starts at 0 %, has one running report and ends at 100 %.
  ASSERT_EQ(3u, stages.size());
  EXPECT_EQ(std::make_pair(0, 0), stages[0]);
  EXPECT_EQ(1, stages[1].first);
  EXPECT_EQ(std::make_pair(2, 100), stages[2]);
  stages.clear();
  TMemoryStream broken(std::vector<uint8_t>{'G', 'I', 'F'});
  EXPECT_THROW(image.LoadFromStream(broken), GIFException);
  // A load that fails on a 3-byte stream still ends with the end stage, at 0 %.
  EXPECT_EQ(std::make_pair(2, 0), stages.back());
}

}  // namespace

namespace {

TEST(GIFImage, RegisteredFormatCreatesPicturesThatLoad) {
  // The format is looked up by the extension gif, and UnregisterGIFImageFormat at the end removes
  // it again.
  RegisterGIFImageFormat();
  const TFileFormat* format = TGraphicFormats::FindFileFormat("gif");
  ASSERT_NE(nullptr, format);
  EXPECT_EQ("GIF Image", format->Description);
  std::unique_ptr<TGraphic> picture = format->Create();
  TMemoryStream stream(TinyGif().Trailer().bytes);
  picture->LoadFromStream(stream);
  EXPECT_EQ(2, picture->Width());
  EXPECT_FALSE(picture->Empty());
  UnregisterGIFImageFormat();
}

}  // namespace

namespace {

TEST(GIFImage, FramesFromBitmapsOfEveryDepth) {
  TBitmap source(9, 3, TPixelFormat::pf24bit);
  const TColor colors[] = {RGBColor(0, 0, 0), RGBColor(255, 255, 255), RGBColor(255, 0, 0), RGBColor(0, 0, 255)};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) {
      // (x * y) % 2 picks only black and white, so every depth, even 1 bit, can hold the colours
      // exactly.
      const TColor c = colors[(x * y) % 2];
      uint8_t* p = source.ScanLine(y) + x * 3;
      // 24-bit scan lines store blue, green, red.
      p[0] = BlueOf(c), p[1] = GreenOf(c), p[2] = RedOf(c);
    }
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                              TPixelFormat::pf32bit}) {
    TBitmap bitmap;
    bitmap.Assign(source);
    bitmap.SetPixelFormat(format);
    TGIFImage image;
    image.ColorReduction = 0;  // keep true colours exactly
    std::vector<std::string> texts;
    image.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect&, const std::string& m) { texts.push_back(m); };
    TGIFSubImage& frame = image.Images()[image.AddFrame(bitmap)];
    ASSERT_EQ(9, frame.Width());
    EXPECT_EQ(9, image.Width());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(source.PixelColor(x, y), frame.ColorMap().ColorAt(frame.Pixel(x, y))) << int(format);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("Converting...", texts.front());
  }
  TBitmap many(257, 1, TPixelFormat::pf24bit);
  // Blue takes x and green takes x >> 8, giving 257 distinct colours; x = 256 is blue 0, green 1.
  for (int x = 0; x < 257; ++x) many.ScanLine(0)[x * 3] = uint8_t(x), many.ScanLine(0)[x * 3 + 1] = uint8_t(x >> 8);
  TGIFImage image;
  image.ColorReduction = 0;
  // With ColorReduction 0, 257 colours can't fit in a table and AddFrame throws, while 256 fit
  // exactly.
  EXPECT_THROW(image.AddFrame(many), GIFException);
  many.SetWidth(256);
  EXPECT_EQ(256, image.Images()[image.AddFrame(many)].ColorMap().Count());
  image.ColorReduction = 6;  // the colour cube
  many.SetWidth(257);
  TGIFSubImage& cube = image.Images()[image.AddFrame(many)];
  // Pixel 255 is blue 255 and green 0, so it maps to pure blue (0, 0, 255) in the cube.
  EXPECT_EQ(RGBColor(0, 0, 255), cube.ColorMap().ColorAt(cube.Pixel(255, 0)));
}

}  // namespace
