/*
 * Tests the octree colour quantizer and the PNG writer's helpers, and writes pictures for the
 * Python oracle to check. The quantizer tests feed colours through AddColour and inspect LeafCount
 * and ColourTable. The writer tests call ToBigEndian and UpdateCrc32 directly. WritePng fills a
 * TIndexedPicture from an index buffer and a generated palette, then stores EncodePng's bytes
 * under PNG_OUTPUT_FOLDER.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "reports/OctreeQuantizer.h"
#include "reports/PngWriter.h"

namespace {

bool Contains(const std::vector<TQuantizedColour>& table, TQuantizedColour colour) {
  return std::find(table.begin(), table.end(), colour) != table.end();
}

// Pixels the oracle can make again: the same generator in Python.
uint8_t NextPseudoRandom(uint32_t& state) {
  // A linear congruential step that wraps modulo 2^32 through unsigned overflow. Only the top byte
  // is returned, as the low bits of such a generator repeat quickly.
  state = state * 1103515245u + 12345u;
  return static_cast<uint8_t>(state >> 24);
}

void WritePng(const char* name, uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels, size_t stride,
              bool bottomUp, int colours) {
  TIndexedPicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.Stride = stride;
  picture.BottomUp = bottomUp;
  picture.Pixels = pixels.data();
  // Only the first `colours` entries are set. Entry i is (i, 255-i, i*7 truncated to 8 bits), so
  // entry 40 is (40, 215, 24).
  for (int i = 0; i < colours; ++i)
    picture.Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)};
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(std::string(PNG_OUTPUT_FOLDER) + "/" + name, std::ios::binary) << EncodePng(picture);
}

}  // namespace

TEST(OctreeQuantizer, KeepsUpTo256ColoursExactly) {
  TOctreeQuantizer quantizer;
  std::vector<TQuantizedColour> added;
  for (int i = 0; i < 256; ++i) {
    const TQuantizedColour colour{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i)};
    // Each colour is added three times, so repeats must not create extra leaves.
    for (int repeat = 0; repeat < 3; ++repeat) quantizer.AddColour(colour.Red, colour.Green, colour.Blue);
    added.push_back(colour);
  }
  const std::vector<TQuantizedColour> table = quantizer.ColourTable();
  ASSERT_EQ(table.size(), 256u);
  for (const TQuantizedColour& colour : added) EXPECT_TRUE(Contains(table, colour));
}

// The 257th colour folds the deepest branch made last: the greys 254 and 255 become their
// truncated average, every other grey stays.
TEST(OctreeQuantizer, FoldsTheDeepestNewestBranchBeyond256Leaves) {
  TOctreeQuantizer quantizer;
  // The 256 greys use up all 256 leaves, so (0,0,1) next forces a fold.
  for (int grey = 0; grey < 256; ++grey) quantizer.AddColour(grey, grey, grey);
  quantizer.AddColour(0, 0, 1);
  const std::vector<TQuantizedColour> table = quantizer.ColourTable();
  // After the fold the count is back at 256: one leaf was merged and one was added.
  EXPECT_EQ(quantizer.LeafCount(), 256);
  ASSERT_EQ(table.size(), 256u);
  EXPECT_TRUE(Contains(table, {0, 0, 1}));
  EXPECT_TRUE(Contains(table, {254, 254, 254}));
  EXPECT_FALSE(Contains(table, {255, 255, 255}));
  // The merged 254/255 leaf appears exactly once, not once for each source grey.
  EXPECT_EQ(std::count(table.begin(), table.end(), TQuantizedColour{254, 254, 254}), 1);
  for (int grey = 0; grey < 254; ++grey) EXPECT_TRUE(Contains(table, {uint8_t(grey), uint8_t(grey), uint8_t(grey)}));
}

TEST(OctreeQuantizer, StaysWithin256ColoursForAnyPicture) {
  TOctreeQuantizer quantizer;
  uint32_t state = 7;
  for (int i = 0; i < 200000; ++i) {
    quantizer.AddColour(NextPseudoRandom(state), NextPseudoRandom(state), NextPseudoRandom(state));
    // Checked after every addition, so the limit must hold at every moment, not just at the end.
    ASSERT_LE(quantizer.LeafCount(), 256);
  }
  EXPECT_EQ(quantizer.ColourTable().size(), static_cast<size_t>(quantizer.LeafCount()));
}

TEST(PngWriter, BigEndianAndRunningCrc) {
  const uint32_t value = ToBigEndian(0x11223344);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&value), 4), "\x11\x22\x33\x44");
  // The CRC of "IEND" that every PNG file ends with.
  EXPECT_EQ(~UpdateCrc32(0xFFFFFFFF, "IEND", 4), 0xAE426082u);
  // Feeding "IE" and then "ND" gives the same result as "IEND" at once. The register therefore
  // carries across calls, starts at all ones, and is inverted only at the end.
  EXPECT_EQ(~UpdateCrc32(UpdateCrc32(0xFFFFFFFF, "IE", 2), "ND", 2), 0xAE426082u);
}

// Pictures for png_oracle.py: a column one pixel wide, a few colours stored bottom row
// first with padded rows, and noise that needs several data chunks.
TEST(PngWriter, WritesPicturesForTheOracle) {
  WritePng("column.png", 1, 9, {0, 1, 2, 0, 1, 2, 0, 1, 2}, 1, false, 3);

  const uint32_t width = 37, height = 5;
  const size_t stride = 40;
  // A stride of 40 over a width of 37 leaves 3 padding bytes per row. 0xEE is outside the 3-colour
  // palette, so any padding that leaks into the image would show.
  std::vector<uint8_t> few(stride * height, 0xEE);  // padding the writer must skip
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) few[(height - 1 - y) * stride + x] = static_cast<uint8_t>((x + y) % 3);
  WritePng("few.png", width, height, few, stride, true, 3);

  std::vector<uint8_t> noise(1000 * 700);
  uint32_t state = 1;
  for (uint8_t& pixel : noise) pixel = NextPseudoRandom(state);
  // Random indices use the whole 256-entry palette.
  WritePng("noise.png", 1000, 700, noise, 1000, false, 256);
}
