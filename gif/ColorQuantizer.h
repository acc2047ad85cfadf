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
  struct Node {
    bool leaf = false;
    uint32_t pixels = 0;
    uint32_t red = 0, green = 0, blue = 0;
    std::array<int32_t, 8> children{-1, -1, -1, -1, -1, -1, -1, -1};
  };
  int32_t NewNode(int level);
  // Adds a pixel of the colour to the leaf on its path, making the missing nodes; that
  // leaf, and in `level` its level.
  int32_t Insert(uint8_t red, uint8_t green, uint8_t blue, int& level);
  void AddToLeaf(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    Node& node = nodes_[index];
    ++node.pixels;
    node.red += red, node.green += green, node.blue += blue;
  }
  void Reduce();

  std::vector<Node> nodes_;  // node 0 is the root once a colour was added
  int leafCount_ = 0;
  uint64_t reductions_ = 0;  // changes a leaf's box: tells ProcessImage its last leaf may be gone
  std::array<std::vector<int32_t>, 8> reducible_;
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
