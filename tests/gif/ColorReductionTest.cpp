/*
 * Tests the reduction of true-colour bitmaps to 8-bit indexed ones. It covers the fixed lookups
 * (gray, black and white, a 6x6x6 cube), the nearest-colour lookup with its cache per 15-bit key,
 * the dither kernels and their alternating row order, the octree quantizer, the choice and checks
 * in ReduceBitmapColors, and the DIB writer. Pictures are built in memory from repeated pixel
 * lists, and results are read back as rows of indexes. A digest test pins every palette entry and
 * index for several method and mode pairs on five made-up pictures, so faster code must give
 * byte-identical output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>

#include "gif/ColorLookup.h"
#include "gif/ColorQuantizer.h"
#include "gif/ColorReduction.h"
#include "gif/DIB.h"
#include "gif/Ditherer.h"
#include "gif/GIFException.h"
#include "gif/GIFUtils.h"

namespace {

// Channels in red, green, blue order; the bitmap rows store them as blue, green, red.
struct Rgb {
  uint8_t r, g, b;
};

// Pixels are taken row by row and repeat through the list by the modulo, so a one-colour list
// fills the whole bitmap, and three colours on 6x2 give each colour four times.
TBitmap TrueColorBitmap(int width, int height, const std::vector<Rgb>& pixels) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb& c = pixels[size_t(y * width + x) % pixels.size()];
      // A 24-bit row holds three bytes per pixel.
      uint8_t* p = bitmap.ScanLine(y) + x * 3;
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  return bitmap;
}

// Reads one byte per pixel from each row, so it suits 8-bit results only; row padding past Width
// is skipped.
std::vector<uint8_t> Indexes(const TBitmap& bitmap) {
  std::vector<uint8_t> indexes;
  for (int y = 0; y < bitmap.Height(); ++y)
    indexes.insert(indexes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
  return indexes;
}

TEST(ColorLookup, FixedLookups) {
  struct Case {
    const char* name;
    TColorLookup* lookup;
    Rgb in;
    int index;
    Rgb out;
  };
  TGrayScaleLookup gray;
  TMonochromeLookup mono;
  TNetscapeColorLookup cube;
  // Cube indexes are 36 * red level + 6 * green level + blue level, with levels 0..5 in steps of
  // 51: 47 is still level 0, 48 is level 1 (51), so (48, 0, 255) is 36 + 5, and pure red is 36 * 5
  // = 180.
  const Case cases[] = {
      {"gray of white", &gray, {255, 255, 255}, 255, {255, 255, 255}},
      {"gray of red", &gray, {255, 0, 0}, 76, {76, 76, 76}},  // (77 * 255) >> 8
      {"mono just black (32512)", &mono, {9, 210, 11}, 0, {0, 0, 0}},
      {"mono just white (32513)", &mono, {6, 210, 19}, 1, {255, 255, 255}},
      {"cube 47 is level 0", &cube, {47, 47, 47}, 0, {0, 0, 0}},
      {"cube 48 is level 1", &cube, {48, 0, 255}, 36 + 5, {51, 0, 255}},
      {"cube red", &cube, {255, 0, 0}, 180, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    Rgb out{};
    // Lookup returns the index and writes the chosen palette colour through the out parameters.
    EXPECT_EQ(c.index, c.lookup->Lookup(c.in.r, c.in.g, c.in.b, out.r, out.g, out.b)) << c.name;
    EXPECT_EQ(c.out.r, out.r) << c.name;
    EXPECT_EQ(c.out.g, out.g) << c.name;
    EXPECT_EQ(c.out.b, out.b) << c.name;
  }
  // Colors is the palette size: 2 for black and white, 6^3 = 216 for the cube.
  EXPECT_EQ(2, mono.Colors());
  EXPECT_EQ(216, cube.Colors());
}

TEST(ColorLookup, FastLookupTakesTheFirstNearestAndCachesPerKey) {
  // Entry 2 repeats entry 0, so the lower index must win between identical entries.
  TFastColorLookup lookup({{10, 10, 10, 0}, {200, 0, 0, 0}, {10, 10, 10, 0}, {0, 0, 205, 0}});
  Rgb out{};
  EXPECT_EQ(0, lookup.Lookup(10, 10, 10, out.r, out.g, out.b));
  EXPECT_EQ(1, lookup.Lookup(150, 0, 100, out.r, out.g, out.b));  // equal distance to 1 and 3: the first wins
  EXPECT_EQ(200, out.r);
  // 100 and 103 share a cache key, so they share the first answer.
  EXPECT_EQ(0, lookup.Lookup(100, 0, 100, out.r, out.g, out.b));
  EXPECT_EQ(0, lookup.Lookup(103, 0, 103, out.r, out.g, out.b));
}

TEST(ColorLookup, FastLookupAnswersTheFirstNearestEntryOfWholePalettes) {
  // Against every entry tried in turn: one colour of each key (the first asked decides the
  // key), on palettes whose shapes stress the search for candidates.
  std::mt19937 random(7);
  // Channels are drawn below spread, so a spread of 40 crowds all entries near black.
  const auto randomPalette = [&](int count, int spread) {
    TLogPalette palette;
    for (int i = 0; i < count; ++i)
      palette.push_back({uint8_t(random() % spread), uint8_t(random() % spread), uint8_t(random() % spread), 0});
    return palette;
  };
  TLogPalette twice;
  // Every colour is pushed twice, so each nearest entry has a copy at the next index, and the
  // lower one must be answered.
  for (const TPaletteEntry& e : randomPalette(128, 256)) twice.push_back(e), twice.push_back(e);
  const std::pair<const char*, TLogPalette> palettes[] = {{"256 anywhere", randomPalette(256, 256)},
                                                          {"17 anywhere", randomPalette(17, 256)},
                                                          {"one", randomPalette(1, 256)},
                                                          {"crowded in a corner", randomPalette(256, 40)},
                                                          {"each twice", twice}};
  for (const auto& [name, palette] : palettes) {
    TFastColorLookup lookup(palette);
    std::vector<bool> ofPalette(32768);
    // Marks the keys holding a palette entry: red's top five bits lowest, then green's, then
    // blue's, 0 to 32767.
    for (const TPaletteEntry& e : palette) ofPalette[e.Red >> 3 | (e.Green >> 3) << 5 | (e.Blue >> 3) << 10] = true;
    int wrong = 0;
    for (int key = 0; key < 32768; ++key) {
      if (ofPalette[key]) continue;  // answered by that entry from the start
      // One random colour inside each remaining key's 8x8x8 cell; the cache answers a key from the
      // first colour asked, so only one colour per key can be checked.
      const uint8_t r = uint8_t((key & 31) << 3 | random() % 8), g = uint8_t((key >> 5 & 31) << 3 | random() % 8),
                    b = uint8_t((key >> 10) << 3 | random() % 8);
      // The reference sums absolute channel differences and replaces only on a strictly smaller
      // distance, so the first of equal entries stays.
      int nearest = 0, best = INT_MAX;
      for (size_t i = 0; i < palette.size(); ++i) {
        const int distance = std::abs(r - palette[i].Red) + std::abs(g - palette[i].Green) + std::abs(b - palette[i].Blue);
        if (distance < best) best = distance, nearest = int(i);
      }
      Rgb out{};
      wrong += lookup.Lookup(r, g, b, out.r, out.g, out.b) != nearest;
    }
    EXPECT_EQ(0, wrong) << name;
  }
  // A tie at the very bound: (31, 31, 31) lies 93 from both entries, and 93 is as far as
  // the second reaches into that colour's cube; the first still wins.
  TFastColorLookup tie({{124, 31, 31, 0}, {0, 0, 0, 0}});
  Rgb out{};
  EXPECT_EQ(0, tie.Lookup(31, 31, 31, out.r, out.g, out.b));
}

TEST(ColorLookup, RowLookupLearnsEachKeyFromItsFirstPixelInTheRowsDirection) {
  // A and B share a key, and each alone would be answered by another entry: whichever of
  // them the row meets first answers both. The row's end pixel is read apart from the rest.
  const TLogPalette palette = {{0, 0, 0, 0}, {20, 20, 20, 0}};
  const Rgb a{8, 8, 8}, b{15, 15, 15}, other{200, 30, 90};
  // Rows of one, two and more pixels put A and B at either end, so both the order and the end
  // pixel matter.
  const std::vector<Rgb> rows[] = {{a}, {a, b}, {b, a}, {a, other, other, b}, {other, b, a, other, a}};
  for (const std::vector<Rgb>& row : rows)
    for (int direction : {1, -1}) {
      const int width = int(row.size());
      std::vector<uint8_t> pixels, expected(row.size()), indexes(row.size());
      for (const Rgb& c : row) pixels.insert(pixels.end(), {c.b, c.g, c.r});
      TFastColorLookup oneByOne(palette), byRow(palette);
      Rgb out{};
      for (int i = 0; i < width; ++i) {
        // The reference walks in the same direction and stores each index at its own x, so its
        // cache learns keys in the order LookupRow meets them.
        const int x = direction > 0 ? i : width - 1 - i;
        expected[x] = oneByOne.Lookup(row[x].r, row[x].g, row[x].b, out.r, out.g, out.b);
      }
      // LookupRow reads blue, green, red bytes; with direction -1 it starts from the last pixel.
      byRow.LookupRow(pixels.data(), indexes.data(), width, direction);
      EXPECT_EQ(expected, indexes) << "width " << width << ", direction " << direction;
    }
}

TEST(Ditherer, FloydSteinbergIsSerpentineAndSpreadsTheStandardWeights) {
  // Gray 100 on black and white, worked by hand: row 0 left to right, row 1 right to left.
  TMonochromeLookup mono;
  // At (0, 0) gray 100 becomes black with an error of 100; 7/16 of it, about 44, lifts (1, 0) to
  // about 144, which comes out white.
  auto reduced = ReduceBitmapColors(TrueColorBitmap(3, 2, {{100, 100, 100}}), TColorReduction::rmMonochrome,
                                    TDitherMode::dmFloydSteinberg, {}, 8);
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 0, 0, 1, 0}), Indexes(*reduced));
  // A mid gray over a wide area comes out half white.
  auto wide = ReduceBitmapColors(TrueColorBitmap(64, 64, {{128, 128, 128}}), TColorReduction::rmMonochrome,
                                 TDitherMode::dmFloydSteinberg, {}, 8);
  int white = 0;
  for (uint8_t i : Indexes(*wide)) white += i;
  // 128/255 of 4096 pixels is 2056 white pixels, give or take 20.
  EXPECT_NEAR(64 * 64 * 128 / 255, white, 20);
}

TEST(Ditherer, EveryKernelKeepsPaletteColorsAndNarrowImagesInBounds) {
  // Modes 0 to 6 cover every kernel; 7 is refused as invalid below.
  for (int mode = 0; mode <= 6; ++mode) {
    // A colour of the cube produces no error: the same index everywhere.
    auto uniform = ReduceBitmapColors(TrueColorBitmap(7, 3, {{51, 102, 153}}), TColorReduction::rmNetscape,
                                      TDitherMode(mode), {}, 8);
    // (51, 102, 153) are cube levels 1, 2 and 3, so every index is 36 + 12 + 3 = 51.
    EXPECT_EQ(std::vector<uint8_t>(21, 36 * 1 + 6 * 2 + 3), Indexes(*uniform)) << mode;
    // One pixel wide: the errors spread past the row's ends land in the margins.
    auto narrow = ReduceBitmapColors(TrueColorBitmap(1, 9, {{100, 30, 220}, {7, 250, 90}}), TColorReduction::rmNetscape,
                                     TDitherMode(mode), {}, 8);
    // Only the height is checked: the run has to finish without writing past a one-pixel row.
    EXPECT_EQ(9, narrow->Height()) << mode;
  }
}

TEST(Ditherer, RowsAlternateDirection) {
  // Answers red as both index and colour, so no error is left to spread, and seen records the
  // order of the calls.
  struct RecordingLookup : TColorLookup {
    RecordingLookup() : TColorLookup(256) {}
    uint8_t Lookup(uint8_t r, uint8_t, uint8_t, uint8_t& o1, uint8_t& o2, uint8_t& o3) override {
      seen.push_back(r);
      o1 = o2 = o3 = r;
      return r;
    }
    std::vector<int> seen;
  } lookup;
  TDitherEngine engine(3, lookup);
  uint8_t r, g, b;
  for (int row = 0; row < 2; ++row) {
    // Column gives the next x and leaves 0..2 at the row's end; NextLine turns the direction, so
    // row 1's values 10 + x come back as 12, 11, 10.
    for (int x = engine.Column(); x >= 0 && x < 3; x = engine.Column())
      engine.Dither(static_cast<uint8_t>(row * 10 + x), 0, 0, r, g, b);
    engine.NextLine();
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 12, 11, 10}), lookup.seen);
}

TEST(ColorQuantizer, FindsTheColorsOfThePicture) {
  const TBitmap three = TrueColorBitmap(6, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
  // Three colours asked for 256 leave the rest of the list as zero entries, and the found colours
  // come in the order blue, green, red.
  const TLogPalette palette = BuildOctreePalette(three, 256, 8, false);
  ASSERT_EQ(256u, palette.size());
  EXPECT_EQ((TPaletteEntry{0, 0, 255, 0}), palette[0]);
  EXPECT_EQ((TPaletteEntry{0, 255, 0, 0}), palette[1]);
  EXPECT_EQ((TPaletteEntry{255, 0, 0, 0}), palette[2]);
  for (size_t i = 3; i < palette.size(); ++i) EXPECT_EQ(TPaletteEntry{}, palette[i]);

  // Dark and light halves: two colours, each the average of its half.
  std::vector<Rgb> halves;
  for (int i = 0; i < 16; ++i) halves.push_back({uint8_t(i * 4), uint8_t(i * 4), uint8_t(i * 4)});
  for (int i = 0; i < 16; ++i) halves.push_back({uint8_t(200 + i * 3), uint8_t(200 + i * 3), uint8_t(200 + i * 3)});
  const TLogPalette two = BuildOctreePalette(TrueColorBitmap(32, 1, halves), 2, 8, false);
  // The dark half averages 4 * 7.5 = 30; the light half averages 200 + 3 * 7.5 = 222.5, cut to
  // 222.
  EXPECT_EQ((TLogPalette{{30, 30, 30, 0}, {222, 222, 222, 0}}), two);

  // Black first, alone or before another colour: it is a colour of the picture too.
  struct Case {
    std::vector<Rgb> pixels;
    TLogPalette expected;
  } firstBlack[] = {
      {{{0, 0, 0}}, {{0, 0, 0, 0}, {}}},
      {{{0, 0, 0}, {0, 0, 0}, {255, 255, 255}}, {{0, 0, 0, 0}, {255, 255, 255, 0}}},
  };
  for (const Case& c : firstBlack)
    EXPECT_EQ(c.expected, BuildOctreePalette(TrueColorBitmap(int(c.pixels.size()), 1, c.pixels), 2, 8, false))
        << c.pixels.size() << " pixels";

  // With the last flag set, the first ten and last ten entries are system colours, and the
  // picture's colours start at index 10.
  const TLogPalette system = BuildOctreePalette(three, 256, 8, true);
  EXPECT_TRUE(std::equal(system.begin(), system.begin() + 10, SystemPaletteColors().begin()));
  EXPECT_TRUE(std::equal(system.begin() + 246, system.end(), SystemPaletteColors().begin() + 10));
  EXPECT_EQ((TPaletteEntry{0, 0, 255, 0}), system[10]);
}

TEST(ColorQuantizer, AveragesTensOfThousandsOfPixels) {
  // Two colours, each the average of its half, in sizes with and without row padding:
  // first white rows, counted as runs before the tree is final; then dark and light pixels
  // taking turns, and flat rows between, the dark ones tens of thousands in one level-5 box
  // with low bits of 6 and 7.
  struct Case {
    int width, height;
  } cases[] = {{1000, 40}, {999, 41}, {4, 9000}};
  for (const Case& c : cases) {
    std::vector<Rgb> pixels;
    uint64_t sums[2][3] = {}, counts[2] = {};
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Rows with y % 7 == 3 share a single k and so are flat; elsewhere k changes with each
        // pixel.
        const int k = y % 7 == 3 ? y : x * 5 + y;
        // The first quarter of the rows is white; after that, every third k is light.
        const int light = y < c.height / 4 || k % 3 == 0;
        const int base = light * 192;
        // Dark pixels take red 14 or 15, green 22 or 23, blue 6 or 7; light ones add 192.
        const Rgb rgb = y < c.height / 4 ? Rgb{255, 255, 255}
                                         : Rgb{uint8_t(base + 15 - k % 2), uint8_t(base + 23 - k / 2 % 2),
                                               uint8_t(base + 7 - k / 4 % 2)};
        pixels.push_back(rgb);
        sums[light][0] += rgb.r, sums[light][1] += rgb.g, sums[light][2] += rgb.b, ++counts[light];
      }
    TLogPalette expected;
    for (int half : {0, 1})
      expected.push_back({uint8_t(sums[half][0] / counts[half]), uint8_t(sums[half][1] / counts[half]),
                          uint8_t(sums[half][2] / counts[half]), 0});
    EXPECT_EQ(expected, BuildOctreePalette(TrueColorBitmap(c.width, c.height, pixels), 2, 8, false))
        << c.width << "x" << c.height;
  }
}

TEST(ColorReduction, MethodsModesAndBits) {
  const TBitmap red = TrueColorBitmap(2, 2, {{255, 0, 0}});
  EXPECT_EQ(std::vector<uint8_t>(4, 180), Indexes(*ReduceBitmapColors(red, TColorReduction::rmNetscape, TDitherMode::dmNearest, {}, 8)));
  // Bits choose 2^bits palette entries (clamped to 1..8); the bitmap's table is padded with black.
  const TBitmap three = TrueColorBitmap(3, 1, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
  // 0 and 1 bit both give two entries, and 12 is held to 8; from 2 bits on there is room for all
  // three colours.
  for (int bits : {0, 1, 2, 8, 12}) {
    auto reduced = ReduceBitmapColors(three, TColorReduction::rmQuantize, TDitherMode::dmNearest, {}, bits);
    const TLogPalette& palette = reduced->PaletteEntries();
    const int used = bits <= 1 ? 2 : 3;
    for (size_t i = used; i < palette.size(); ++i) EXPECT_EQ(TPaletteEntry{}, palette[i]) << "bits " << bits << " entry " << i;
    if (bits >= 2) {
      EXPECT_EQ((TPaletteEntry{0, 0, 255, 0}), palette[0]) << bits;
    }
    for (uint8_t index : Indexes(*reduced)) EXPECT_LT(index, used) << bits;
  }
  const TLogPalette custom{{0, 0, 0, 0}, {250, 10, 10, 0}};
  // Red is far nearer (250, 10, 10) than black, so every pixel takes index 1.
  EXPECT_EQ(std::vector<uint8_t>(4, 1), Indexes(*ReduceBitmapColors(red, TColorReduction::rmPalette, TDitherMode::dmSierra, custom, 8)));
  // rmNone keeps a 24-bit copy with the same colours.
  auto copy = ReduceBitmapColors(red, TColorReduction::rmNone, TDitherMode::dmNearest, {}, 8);
  EXPECT_EQ(TPixelFormat::pf24bit, copy->PixelFormat());
  EXPECT_EQ(RGBColor(255, 0, 0), copy->PixelColor(1, 1));
}

TEST(ColorReduction, RefusesInvalidRequestsAndLeavesTheSourceAlone) {
  TBitmap indexed(4, 1, TPixelFormat::pf8bit);
  // Pixel 2 holds index 1, colour (4, 5, 6); the other pixels hold index 0, colour (1, 2, 3).
  indexed.SetPalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
  indexed.ScanLine(0)[2] = 1;
  struct Case {
    TColorReduction method;
    TDitherMode mode;
    TLogPalette palette;
    std::string error;
  } cases[] = {
      {TColorReduction(10), TDitherMode::dmNearest, {}, "Invalid reduction method"},
      {TColorReduction::rmNetscape, TDitherMode(7), {}, "Invalid reduction method"},
      {TColorReduction::rmPalette, TDitherMode::dmNearest, {}, "Invalid reduction method"},
  };
  for (const Case& c : cases) {
    try {
      ReduceBitmapColors(indexed, c.method, c.mode, c.palette, 8);
      ADD_FAILURE() << "no error for method " << int(c.method);
    } catch (const GIFException& e) {
      EXPECT_EQ(c.error, e.Message());
    }
  }
  auto reduced = ReduceBitmapColors(indexed, TColorReduction::rmGrayScale, TDitherMode::dmStucki, {}, 8);
  // The source keeps its format and pixels, so the reduction works on a copy.
  EXPECT_EQ(TPixelFormat::pf8bit, indexed.PixelFormat());
  EXPECT_EQ(1, indexed.ScanLine(0)[2]);
  // The gray index is the gray level: 1 for (1, 2, 3) and 4 for (4, 5, 6).
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 4, 1}), Indexes(*reduced));
  try {
    // Zero width is refused before any reduction.
    ReduceBitmapColors(TBitmap(0, 3, TPixelFormat::pf24bit), TColorReduction::rmNetscape, TDitherMode::dmNearest, {}, 8);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ("Invalid image dimensions", e.Message());
  }
}

// Four pictures of known pixels: a gradient of thousands of colours, noise on a coarse
// grid of colours, 200 colours in blocks, and a photograph-like picture (crossing
// gradients with fine noise: tens of thousands of colours, runs of near colours).
std::vector<std::pair<const char*, TBitmap>> KnownPictures() {
  std::vector<std::pair<const char*, TBitmap>> pictures;
  std::vector<Rgb> gradient, noise, blocks, photo;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) gradient.push_back({uint8_t(x * 255 / 95), uint8_t(y * 255 / 63), uint8_t(x * y)});
  uint32_t seed = 12345;
  for (int i = 0; i < 64 * 64; ++i) {
    // A fixed seed with a linear congruential step makes every call build the same pictures.
    seed = seed * 1103515245 + 12345;
    // Masking with 0xF8 keeps five bits per channel, so the noise sits on a grid of 32 levels.
    noise.push_back({uint8_t(seed >> 24 & 0xF8), uint8_t(seed >> 16 & 0xF8), uint8_t(seed >> 8 & 0xF8)});
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      // Each colour covers a 2x2 block, and c stays below 200.
      const int c = (y / 2 * 24 + x / 2) % 200;
      blocks.push_back({uint8_t(c * 37), uint8_t(c * 11), uint8_t(255 - c)});
    }
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      seed = seed * 1103515245 + 12345;
      // The grain runs from -8 to 7 and is halved for green.
      const int grain = int(seed >> 16 & 15) - 8;
      photo.push_back({uint8_t(std::clamp(x * 255 / 199 + grain, 0, 255)),
                       uint8_t(std::clamp((x + y) * 255 / 348 + (grain >> 1), 0, 255)),
                       uint8_t(std::clamp(255 - y * 255 / 149 + (int(seed >> 24 & 7) - 4), 0, 255))});
    }
  // A screenshot-like picture: a title bar shading across, a flat window with lines of
  // two-tone text, and an icon of many colours (flat rows, rows of few repeats, and more
  // colours than the palette holds).
  std::vector<Rgb> screen;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 160; ++x) {
      seed = seed * 1103515245 + 12345;
      Rgb c{236, 233, 216};
      // Rows above 12 shade the title bar, the lower right holds the many-coloured icon, and
      // scattered black or gray pixels make the text lines on the flat window colour.
      if (y < 12) c = {uint8_t(10 + x), uint8_t(36 + x / 2), uint8_t(106 + x / 2)};
      else if (x >= 120 && y >= 60 && y < 92) c = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(x * 4 + y)};
      else if (y % 10 >= 3 && y % 10 <= 8 && x >= 8 && x < 112 && (seed >> 16) % 3 == 0)
        c = (seed >> 20) % 2 ? Rgb{0, 0, 0} : Rgb{128, 128, 140};
      screen.push_back(c);
    }
  pictures.emplace_back("gradient", TrueColorBitmap(96, 64, gradient));
  pictures.emplace_back("noise", TrueColorBitmap(64, 64, noise));
  pictures.emplace_back("blocks", TrueColorBitmap(48, 32, blocks));
  pictures.emplace_back("photo", TrueColorBitmap(200, 150, photo));
  pictures.emplace_back("screen", TrueColorBitmap(160, 96, screen));
  return pictures;
}

// FNV-1a over the palette entries (red, green, blue) and then the indexes.
uint64_t PaletteAndIndexesDigest(const TBitmap& bitmap) {
  // The 64-bit FNV offset basis and prime.
  uint64_t digest = 14695981039346656037ull;
  auto add = [&](uint8_t byte) { digest = (digest ^ byte) * 1099511628211ull; };
  // The fourth byte of each entry is left out of the digest.
  for (const TPaletteEntry& entry : bitmap.PaletteEntries()) add(entry.Red), add(entry.Green), add(entry.Blue);
  for (uint8_t index : Indexes(bitmap)) add(index);
  return digest;
}

TEST(ColorReduction, OutputStaysTheSameByteForByte) {
  // Digests of the output before the octree and the row loops were made faster; a change
  // of speed work must not change a palette entry or an index.
  struct Case {
    TColorReduction method;
    TDitherMode mode;
    int bits;
    // In the order that KnownPictures returns.
    uint64_t digests[5];  // gradient, noise, blocks, photo, screen
  } cases[] = {
      {TColorReduction::rmQuantize, TDitherMode::dmNearest, 8,
        {0x55ef0f292d4d117dull, 0x7e06dcfa9944e4c2ull, 0x45b7847989f29ba5ull, 0x8f834733bc1c9f1full,
         0xc495f001fda6d24eull}},
      {TColorReduction::rmQuantize, TDitherMode::dmFloydSteinberg, 8,
        {0x02cc339bca22cc32ull, 0x39b57e0e0b5170a4ull, 0x45b7847989f29ba5ull, 0x2d72eeddff6afa1eull,
         0xac9e38cf52271d1full}},
      {TColorReduction::rmQuantize, TDitherMode::dmFloydSteinberg, 5,
        {0xe9c970ef29024099ull, 0x162e686ee8357d56ull, 0x81abbb1da537b403ull, 0x6ad38dca707d56b6ull,
         0x9c05f0a1948af78aull}},
      {TColorReduction::rmQuantize, TDitherMode::dmStucki, 3,
        {0x33b77e987288e75full, 0x73103fd4a88ad78eull, 0xdc4cbcde6bb3ff48ull, 0x57064269fe77d1f4ull,
         0x1ce5d7db2196da7eull}},
      {TColorReduction::rmQuantizeWindows, TDitherMode::dmNearest, 8,
        {0x70ada7e75ff1eee6ull, 0x356c353cdadff484ull, 0x7a04d432f20b240full, 0x68b7ca83e58b25c1ull,
         0x501eb3929abbc993ull}},
      {TColorReduction::rmNetscape, TDitherMode::dmFloydSteinberg, 8,
        {0x7f0d301f88cdaaa2ull, 0x296771b60dfc2d95ull, 0x7dc2d646275c3b68ull, 0xdd52fd8f2a1b114cull,
         0xb914301a855cd264ull}},
      {TColorReduction::rmNetscape, TDitherMode::dmBurkes, 8,
        {0x73edd5500cd7e8a4ull, 0x41dbd8c8333aeefeull, 0x393899c5ec73df85ull, 0x0b421e0622a9972bull,
         0x086e70a3394010feull}},
      {TColorReduction::rmGrayScale, TDitherMode::dmSierra, 8,
        {0xed7a667ec514ef0full, 0x7cadd48ec2c0bb57ull, 0xd1c98e3ce301ee85ull, 0xa26e1cb69fd5f6b1ull,
         0x792364b0a510a387ull}},
      {TColorReduction::rmMonochrome, TDitherMode::dmJaJuNI, 8,
        {0x950adcf0b1ec0015ull, 0xb87bf5ce5992faf2ull, 0x3a15507b0dbb21adull, 0xd745f9243ef66f8bull,
         0xb1dc6a985e2d30c3ull}},
      {TColorReduction::rmWindows20, TDitherMode::dmSteveArche, 8,
        {0x0fe751d8531b91c7ull, 0x98206171d3fd28e3ull, 0x6863333a538df99aull, 0xa7a8ebb2bd8233d9ull,
         0xb9e27c0a3a6e2e4cull}},
  };
  const auto pictures = KnownPictures();
  for (const Case& c : cases)
    for (size_t i = 0; i < pictures.size(); ++i) {
      const uint64_t digest = PaletteAndIndexesDigest(*ReduceBitmapColors(pictures[i].second, c.method, c.mode, {}, c.bits));
      EXPECT_EQ(c.digests[i], digest) << std::hex << "0x" << digest << " for " << pictures[i].first << ", method "
                                      << int(c.method) << ", mode " << int(c.mode) << ", bits " << c.bits;
    }
}

TEST(DIBWriter, RowSizesAndColorTable) {
  // In 8 bits, one pixel pads its row to 4 bytes; in 24 bits, five pixels are 15 bytes, padded to
  // 16.
  EXPECT_EQ(4, TDIBWriter(*std::make_unique<TBitmap>(), {}, 1, 1, TPixelFormat::pf8bit).RowSize());
  EXPECT_EQ(16, TDIBWriter(*std::make_unique<TBitmap>(), {}, 1, 5, TPixelFormat::pf24bit).RowSize());
  // A 4-bit target is refused.
  EXPECT_THROW(TDIBWriter(*std::make_unique<TBitmap>(), {}, 1, 5, TPixelFormat::pf4bit), GIFException);
  TLogPalette sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back({uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0});
  TBitmap target;
  // A writer of two rows of three pixels, so row 2 is out of range.
  TDIBWriter writer(target, sixteen, 2, 3, TPixelFormat::pf8bit);
  writer.ScanLine(0)[0] = 7;
  writer.ScanLine(1)[2] = 15;
  EXPECT_THROW(writer.ScanLine(2), EInvalidGraphicOperation);
  // The 16 given entries are widened to 256, the rest being zero.
  ASSERT_EQ(256u, target.PaletteEntries().size());
  EXPECT_EQ((TPaletteEntry{15, 30, 45, 0}), target.PaletteEntries()[15]);
  EXPECT_EQ(TPaletteEntry{}, target.PaletteEntries()[16]);
  EXPECT_EQ(7, target.ScanLine(0)[0]);
  EXPECT_EQ(15, target.ScanLine(1)[2]);
  // The fewest bits whose power of two holds the count: 257 needs 9.
  EXPECT_EQ(1, BitsForColorCount(2));
  EXPECT_EQ(2, BitsForColorCount(3));
  EXPECT_EQ(9, BitsForColorCount(257));
}

}  // namespace
