#pragma once
#include <cstdint>
#include <vector>

#include "graphics/Graphic.h"

// Pixel formats of a bitmap, numbered as the class library numbers them.
enum class TPixelFormat : uint8_t { pfDevice = 0, pf1bit = 1, pf4bit = 2, pf8bit = 3, pf15bit = 4, pf16bit = 5, pf24bit = 6, pf32bit = 7 };

int BitsOfPixelFormat(TPixelFormat format);

// A device-independent bitmap held in memory: pixel format, size, palette and
// scan lines (top row first, each row padded to 32 bits; true-colour pixels are
// stored blue, green, red[, reserved]). It is pure logic: the Windows build draws it by
// copying it into a DIB section. Loading and saving use the BMP file layout.
class TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  TBitmap(int32_t width, int32_t height, TPixelFormat format);

  std::string ClassName() const override { return "TBitmap"; }
  bool Empty() const override { return width_ == 0 || height_ == 0; }
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  void SetWidth(int32_t value) override { SetSize(value, height_); }
  void SetHeight(int32_t value) override { SetSize(width_, value); }
  void SetSize(int32_t width, int32_t height);

  TPixelFormat PixelFormat() const { return format_; }
  // Changes the pixel format, converting the pixels: indexed to true colour through
  // the palette, true colour to indexed to the nearest colour of the palette (a
  // standard palette for the depth when the bitmap has none that fits).
  void SetPixelFormat(TPixelFormat format);

  TLogPalette Palette() override { return palette_; }
  const TLogPalette& PaletteEntries() const { return palette_; }
  void SetPalette(const TLogPalette& palette) override;

  uint8_t* ScanLine(int32_t row);
  const uint8_t* ScanLine(int32_t row) const;
  int32_t RowSize() const { return rowSize_; }
  // The colour of a pixel as 0x00BBGGRR, whatever the pixel format.
  TColor PixelColor(int32_t x, int32_t y) const;

  void Assign(const TBitmap& source);
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void Draw(TCanvas& canvas, const TRect& rect) override;

 private:
  void Allocate();

  int32_t width_ = 0;
  int32_t height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  int32_t rowSize_ = 0;
  TLogPalette palette_;
  std::vector<uint8_t> bits_;
};
