#include <gtest/gtest.h>

#include "GIFTestData.h"
#include "gif/GIFException.h"
#include "gif/GIFOptimizer.h"

namespace {

// A picture of `width` x 1 with a global table of 4 greys; one frame per pixel row, each
// after a graphic control extension (delay, disposal, transparent index or -1).
struct FrameSpec {
  std::vector<int> pixels;
  int delay;
  int disposal;
  int transparent;
};

std::unique_ptr<TGIFImage> Picture(int width, const std::vector<FrameSpec>& frames, bool loop = false) {
  GifBytes gif;
  gif.Header(width, 1, 4);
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

int DelayOf(TGIFSubImage& frame) { return frame.GraphicControlExtension() ? frame.GraphicControlExtension()->Delay() : -1; }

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
    OptimizeImage(*image, OptimizeCropBorders, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
    std::vector<int> delays;
    for (int i = 0; i < image->Images().Count(); ++i) delays.push_back(DelayOf(image->Images()[i]));
    EXPECT_EQ(c.delays, delays) << c.name;
    EXPECT_EQ(TGIFExtensionKind::NSLoop, image->Images()[0].Extensions()[0].Kind()) << c.name;
  }
}

TEST(GIFOptimize, MergingKeepsPixelsThatShowAnotherFramesTransparentIndex) {
  // Frame 0 makes index 3 transparent; frame 1 shows index 3 where frame 0 differs.
  auto image = Picture(4, {{{0, 1, 2, 3}, 5, 1, 3}, {{0, 1, 3, 2}, 5, 1, -1}});
  OptimizeImage(*image, OptimizeMergePixels, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  TGIFSubImage& frame = image->Images()[1];
  ASSERT_EQ(4, frame.TransparentIndex());
  EXPECT_EQ((std::vector<uint8_t>{4, 4, 3, 2}), frame.Pixels());
  EXPECT_EQ(RGBColor(0, 0, 0), image->GlobalColorMap().ColorAt(4));
}

TEST(GIFOptimize, SortingTheGlobalTableKeepsTheBackgroundColor) {
  auto image = Picture(3, {{{1, 1, 2}, 5, 1, -1}});
  image->Header().SetBackgroundIndex(3);
  const TColor background = image->BackgroundColor();
  OptimizeImage(*image, OptimizeColorMaps, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  EXPECT_EQ(0, image->Images()[0].Pixels()[0]);
  EXPECT_EQ(background, image->BackgroundColor());
}

TEST(GIFOptimize, CleanupDropsWhatChangesNothing) {
  auto image = Picture(2, {{{1, 2}, 0, 1, 3}});
  image->Images()[0].Extensions().Add(std::make_unique<TGIFCommentExtension>(&image->Images()[0]));
  OptimizeImage(*image, OptimizeCleanup, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  EXPECT_EQ(0, image->Images()[0].Extensions().Count()) << "unused transparency, loop and comment of a still picture";
  auto other = Picture(2, {{{1, 2}, 0, 1, 3}});
  EXPECT_THROW(OptimizeImage(*other, OptimizeColorMaps | OptimizeReduceColors, TColorReduction::rmPalette, 8,
                             TDitherMode::dmNearest),
               GIFException);
}

TEST(GIFOptimize, WritingTheDataOptimisesOnlyWhenAsked) {
  const std::vector<FrameSpec> frames{{{1, 2, 1, 1}, 0, 1, 3}, {{1, 2, 0, 0}, 0, 1, -1}};
  auto image = Picture(4, frames, true);
  const std::vector<uint8_t> saved = SaveGif(*image);
  TMemoryStream plain;
  image->WriteData(plain);
  EXPECT_EQ(saved, plain.Bytes());

  TGIFImage::OptimizeOnWrite = true;
  TMemoryStream optimised;
  image->WriteData(optimised);
  TGIFImage::OptimizeOnWrite = false;
  EXPECT_LT(optimised.Bytes().size(), saved.size());
  EXPECT_EQ(SaveGif(*image), optimised.Bytes()) << "the picture itself is optimised";
  auto reference = Picture(4, frames, true);
  OptimizeImage(*reference, 0x1F, TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  EXPECT_EQ(SaveGif(*reference), optimised.Bytes()) << "with every pass";
}

}  // namespace
