#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Palette.h"

// Finds the most representative colours of a picture with an octree whose leaves are
// merged, deepest reducible node first, whenever there are more than the maximum.
class TColorQuantizer {
 public:
  TColorQuantizer(int maxColors, int colorBits);
  ~TColorQuantizer();

  // Adds every pixel of a 24-bit bitmap (rows of blue, green, red), row after row.
  void ProcessImage(const TBitmap& bitmap);
  // One entry per leaf in depth-first order (children 0 to 7): the average colour.
  TLogPalette ColorTable() const;
  int LeafCount() const { return leafCount_; }

 private:
  // A pixel count and channel sums; 32-bit, wrapping as they always did.
  struct TColorSums {
    uint32_t pixels = 0, red = 0, green = 0, blue = 0;
    void Add(uint8_t r, uint8_t g, uint8_t b, uint32_t count) {
      pixels += count, red += r * count, green += g * count, blue += b * count;
    }
    // The pixels of a level-5 box from its tally (see boxTally_).
    void AddBox(uint32_t box, uint64_t tally);
    void Add(const TColorSums& other) {
      pixels += other.pixels, red += other.red, green += other.green, blue += other.blue;
    }
  };
  struct TColorRun {
    uint32_t color;  // 0xRRGGBB
    uint32_t count;
  };
  struct Node {
    bool leaf = false;
    uint8_t level = 0;
    uint32_t color = 0;  // the colour that made the node: its top `level` bits are the node's box
    TColorSums sums;
    std::array<int32_t, 8> children{-1, -1, -1, -1, -1, -1, -1, -1};
  };
  int32_t NewNode(int level, uint32_t color);
  void BecomeLeaf(int32_t index);
  // Makes the nodes missing on the colour's path down to a leaf.
  void AddPath(uint32_t color);
  void Reduce();
  // Adds the runs of colours to the leaves they end in.
  void HandOverRuns(const std::vector<TColorRun>& runs);
  // Adds each covered box's tally to the leaf covering it.
  void HandOverBoxes();

  std::vector<Node> nodes_;  // node 0 is the root once a colour was added
  int leafCount_ = 0;
  std::array<std::vector<int32_t>, 8> reducible_;
  // For each level-5 box (the top five bits of each channel) under a leaf, that leaf, else
  // -1. A leaf is only ever merged into its parent, so every colour of such a box ends in a
  // leaf however the tree changes, and cannot change its shape.
  std::vector<int32_t> coverLeaf_;
  // Per level-5 box, the pixels added since its last flush: the sums of the low three bits
  // of blue, red and green in 16-bit fields from the lowest up, and above them a count
  // (from a bias, so that the top bit sets when the tally is full). That is all a box's
  // sums need, its top bits being the same for all its pixels: half the size of whole sums,
  // and one word a pixel. An uncovered box holds kUncovered, which no tally is stored as.
  std::vector<uint64_t> boxTally_;
  int maxColors_;
  int colorBits_;
};

// The 20 colours of the platform's default palette: the first ten and the last ten
// entries of a 256-colour system palette.
const TLogPalette& SystemPaletteColors();

// Palettes of the colour reduction, each entry flagged no-collapse where stated.
TLogPalette BuildOctreePalette(const TBitmap& bitmap24, int colors, int colorBits, bool withSystemColors);
TLogPalette CreateGray256Palette();
TLogPalette CreateBlackWhitePalette();
TLogPalette CreateGray4Palette();
// The platform's halftone palette for the screen; only the Windows build has one and
// elsewhere this raises EInvalidGraphicOperation.
TLogPalette CreateHalftoneScreenPalette();
