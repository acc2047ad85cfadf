/*
 * Tests TBitmap's conversion between pixel formats, BMP saving and loading, Equals, and the
 * registry of file formats. Sample gives each test a 5 x 3 picture whose colours the tested format
 * can hold, so converting to that format and back must keep every pixel exactly.
 */
#include <gtest/gtest.h>

#include "graphics/Bitmap.h"
#include "graphics/GraphicFormats.h"
#include "io/MemoryStream.h"
#include "rt/StandardErrors.h"

namespace {

TBitmap Sample(TPixelFormat format) {
  // Four colours of the standard palettes, in a 5 x 3 pattern.
  TBitmap bitmap(5, 3, TPixelFormat::pf24bit);
  const TColor colors[] = {RGBColor(0, 0, 0), RGBColor(255, 255, 255), RGBColor(255, 0, 0), RGBColor(0, 0, 255)};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      // A 1-bit picture holds only two colours, so it cycles through black and white alone; the
      // other formats cycle through all four colours.
      const TColor c = colors[(x + y) % (format == TPixelFormat::pf1bit ? 2 : 4)];
      uint8_t* p = bitmap.ScanLine(y) + x * 3;
      p[0] = BlueOf(c), p[1] = GreenOf(c), p[2] = RedOf(c);
    }
  return bitmap;
}

TEST(Bitmap, ConvertsBetweenPixelFormatsWithoutLosingPaletteColors) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf32bit}) {
    const TBitmap original = Sample(format);
    TBitmap converted;
    converted.Assign(original);
    converted.SetPixelFormat(format);
    EXPECT_EQ(format, converted.PixelFormat());
    // Rows are padded to whole 32-bit words: 8 bits give (40 + 31) / 32 * 4 = 8 bytes, 32 bits
    // give 20, and 1 or 4 bits give 4.
    EXPECT_EQ((5 * BitsOfPixelFormat(format) + 31) / 32 * 4, converted.RowSize());
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(original.PixelColor(x, y), converted.PixelColor(x, y)) << int(format);
  }
}

TEST(Bitmap, SavesAndLoadsTheBmpLayout) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                              TPixelFormat::pf32bit}) {
    TBitmap bitmap = Sample(format);
    bitmap.SetPixelFormat(format);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    EXPECT_EQ('B', stream.Bytes()[0]);
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(format, loaded.PixelFormat());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap.PixelColor(x, y), loaded.PixelColor(x, y));
  }
  // Sixty bytes of 'x' are no BMP, so loading raises EInvalidGraphic, and the bitmap then has no
  // scan line to give.
  TMemoryStream junk(std::vector<uint8_t>(60, 'x'));
  TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromStream(junk), EInvalidGraphic);
  EXPECT_THROW(bitmap.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Graphic, EqualPicturesHoldTheSameSavedData) {
  TBitmap a = Sample(TPixelFormat::pf24bit), b = Sample(TPixelFormat::pf24bit), empty, otherEmpty;
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(empty.Equals(otherEmpty));
  EXPECT_FALSE(a.Equals(empty));
  // Byte 0 of row 2 is the blue of pixel 0,2, and one bit changed there is enough for Equals to
  // fail.
  b.ScanLine(2)[0] ^= 1;
  EXPECT_FALSE(a.Equals(b));
}

// Extensions are found without regard to case, and a later registration of an extension wins.
// Unregistering its class brings back the earlier registration, and unregistering that one leaves
// bmp with no format.
TEST(GraphicFormats, LaterRegistrationsWinAndClassesUnregister) {
  TGraphicFormats::RegisterFileFormat("bmp", "Bitmaps", "TBitmap", [] { return std::make_unique<TBitmap>(); });
  TGraphicFormats::RegisterFileFormat("BMP", "Other bitmaps", "TOther", [] { return std::make_unique<TBitmap>(); });
  ASSERT_NE(nullptr, TGraphicFormats::FindFileFormat("Bmp"));
  EXPECT_EQ("Other bitmaps", TGraphicFormats::FindFileFormat("Bmp")->Description);
  TGraphicFormats::UnregisterGraphicClass("TOther");
  EXPECT_EQ("Bitmaps", TGraphicFormats::FindFileFormat("bmp")->Description);
  EXPECT_TRUE(TGraphicFormats::FindFileFormat("bmp")->Create()->Empty());
  TGraphicFormats::UnregisterGraphicClass("TBitmap");
  EXPECT_EQ(nullptr, TGraphicFormats::FindFileFormat("bmp"));
}

}  // namespace
