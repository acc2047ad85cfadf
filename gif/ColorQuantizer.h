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

  // Adds every pixel of a 24-bit bitmap (rows of blue, green, red): each distinct colour
  // once, in the order of its first pixel, with the count of its pixels, which builds the
  // same tree as adding pixel after pixel.
  void ProcessImage(const TBitmap& bitmap);
  void AddColor(uint8_t red, uint8_t green, uint8_t blue, uint32_t count = 1);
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
  void Reduce();

  std::vector<Node> nodes_;  // node 0 is the root once a colour was added
  int leafCount_ = 0;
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
