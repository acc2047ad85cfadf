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
  // Inline: the row loops call it once per pixel, and most answers come from the cache.
  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override {
    int16_t& slot = cache_[Key(red, green, blue)];
    if (slot == -1) slot = Nearest(red, green, blue);
    const TPaletteEntry& entry = palette_[slot];
    outRed = entry.Red, outGreen = entry.Green, outBlue = entry.Blue;
    return static_cast<uint8_t>(slot);
  }

 private:
  static int Key(uint8_t red, uint8_t green, uint8_t blue) { return (red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10; }
  int16_t Nearest(uint8_t red, uint8_t green, uint8_t blue) const;
  static constexpr int16_t kFar = 2048;
  TLogPalette palette_;
  std::vector<int16_t> cache_;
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
