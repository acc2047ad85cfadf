/*
 * Tests frames and pictures apart from loading and timing: transparency masks, drawing that is
 * stretched, tiled or transparent, assignment between graphics, palette building, header colour
 * maps and saving a single frame to a file and loading it back. Most tests build the 4 x 2 picture
 * from FourColors and probe single pixels, whose expected colour follows from that picture's known
 * layout.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GIFTestData.h"
#include "gif/GIFException.h"
#include "gif/GIFUtils.h"
#include "graphics/BitmapCanvas.h"
#include "support/TempPath.h"

namespace {

// A 4 x 2 picture: red, green, blue, white; frame 0 covers it, pixel row "0 1 2 3 / 3 2 1 0",
// with a graphic control extension making index `transparent` transparent when >= 0.
GifBytes FourColors(int transparent) {
  // Setting byte 10 to 0x81 declares a 4-entry global table, and its red, green, blue and white
  // bytes follow. The clear code before each pixel keeps every code at 3 bits.
  GifBytes gif;
  gif.Header(4, 2, 0);
  gif.bytes[10] = 0x81;
  gif.Raw({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  if (transparent >= 0) gif.Transparency(transparent);
  std::vector<std::pair<int, int>> codes;
  for (int p : {0, 1, 2, 3, 3, 2, 1, 0}) codes.push_back({4, 3}), codes.push_back({p, 3});
  codes.push_back({5, 3});
  gif.Descriptor(0, 0, 4, 2).ImageData(2, codes).Trailer();
  return gif;
}

TBitmap Filled(int width, int height, TColor color) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  TBitmapCanvas(bitmap).FillRect({0, 0, width, height}, color);
  return bitmap;
}

TEST(GIFFrame, MaskOnlyWhereTheTransparentIndexOccurs) {
  struct Case {
    int transparent;
    bool mask;
  } cases[] = {{-1, false}, {2, true}};
  for (const Case& c : cases) {
    LoadResult result = LoadGif(FourColors(c.transparent).bytes);
    ASSERT_EQ("", result.error);
    TGIFSubImage& frame = result.image->Images()[0];
    EXPECT_EQ(c.mask, frame.HasMask()) << c.transparent;
    // The 8-bit bitmap keeps index 2's blue even when index 2 is transparent; transparency is held
    // in the separate mask.
    const TBitmap& bitmap = frame.Bitmap();
    EXPECT_EQ(TPixelFormat::pf8bit, bitmap.PixelFormat());
    EXPECT_EQ(RGBColor(0, 0, 255), bitmap.PixelColor(2, 0));
    if (c.mask) {
      EXPECT_NE(0u, frame.Mask()->PixelColor(2, 0));
      EXPECT_NE(0u, frame.Mask()->PixelColor(1, 1));
      // The mask is nonzero at (2, 0) and (1, 1), the two pixels of index 2, and zero at (1, 0),
      // which holds index 1.
      EXPECT_EQ(0u, frame.Mask()->PixelColor(1, 0));
    }
  }
  // An index that occurs nowhere: no mask, drawn opaque.
  GifBytes gif = FourColors(-1);
  LoadResult result = LoadGif(gif.bytes);
  TGIFSubImage& frame = result.image->Images()[0];
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  control->SetTransparentColorIndex(3);
  frame.Extensions().Add(std::move(control));
  frame.GraphicControlExtension()->SetTransparent(true);
  // Index 3 was only at (3, 0) and (0, 1). With both set to 0 and the bitmap freed, no mask is
  // expected.
  frame.SetPixel(3, 0, 0), frame.SetPixel(0, 1, 0);
  frame.FreeBitmap();
  EXPECT_FALSE(frame.HasMask());
}

TEST(GIFFrame, DrawsStretchedTiledAndThroughTheMask) {
  LoadResult result = LoadGif(FourColors(2).bytes);
  TGIFImage& image = *result.image;
  const TColor canvasColor = RGBColor(9, 9, 9);
  // In the stretched case each source pixel covers 2 x 2: (2, 1) reads source (1, 0), which is
  // green, and (4, 0) and (5, 0) read the transparent blue at (2, 0). In the tiled case (4, 0) and
  // (7, 3) read source (0, 0) and (3, 1), both red, and (6, 2) reads the blue at (2, 0), drawn
  // opaque because DrawOptTransparent is absent.
  struct Case {
    const char* name;
    uint16_t options;
    TRect rect;
    int width, height;
    std::vector<std::pair<int, int>> probes;  // pixels checked
    std::vector<TColor> colors;
  } cases[] = {
      {"transparent", DrawOptTransparent, {0, 0, 4, 2}, 4, 2, {{1, 0}, {2, 0}, {1, 1}}, {RGBColor(0, 255, 0), canvasColor, canvasColor}},
      {"opaque", 0, {0, 0, 4, 2}, 4, 2, {{2, 0}}, {RGBColor(0, 0, 255)}},
      {"stretched twice", DrawOptTransparent, {0, 0, 8, 4}, 8, 4, {{2, 1}, {5, 0}, {4, 0}}, {RGBColor(0, 255, 0), canvasColor, canvasColor}},
      {"tiled", DrawOptTile, {0, 0, 8, 4}, 8, 4, {{4, 0}, {7, 3}, {6, 2}}, {RGBColor(255, 0, 0), RGBColor(255, 0, 0), RGBColor(0, 0, 255)}},
  };
  for (const Case& c : cases) {
    TBitmap screen = Filled(c.width, c.height, canvasColor);
    TBitmapCanvas canvas(screen);
    // DrawOptions is set for each case, so no case carries options over from the one before.
    image.DrawOptions = c.options;
    image.Draw(canvas, c.rect);
    for (size_t i = 0; i < c.probes.size(); ++i)
      EXPECT_EQ(c.colors[i], screen.PixelColor(c.probes[i].first, c.probes[i].second)) << c.name << " " << i;
  }
}

TEST(GIFImage, AssignCopiesFramesAndDropsTheHandlers) {
  LoadResult result = LoadGif(FourColors(2).bytes);
  TGIFImage& source = *result.image;
  source.Images().TrailingExtensions().Add(std::make_unique<TGIFCommentExtension>(nullptr));
  std::vector<std::string> texts;
  // The copy's progress is reported through the source's handler, and its first text is checked
  // below.
  source.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect&, const std::string& m) { texts.push_back(m); };
  source.OnWarning = [](const void*, int, const std::string&) {};
  source.DrawOptions = DrawOptTile;
  TGIFImage copy;
  copy.Assign(&source);
  EXPECT_EQ(source.Images()[0].Pixels(), copy.Images()[0].Pixels());
  EXPECT_EQ(2, copy.Images()[0].TransparentIndex());
  EXPECT_EQ(DrawOptTile, copy.DrawOptions);
  EXPECT_EQ(1, copy.Images().TrailingExtensions().Count());
  EXPECT_EQ(SaveGif(source), SaveGif(copy));
  EXPECT_FALSE(copy.Equals(source)) << "a picture equals only itself";
  EXPECT_TRUE(copy.Equals(copy));
  EXPECT_FALSE(copy.OnProgress);
  EXPECT_FALSE(copy.OnWarning);
  EXPECT_EQ("Copying...", texts.front());
  // Assigning null empties the picture.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
  // A bitmap becomes a single frame whose pixel (2, 0) still maps to blue.
  copy.Assign(static_cast<const TGraphic&>(source.Images()[0].Bitmap()));
  ASSERT_EQ(1, copy.Images().Count());
  EXPECT_EQ(RGBColor(0, 0, 255), copy.Images()[0].ActiveColorMap().ColorAt(copy.Images()[0].Pixel(2, 0)));
  copy.Assign(static_cast<const TGraphic&>(source));
  EXPECT_EQ(SaveGif(source), SaveGif(copy));
  // A graphic of a class the picture can't convert; Assign throws an EConvertError that names both
  // classes.
  struct TOther : TGraphic {
    std::string ClassName() const override { return "TOther"; }
    bool Empty() const override { return false; }
    int32_t Width() const override { return 1; }
    int32_t Height() const override { return 1; }
    void SetWidth(int32_t) override {}
    void SetHeight(int32_t) override {}
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    void Draw(TCanvas&, const TRect&) override {}
  } other;
  try {
    copy.Assign(other);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ("Cannot assign a TOther to a TGIFImage", e.Message());
  }
}

TEST(GIFImage, PaletteFromTheTablesOrTheColorCube) {
  LoadResult result = LoadGif(FourColors(-1).bytes);
  TGIFImage& image = *result.image;
  EXPECT_EQ(4u, image.Palette().size());
  // Entry 1 is the table's green and carries the kPaletteNoCollapse flag.
  EXPECT_EQ((TPaletteEntry{0, 255, 0, kPaletteNoCollapse}), image.Palette()[1]);
  image.DrawOptions = DrawOptDither;
  // With DrawOptDither, PaletteChanged replaces the 4 table colours with 216 entries, and the
  // frame's bitmap takes the same entries.
  image.PaletteChanged();
  EXPECT_EQ(216u, image.Palette().size());
  EXPECT_EQ(216u, image.Images()[0].Bitmap().PaletteEntries().size());
  // Without any colour table the picture asks frame 0, which asks the picture again.
  TGIFImage bare;
  auto frame = std::make_unique<TGIFSubImage>(&bare);
  frame->SetBounds(0, 0, 1, 1);
  bare.AddFrame(std::move(frame));
  // The mutual request must end in this GIFException.
  try {
    bare.Palette();
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ("No global or local color table defined", e.Message());
  }
}

TEST(GIFImage, HeaderTakesAColorMapAndItemsUseNamedFiles) {
  LoadResult result = LoadGif(FourColors(-1).bytes);
  TGIFHeader header(nullptr);
  // The header takes the table's 4 colours but none of the picture's size, so Width stays 0.
  header.Assign(result.image->GlobalColorMap());
  EXPECT_EQ(4, header.ColorMap().Count());
  EXPECT_EQ(0, header.Width());
  const std::string path = UniqueTempPath("gif-item.gif").string();
  // A frame saved alone to a unique temp file loads into a new frame with the same pixels, and the
  // file is removed afterwards.
  result.image->Images()[0].SaveToFile(path);
  TGIFSubImage frame(result.image.get());
  frame.LoadFromFile(path);
  EXPECT_EQ(result.image->Images()[0].Pixels(), frame.Pixels());
  std::filesystem::remove(path);
}

}  // namespace
