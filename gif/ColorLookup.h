#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/Palette.h"

// Answers, for one colour, the palette index to use and that entry's colour.
class TColorLookup {
 public:
  explicit TColorLookup(int colors) : colors_(colors) {}
  virtual ~TColorLookup() = default;
  virtual uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                         uint8_t& outBlue) = 0;
  int Colors() const { return colors_; }

 protected:
  int colors_;
};

// Nearest entry of a palette by the sum of channel differences, cached per 15-bit colour.
class TFastColorLookup final : public TColorLookup {
 public:
  explicit TFastColorLookup(const TLogPalette& palette);
  // Colours (0xRRGGBB) equal under this mask share their cache entry and so their answer.
  static constexpr uint32_t kSameAnswerMask = 0xF8F8F8;
  // Inline: the row loops call it once per pixel, and most answers come from the cache,
  // which holds the index with the entry's colour so that one read gives both.
  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override {
    const uint32_t answer = PackedLookup(red, green, blue);
    outRed = uint8_t(answer >> 8), outGreen = uint8_t(answer >> 16), outBlue = uint8_t(answer >> 24);
    return uint8_t(answer);
  }
  // The same answer in one word: the index in the low byte, then the entry's red, green
  // and blue.
  uint32_t PackedLookup(uint8_t red, uint8_t green, uint8_t blue) {
    const int key = Key(red, green, blue);
    const uint32_t answer = answers_[key];
    return answer != unknown_ ? answer : Learn(key, red, green, blue);
  }
  // The indexes of a row of pixels (blue, green, red), asked in the direction given (+1
  // from the left, -1 from the right) as Lookup would be.
  void LookupRow(const uint8_t* pixels, uint8_t* out, int width, int direction);

 private:
  static int Key(uint8_t red, uint8_t green, uint8_t blue) { return red >> 3 | (green & 0xF8) << 2 | (blue & 0xF8) << 7; }
  // The answer of a key not answered yet, from this colour: cached, then returned.
  uint32_t Learn(int key, uint8_t red, uint8_t green, uint8_t blue) {
    return answers_[key] = entries_[Nearest(red, green, blue)];
  }
  // The entries that can be nearest to a colour of one cube of 32 levels a side, found when
  // the cube is first asked: those no farther from the cube than the distance within which
  // one entry reaches all of it. A tenth of the palette or so on photographs, kept in the
  // palette's order so that the first of equally near entries still wins. Without vector
  // instructions (the 32-bit build) this halves the time of mapping a photograph.
  struct Cube {
    int first = -1;  // where its candidates start in candidates_; -1 until found
    int count = 0;   // in blocks of kBlock, the last padded with kFar
  };
  static constexpr int kBlock = 8;
  const Cube& CubeOf(uint8_t red, uint8_t green, uint8_t blue);
  uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue);
  static constexpr int16_t kFar = 2048;
  std::vector<Cube> cubes_;
  // Each cube's candidates: their reds, then greens, blues and palette indexes.
  std::vector<int16_t> candidates_;
  uint32_t unknown_;  // entry 0 with a colour other than its own: never an answer
  std::vector<uint32_t> answers_;
  std::array<uint32_t, 256> entries_;               // each entry's packed answer
  std::array<int16_t, 256> reds_, greens_, blues_;  // the palette's channels, then kFar
};

// The 216-colour cube of the colour-cube palette.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  static constexpr uint32_t kSameAnswerMask = 0xFFFFFF;
  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override;
};

// 256 grays by weighted luminance.
class TGrayScaleLookup : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}
  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override;
};

// Black or white by weighted luminance.
class TMonochromeLookup : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}
  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override;
};
