/*
 * Drives TGIFPainter through TGIFImage::Draw on 1 x 1 frames built with GifBytes. The fixture
 * swaps the painter's static Clock and Sleep for a fake clock that moves only when Sleep is
 * called. Paint records each frame's index and time from OnPaint. The tests check the delay rules,
 * loop counts, frame jumps made by handlers, exceptions thrown by handlers, and what a synchronous
 * draw leaves on screen.
 */
#include <gtest/gtest.h>

#include "GIFTestData.h"
#include "gif/GIFException.h"
#include "gif/GIFPainter.h"
#include "graphics/BitmapCanvas.h"

namespace {

// 1 x 1 frames with the given delays (negative: no graphic control extension); a loop
// extension on frame 0 when `loops` >= 0.
std::unique_ptr<TGIFImage> Animation(const std::vector<int>& delays, int loops = -1) {
  GifBytes gif;
  gif.Header(1, 1, 2);
  // The loop count is written little-endian in the extension's sub-block.
  if (loops >= 0) gif.Raw({'!', 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 1, loops & 255, loops >> 8, 0});
  for (int delay : delays) {
    // Packed byte 4 is disposal 1 without transparency, and the code stream is clear, pixel 1,
    // end.
    if (delay >= 0) gif.Raw({'!', 0xF9, 4, 4, delay & 255, delay >> 8, 0, 0});
    gif.Descriptor(0, 0, 1, 1).ImageData(2, {{4, 3}, {1, 3}, {5, 3}});
  }
  LoadResult result = LoadGif(gif.Trailer().bytes);
  EXPECT_EQ("", result.error);
  return std::move(result.image);
}

// A clock that moves only when the painter sleeps.
class GIFPainterTiming : public testing::Test {
 protected:
  void SetUp() override {
    // The originals are saved so TearDown can restore them, and other tests then run with the real
    // clock.
    clock_ = TGIFPainter::Clock;
    sleep_ = TGIFPainter::Sleep;
    TGIFPainter::Clock = [this] { return now; };
    TGIFPainter::Sleep = [this](uint32_t ms) { now += ms; };
  }
  void TearDown() override {
    TGIFPainter::Clock = clock_;
    TGIFPainter::Sleep = sleep_;
  }
  // Paints synchronously and returns the clock at every frame shown, with its index.
  std::vector<std::pair<uint32_t, int>> Paint(TGIFImage& image, uint16_t options) {
    std::vector<std::pair<uint32_t, int>> shown;
    image.OnPaint = [&](TGIFPainter& painter) { shown.push_back({now, painter.ActiveFrame}); };
    // DrawOptAnimate and DrawOptDirect are always added to the caller's options.
    image.DrawOptions = options | DrawOptAnimate | DrawOptDirect;
    TBitmap screen(1, 1, TPixelFormat::pf24bit);
    TBitmapCanvas canvas(screen);
    image.Draw(canvas, {0, 0, 1, 1});
    return shown;
  }

  uint32_t now = 0;

 private:
  std::function<uint32_t()> clock_;
  std::function<void(uint32_t)> sleep_;
};

TEST_F(GIFPainterTiming, DelaysAreRaisedCappedAndScaledBySpeed) {
  struct Case {
    int speed;
    std::vector<int> delays;
    std::vector<uint32_t> times;
  } cases[] = {
      // First frame after one unit; no delay: 10 units; 1 raised to 3; 5000 capped at 1000.
      {100, {0, 1, 5000, 2}, {10, 110, 140, 10140}},
      {200, {0, 1, 5000, 2}, {5, 55, 70, 5070}},
      {100, {-1, 7}, {10, 110}},
  };
  // At speed 200 every wait halves: 5, then 5 + 50, + 15, + 5000. A frame without an extension
  // waits the same 10 units as a delay of 0, so the times are 10, then 110.
  for (const Case& c : cases) {
    auto image = Animation(c.delays);
    image->AnimationSpeed = c.speed;
    now = 0;
    std::vector<uint32_t> times;
    for (auto [time, frame] : Paint(*image, 0)) times.push_back(time);
    EXPECT_EQ(c.times, times) << c.speed;
  }
}

TEST_F(GIFPainterTiming, LoopsAndHandlersChooseTheFrames) {
  struct Case {
    const char* name;
    int loops;
    uint16_t options;
    std::vector<int> frames;
  } cases[] = {
      {"no loop extension", -1, DrawOptLoop, {0, 1, 2}},
      {"two loops", 2, DrawOptLoop, {0, 1, 2, 0, 1, 2}},
      {"loop extension ignored without DrawOptLoop", 2, 0, {0, 1, 2}},
      {"0 means once for a synchronous painter", 0, DrawOptLoop, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    // Three frames of 5 units each; only the recorded frame indexes matter here.
    auto image = Animation({5, 5, 5}, c.loops);
    std::vector<int> frames;
    for (auto [time, frame] : Paint(*image, c.options)) frames.push_back(frame);
    EXPECT_EQ(c.frames, frames) << c.name;
  }
  auto image = Animation({5, 5, 5});
  // After frame 0 the handler jumps to frame 2, so frame 1 is skipped and play ends after frame 2.
  image->OnAfterPaint = [](TGIFPainter& painter) {
    if (painter.ActiveFrame == 0) painter.ActiveFrame = 2;
  };
  std::vector<int> frames;
  for (auto [time, frame] : Paint(*image, 0)) frames.push_back(frame);
  EXPECT_EQ((std::vector<int>{0, 2}), frames);
}

TEST_F(GIFPainterTiming, AnExceptionEndsThePainterAndReachesTheCaller) {
  auto image = Animation({5, 5, 5});
  int ended = 0;
  // The throw at frame 1 must leave Draw and reach the catch below.
  image->OnAfterPaint = [](TGIFPainter& painter) {
    if (painter.ActiveFrame == 1) throw GIFException("painted badly");
  };
  image->OnEndPaint = [&](TGIFPainter&) { ++ended; };
  try {
    Paint(*image, 0);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ("painted badly", e.Message());
  }
  // OnEndPaint is not called when painting ends with an exception.
  EXPECT_EQ(0, ended);
}

TEST(GIFPainter, SynchronousDrawThroughTheCachedBitmapShowsTheLastFrame) {
  // Two 1 x 1 frames, black then grey (3, 3, 3).
  GifBytes gif;
  gif.Header(1, 1, 2);
  // Packed byte 4 and a delay of 1 for each frame, with pixels 0 and 1 from the header's 2-colour
  // table.
  for (int pixel : {0, 1}) gif.Raw({'!', 0xF9, 4, 4, 1, 0, 0, 0}).Descriptor(0, 0, 1, 1).Pixels(2, {pixel});
  LoadResult result = LoadGif(gif.Trailer().bytes);
  TGIFImage& image = *result.image;
  // Only DrawOptAnimate is set, not DrawOptDirect, and this test runs on the real clock.
  image.DrawOptions = DrawOptAnimate;
  TBitmap screen(1, 1, TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  canvas.FillRect({0, 0, 1, 1}, RGBColor(255, 0, 0));
  image.Draw(canvas, {0, 0, 1, 1});
  // Once Draw returns, frame 1's colour has fully replaced the red fill.
  EXPECT_EQ(RGBColor(3, 3, 3), screen.PixelColor(0, 0));
}

}  // namespace
