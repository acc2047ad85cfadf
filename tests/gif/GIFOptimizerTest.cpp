/*
 * Checks the GIF optimiser on pictures that GifBytes assembles byte by byte and LoadGif loads.
 * Some tests look at the optimised frames directly: which frames are dropped, their delays,
 * transparent indexes and table order. The others replay a picture before and after OptimizeImage
 * on a compositor under three decoder models and compare what is shown and for how long. Timeline
 * turns a picture into that record, Optimized runs the optimiser and saves the result, and
 * ExpectSameAnimation compares the two timelines and also bounds the size of the result.
 */
#include <gtest/gtest.h>

#include <random>

#include "GIFTestData.h"
#include "gif/GIFException.h"
#include "gif/GIFCompositor.h"
#include "gif/GIFOptimizer.h"
#include "gif/GIFPainter.h"
#include "graphics/BitmapCanvas.h"

namespace {

// A picture of `width` x 1 with a global table of 4 greys (or `colors`); one frame per pixel row, each
// after a graphic control extension (delay, disposal, transparent index or -1).
struct FrameSpec {
  std::vector<int> pixels;
  int delay;
  int disposal;
  int transparent;
};

// Builds and loads the picture, and any load error fails the test. The packed byte of the
// extension holds disposal << 2, with the transparency flag in bit 0. Only the low byte of the
// delay is written, so delays must stay under 256. With a minimum code size of 2, the clear code
// is 4 and the end code is 5. Sending a clear code before each pixel keeps the LZW table empty, so
// every code stays 3 bits wide.
std::unique_ptr<TGIFImage> Picture(int width, const std::vector<FrameSpec>& frames, bool loop = false, int colors = 4) {
  GifBytes gif;
  gif.Header(width, 1, colors);
  // A loop extension with sub-block id 1 and a loop count of 0.
  if (loop) gif.Raw({'!', 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 1, 0, 0, 0});
  for (const FrameSpec& f : frames) {
    gif.Raw({'!', 0xF9, 4, f.disposal << 2 | (f.transparent >= 0), f.delay, 0, std::max(f.transparent, 0), 0});
    std::vector<std::pair<int, int>> codes;
    for (int p : f.pixels) codes.push_back({4, 3}), codes.push_back({p, 3});
    codes.push_back({5, 3});
    gif.Descriptor(0, 0, width, 1).ImageData(2, codes);
  }
  LoadResult result = LoadGif(gif.Trailer().bytes);
  EXPECT_EQ("", result.error);
  return std::move(result.image);
}

// Returns -1 for a frame that has no graphic control extension.
int DelayOf(TGIFSubImage& frame) { return frame.GraphicControlExtension() ? frame.GraphicControlExtension()->Delay() : -1; }

// A frame of pixels {3, 3} with index 3 transparent draws nothing, so its delay joins the frame
// before it: 10 + 20 = 30 in the middle case. It keeps its place when no frame comes before it, or
// when the frame before clears its area with disposal 2, because then showing it changes the
// canvas.
TEST(GIFOptimize, FramesThatShowNothingGoButTheirTimeStays) {
  struct Case {
    const char* name;
    std::vector<FrameSpec> frames;
    std::vector<int> delays;  // of the frames left
  } cases[] = {
      {"middle frame", {{{1, 2}, 10, 1, -1}, {{3, 3}, 20, 1, 3}, {{2, 1}, 30, 1, -1}}, {30, 30}},
      {"last frame", {{{1, 2}, 10, 1, -1}, {{3, 3}, 20, 1, 3}}, {30}},
      {"first frame keeps its place", {{{3, 3}, 20, 1, 3}, {{2, 1}, 30, 1, -1}}, {20, 30}},
      {"after a frame that clears its area", {{{1, 2}, 10, 2, -1}, {{3, 3}, 20, 1, 3}}, {10, 20}},
      {"the only frame", {{{3, 3}, 20, 1, 3}}, {20}},
  };
  for (const Case& c : cases) {
    auto image = Picture(2, c.frames, true);
    // Only OptimizeCropBorders is requested, and the loop extension must still lead frame 0 after
    // a frame is dropped.
    OptimizeImage(*image, OptimizeCropBorders, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
    std::vector<int> delays;
    for (int i = 0; i < image->Images().Count(); ++i) delays.push_back(DelayOf(image->Images()[i]));
    EXPECT_EQ(c.delays, delays) << c.name;
    EXPECT_EQ(TGIFExtensionKind::NSLoop, image->Images()[0].Extensions()[0].Kind()) << c.name;
  }
}

// A 4 x 4 picture with the global table red, green, blue, white (indexes 0 to 3).
struct Frame {
  int left, top, width, height;
  int color;          // every pixel; -1: the pixels below
  int disposal;       // -1: no graphic control extension
  int delay;
  std::vector<int> pixels = {};
  int transparent = -1;
};

// Writes a 4 x 4 GIF without loading it. Byte 10 of the logical screen descriptor gets 0x81: the
// global table flag with size field 1, which means 2 << 1 = 4 entries, and their 12 RGB bytes
// follow. Delays are written little-endian over two bytes. A frame whose colour is -1 takes its
// `pixels`, which must hold width * height indexes.
std::vector<uint8_t> Animation(const std::vector<Frame>& frames) {
  GifBytes gif;
  gif.Header(4, 4, 0);
  gif.bytes[10] = 0x81;
  gif.Raw({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  for (const Frame& f : frames) {
    if (f.disposal >= 0)
      gif.Raw({'!', 0xF9, 4, f.disposal << 2 | (f.transparent >= 0), f.delay & 255, f.delay >> 8, std::max(f.transparent, 0), 0});
    gif.Descriptor(f.left, f.top, f.width, f.height);
    gif.Pixels(2, f.color >= 0 ? std::vector<int>(size_t(f.width) * f.height, f.color) : f.pixels);
  }
  return gif.Trailer().bytes;
}

// What a viewer shows: the canvas after each frame and for how many hundredths of a
// second, consecutive equal pictures joined. Our painter plays a frame without a graphic
// control extension as leaving it in place for the default delay; some decoders carry
// the last extension's disposal and delay into it and play delays as recorded; others
// give a frame of unspecified disposal (0 or none) the last one any frame specified, and
// a frame without an extension no time.
enum class Decoder { Ours, Carrying, Inheriting };

// One stretch of the timeline: the canvas as RGB bytes in row order, and the summed delay units
// for as long as it stayed unchanged.
struct Shown {
  std::vector<uint8_t> rgb;
  int units;
  bool operator==(const Shown&) const = default;
};

// Lets GoogleTest print a Shown in failure messages. Each channel divided by 64 gives a digit from
// 0 to 3, so red 255, 0, 0 prints as 300. A bar starts every 12 bytes, which is one row of the
// 4-pixel-wide pictures.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << shown.units << " units of";
  for (size_t i = 0; i < shown.rgb.size(); i += 3) *out << (i % 12 ? " " : " | ") << int(shown.rgb[i]) / 64 << int(shown.rgb[i + 1]) / 64 << int(shown.rgb[i + 2]) / 64;
}

// Replays the picture on a compositor and records the canvas after each frame. The fill colour 40,
// 90, 160 matches none of the table colours, so any area where the fill shows through stays
// visible in the record.
std::vector<Shown> Timeline(const std::vector<uint8_t>& gif, Decoder decoder) {
  LoadResult loaded = LoadGif(gif);
  EXPECT_EQ("", loaded.error);
  TGIFImage& image = *loaded.image;
  TBitmap screen(image.Width(), image.Height(), TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  canvas.FillRect({0, 0, image.Width(), image.Height()}, RGBColor(40, 90, 160));
  TGIFCompositor compositor(image, DrawOptTransparent, {0, 0, image.Width(), image.Height()}, canvas);
  std::vector<Shown> shown;
  // `previous` starts at 1, so the first frame is painted as if it followed a frame that was left
  // in place.
  int previous = 1, carriedDisposal = 0, carriedDelay = 0, inherited = 0;
  for (int i = 0; i < image.Images().Count(); ++i) {
    const TGIFGraphicControlExtension* control = image.Images()[i].GraphicControlExtension();
    // Carrying uses the disposal and delay of the most recent extension, even for frames that have
    // none.
    if (control) carriedDisposal = int(control->Disposal()), carriedDelay = control->Delay();
    // Inheriting keeps the last disposal other than dmNone, and it stays 0 until some frame
    // specifies one.
    if (control && control->Disposal() != TGIFDisposal::dmNone) inherited = int(control->Disposal());
    // Without an extension, our painter leaves the frame in place (disposal 1) and DelayUnits
    // supplies its time.
    int disposal = control ? int(control->Disposal()) : 1;
    int units = TGIFPainter::DelayUnits(image.Images()[i], true);
    if (decoder == Decoder::Carrying) disposal = carriedDisposal, units = carriedDelay;
    if (decoder == Decoder::Inheriting) disposal = inherited, units = control ? control->Delay() : 0;
    compositor.Paint(i, disposal, previous);
    previous = disposal;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < screen.Height(); ++y)
      for (int x = 0; x < screen.Width(); ++x) rgb.push_back(RedOf(screen.PixelColor(x, y))), rgb.push_back(GreenOf(screen.PixelColor(x, y))), rgb.push_back(BlueOf(screen.PixelColor(x, y)));
    // Consecutive equal pictures merge, so a frame that changes nothing only lengthens the stretch
    // before it. For example, stretches of 20 and 0 units with the same canvas become one stretch
    // of 20.
    if (!shown.empty() && shown.back().rgb == rgb)
      shown.back().units += units;
    else
      shown.push_back({rgb, units});
  }
  if (shown.size() == 1) shown[0].units = 0;  // a still picture: no time to keep
  return shown;
}

// Loads the bytes, optimises the loaded picture in place and returns what it saves; the input
// bytes are not changed.
std::vector<uint8_t> Optimized(const std::vector<uint8_t>& gif) {
  LoadResult loaded = LoadGif(gif);
  OptimizeImage(*loaded.image, 0x1F, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  return SaveGif(*loaded.image);
}

void ExpectSameAnimation(const std::vector<uint8_t>& gif, const std::string& name) {
  const std::vector<uint8_t> optimized = Optimized(gif);
  for (Decoder decoder : {Decoder::Ours, Decoder::Carrying, Decoder::Inheriting})
    EXPECT_EQ(Timeline(gif, decoder), Timeline(optimized, decoder)) << name << ", decoder " << int(decoder);
  // The size bound is measured against a plain save of the same input, not the hand-built bytes,
  // so only the changes made by OptimizeImage are counted.
  EXPECT_LE(optimized.size(), SaveGif(*LoadGif(gif).image).size()) << name;
}

TEST(GIFOptimize, PicturesAndTimingStayAsTheyWere) {
  const int R = 0, G = 1, B = 2, W = 3;
  // Each frame lists left, top, width, height, colour, disposal (-1 for no extension) and delay,
  // then optional pixels and a transparent index. In the blank restoring case, {0, 0, 1, 1, R, 3,
  // 10, {}, R} is a 1 x 1 red frame whose red is transparent, so it draws nothing.
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"restoring frame covered by one that restores in turn",
       {{0, 0, 4, 4, R, 1, 10}, {1, 1, 2, 2, G, 3, 10}, {0, 0, 4, 4, B, 3, 10}, {3, 3, 1, 1, W, 1, 10}}},
      {"repeated frame with delay 0", {{0, 0, 4, 4, R, 1, 20}, {0, 0, 4, 4, R, 1, 0}, {0, 0, 4, 4, G, 1, 20}}},
      {"repeated frame after delay 0", {{0, 0, 4, 4, R, 1, 0}, {0, 0, 4, 4, R, 1, 20}, {0, 0, 4, 4, G, 1, 20}}},
      {"repeated frame followed by one without extension",
       {{0, 0, 4, 4, R, 1, 20}, {0, 0, 4, 4, R, 2, 30}, {1, 1, 1, 1, G, -1, 0}}},
      {"extension of delay 0 after a frame that clears",
       {{0, 0, 4, 4, R, 1, 10}, {1, 1, 2, 2, G, 2, 10}, {0, 0, 1, 1, B, 0, 0}, {3, 3, 1, 1, W, 1, 10}}},
      {"frame without extension after one that restores",
       {{0, 0, 4, 4, R, 1, 10}, {1, 1, 2, 2, G, 3, 10}, {0, 0, 4, 4, -1, -1, 0, {B, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R}},
        {3, 3, 1, 1, W, 1, 10}}},
      {"unspecified disposal after a frame that clears",
       {{0, 0, 4, 4, R, 1, 10}, {1, 2, 2, 2, G, 2, 10}, {0, 0, 4, 3, B, 0, 10}, {0, 0, 4, 4, -1, 1, 10, {W, B, B, B, B, B, B, B, B, B, B, B, R, R, R, R}}}},
      {"unspecified disposal after a frame that restores",
       {{0, 0, 4, 4, R, 1, 10}, {1, 1, 2, 2, G, 3, 10}, {0, 0, 4, 4, B, 0, 10}, {3, 3, 1, 1, W, 1, 10}}},
      {"blank restoring frame before one of unspecified disposal",
       {{0, 0, 4, 4, R, 1, 10}, {0, 0, 1, 1, R, 3, 10, {}, R}, {1, 1, 1, 1, G, 0, 10}, {3, 3, 1, 1, W, 1, 10}}},
      {"extension of delay 0 that stops a clearing disposal",
       {{0, 0, 4, 4, R, 1, 10}, {1, 1, 2, 2, G, 2, 10}, {0, 0, 1, 1, B, 0, 0}, {3, 3, 1, 1, W, 1, 0}, {3, 0, 1, 1, G, 1, 10}}},
  };
  for (const Case& c : cases) ExpectSameAnimation(Animation(c.frames), c.name);
}

TEST(GIFOptimize, RandomAnimationsLookAndPlayAsBefore) {
  // A fixed seed keeps the 400 animations the same on every run.
  std::mt19937 random(31);
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int n = 0; n < 400; ++n) {
    std::vector<Frame> frames;
    std::vector<int> base(16);
    for (int& p : base) p = pick(4);
    for (int count = 2 + pick(5), i = 0; i < count; ++i) {
      // Disposal runs from -1 (no extension) to 4, and the delay is drawn from a small set that
      // includes 0 and 1.
      Frame f{pick(4), pick(4), 0, 0, -1, pick(6) - 1, std::vector<int>{0, 1, 2, 3, 5, 20}[pick(6)]};
      // Each frame lies inside the 4 x 4 canvas; for example, left 3 allows only width 1.
      f.width = 1 + pick(4 - f.left), f.height = 1 + pick(4 - f.top);
      // One frame in three covers the whole canvas.
      if (pick(3) == 0) f = {0, 0, 4, 4, -1, f.disposal, f.delay};
      if (f.disposal >= 0 && pick(4) == 0) f.transparent = pick(4);
      for (int y = f.top; y < f.top + f.height; ++y)
        for (int x = f.left; x < f.left + f.width; ++x) f.pixels.push_back(pick(3) ? base[y * 4 + x] : pick(4));
      frames.push_back(f);
    }
    ExpectSameAnimation(Animation(frames), "random " + std::to_string(n));
    // Stops at the first failing animation so that one fault is not reported 400 times.
    if (HasFailure()) break;
  }
}

TEST(GIFOptimize, MergingKeepsPixelsThatShowAnotherFramesTransparentIndex) {
  // Frame 0 makes index 3 transparent; frame 1 shows index 3 where frame 0 differs. The
  // table of 8 colours is full: index 4, which frame 1 does not show, serves.
  auto image = Picture(4, {{{0, 1, 2, 3}, 5, 1, 3}, {{0, 1, 3, 2}, 5, 1, -1}}, false, 8);
  OptimizeImage(*image, OptimizeMergePixels, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  TGIFSubImage& frame = image->Images()[1];
  ASSERT_EQ(4, frame.TransparentIndex());
  // The first two pixels equal frame 0's and turn transparent, while the last two differ and keep
  // their indexes. The table stays at 8 entries with no colour added.
  EXPECT_EQ((std::vector<uint8_t>{4, 4, 3, 2}), frame.Pixels());
  EXPECT_EQ(8, image->GlobalColorMap().Count());
}

TEST(GIFOptimize, PixelsBeyondTheTableAreSavedAndOptimisedAsLoaded) {
  // A table of 2 colours; codes wide enough for 4, as damaged files carry them.
  GifBytes gif;
  gif.Header(4, 1, 2);
  // Packed byte 4 is disposal 1 with no transparency. Each frame has a delay of 5 and uses indexes
  // 2 and 3, which lie beyond the 2-entry table.
  for (const std::vector<int>& pixels : {std::vector<int>{0, 1, 3, 2}, std::vector<int>{0, 1, 3, 3}})
    gif.Raw({'!', 0xF9, 4, 4, 5, 0, 0, 0}).Descriptor(0, 0, 4, 1).Pixels(2, pixels);
  const std::vector<uint8_t> bytes = gif.Trailer().bytes;
  LoadResult loaded = LoadGif(bytes);
  // A save-and-reload round trip must keep the out-of-table indexes unchanged.
  const LoadResult saved = LoadGif(SaveGif(*loaded.image));
  ASSERT_EQ("", saved.error);
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 3, 2}), saved.image->Images()[0].Pixels());
  ExpectSameAnimation(bytes, "pixels beyond the table");
}

TEST(GIFOptimize, SortingTheGlobalTableKeepsTheBackgroundColor) {
  // Index 1 is used most, so sorting by use moves it to 0. Background index 3 is used by no pixel,
  // yet its colour must survive the reorder.
  auto image = Picture(3, {{{1, 1, 2}, 5, 1, -1}});
  image->Header().SetBackgroundIndex(3);
  const TColor background = image->BackgroundColor();
  OptimizeImage(*image, OptimizeColorMaps, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  EXPECT_EQ(0, image->Images()[0].Pixels()[0]);
  EXPECT_EQ(background, image->BackgroundColor());
}

TEST(GIFOptimize, CleanupDropsWhatChangesNothing) {
  // The frame's extension has delay 0, disposal 1 and transparent index 3, which no pixel uses.
  auto image = Picture(2, {{{1, 2}, 0, 1, 3}});
  image->Images()[0].Extensions().Add(std::make_unique<TGIFCommentExtension>(&image->Images()[0]));
  OptimizeImage(*image, OptimizeCleanup, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  EXPECT_EQ(0, image->Images()[0].Extensions().Count()) << "unused transparency, loop and comment of a still picture";
  auto other = Picture(2, {{{1, 2}, 0, 1, 3}});
  // Asking for table optimisation and rmPalette reduction together throws.
  EXPECT_THROW(OptimizeImage(*other, OptimizeColorMaps | OptimizeReduceColors, TColorReduction::rmPalette, 8,
                             TDitherMode::dmNearest),
               GIFException);
}

TEST(GIFOptimize, WritingTheDataOptimisesOnlyWhenAsked) {
  const std::vector<FrameSpec> frames{{{1, 2, 1, 1}, 0, 1, 3}, {{1, 2, 0, 0}, 0, 1, -1}};
  auto image = Picture(4, frames, true);
  const std::vector<uint8_t> saved = SaveGif(*image);
  TMemoryStream plain;
  // Without OptimizeOnWrite, WriteData yields exactly the bytes SaveGif does.
  image->WriteData(plain);
  EXPECT_EQ(saved, plain.Bytes());

  // A static flag: it is set back to false right after the write so that later writes in the
  // process stay plain.
  TGIFImage::OptimizeOnWrite = true;
  TMemoryStream optimised;
  image->WriteData(optimised);
  TGIFImage::OptimizeOnWrite = false;
  EXPECT_LT(optimised.Bytes().size(), saved.size());
  // Writing optimises the picture in place, so a later plain save matches the optimised bytes.
  EXPECT_EQ(SaveGif(*image), optimised.Bytes()) << "the picture itself is optimised";
  auto reference = Picture(4, frames, true);
  OptimizeImage(*reference, 0x1F, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  EXPECT_EQ(SaveGif(*reference), optimised.Bytes()) << "with every pass";
}

}  // namespace
