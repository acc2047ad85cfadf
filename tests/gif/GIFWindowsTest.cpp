/*
 * Exercises the GIF picture against Windows GDI: handle error checks, palettes and DIB colour
 * tables, the clipboard, device-context drawing, icons and metafiles turned into frames, and
 * asynchronous painters. Picture builds one small fixed image from bytes, and the fixture
 * registers the GIF format around each test. Asynchronous tests call PumpUntil, which waits on the
 * synchronisation event and runs queued calls until a condition holds.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "GIFTestData.h"
#include "gif/CheckGdiResult.h"
#include "gif/GIFException.h"
#include "gif/GIFPainter.h"
#include "graphics/BitmapCanvas.h"
#include "graphics/BitmapDIBSection.h"
#include "graphics/DCCanvas.h"
#include "graphics/GraphicFormats.h"
#include "rt/RaiseHook.h"
#include "rt/Synchronize.h"
#include "rt/UnwindTables.h"

namespace {

// 4 x 2, red, green, blue, white in a global table; pixels "0 1 2 3 / 3 2 1 0"; frames
// after the first repeat it with the given delays; index 2 transparent.
std::unique_ptr<TGIFImage> Picture(int frames = 1, int delay = 3) {
  GifBytes gif;
  gif.Header(4, 2, 0);
  // Header with no colours leaves the flags byte at offset 10 as zero; 0x81 marks a global table
  // with size field 1, so the next 12 bytes are its four RGB entries.
  gif.bytes[10] = 0x81;
  gif.Raw({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  std::vector<std::pair<int, int>> codes;
  // With minimum code size 2 the clear code is 4 and the end code 5; a clear before each pixel
  // keeps the table empty and every code 3 bits wide.
  for (int p : {0, 1, 2, 3, 3, 2, 1, 0}) codes.push_back({4, 3}), codes.push_back({p, 3});
  codes.push_back({5, 3});
  for (int i = 0; i < frames; ++i)
    gif.Raw({'!', 0xF9, 4, 5, delay, 0, 2, 0}).Descriptor(0, 0, 4, 2).ImageData(2, codes);
  LoadResult result = LoadGif(gif.Trailer().bytes);
  // EXPECT rather than ASSERT, since gtest's fatal assertions work only in functions returning
  // void.
  EXPECT_EQ("", result.error);
  return std::move(result.image);
}

class GIFWindows : public testing::Test {
 protected:
  void SetUp() override { RegisterGIFImageFormat(); }
  void TearDown() override { UnregisterGIFImageFormat(); }
};

TEST_F(GIFWindows, CheckGdiResultRaisesTheSystemText) {
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(brush, CheckGdiResult(brush));
  DeleteObject(brush);
  char expected[256];
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_NOT_ENOUGH_MEMORY, 0, expected,
                 sizeof expected, nullptr);
  std::string text(expected);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // With last error 0 there is no system text, so a fixed message is expected instead.
  for (auto [code, message] : {std::pair<DWORD, std::string>{ERROR_NOT_ENOUGH_MEMORY, text}, {0, "Out of system resources"}}) {
    SetLastError(code);
    try {
      CheckGdiResult(static_cast<HBITMAP>(nullptr));
      ADD_FAILURE() << "no error";
    } catch (const EOutOfResources& e) {
      EXPECT_EQ(message, e.Message()) << code;
    }
  }
}

// Kept out of line so each raise happens inside a function of its own whose start address the test
// knows.
[[gnu::noinline]] void FailsAGraphicsCall() {
  SetLastError(0);
  CheckGdiResult(static_cast<HBRUSH>(nullptr));
}

[[gnu::noinline]] void FailsToDecode() { RaiseGIFError("Invalid GIF data"); }

TEST_F(GIFWindows, ErrorsAreRaisedAtTheCallersAddress) {
  for (void (*caller)() : {&FailsAGraphicsCall, &FailsToDecode}) {
    try {
      caller();
      ADD_FAILURE() << "no error";
    } catch (const Exception&) {
      // The address is stepped back one byte before lookup, so a return address just past a call
      // still falls inside the calling function; the raise must be attributed to the caller, not
      // to CheckGdiResult or RaiseGIFError.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(caller), FunctionStartOf(ExceptAddr() - 1));
    }
  }
}

TEST_F(GIFWindows, PaletteHandlesAndDIBColorTables) {
  auto picture = Picture();
  HPALETTE palette = picture->GlobalColorMap().MakeSystemPalette();
  ASSERT_NE(nullptr, palette);
  TGIFGlobalColorMap taken(nullptr);
  taken.TakeSystemPalette(palette);
  // The checks below run after the handle is deleted, so they pass only if the map kept the
  // entries rather than the handle.
  DeleteObject(palette);
  EXPECT_EQ(4, taken.Count());
  EXPECT_EQ(RGBColor(0, 0, 255), taken.ColorAt(2));
  TBitmap bitmap(2, 2, TPixelFormat::pf8bit);
  bitmap.SetPalette(picture->Palette());
  // An 8-bit bitmap carrying the picture's palette, as a DIB section selected into a memory DC,
  // gives TakeDIBColorTable a colour table to read; index 3 is white.
  TDIBSection section(bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section.Handle());
  TGIFGlobalColorMap table(nullptr);
  table.TakeDIBColorTable(dc);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(RGBColor(255, 255, 255), table.ColorAt(3));
  EXPECT_EQ(nullptr, TGIFGlobalColorMap(nullptr).MakeSystemPalette());
}

TEST_F(GIFWindows, ClipboardRoundTrip) {
  auto picture = Picture(2);
  const TClipboardFormat* registered = TGraphicFormats::FindClipboardFormat(TGIFImage::ClipboardFormat);
  ASSERT_NE(nullptr, registered);
  EXPECT_EQ("TGIFImage", registered->ClassName);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  uint16_t format = 0;
  uintptr_t data = 0, palette = 0;
  // The picture offers a bitmap plus a palette handle; the test deletes the palette, and
  // SetClipboardData gives the bitmap to the clipboard.
  picture->SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(CF_BITMAP, format);
  SetClipboardData(format, reinterpret_cast<HANDLE>(data));
  DeleteObject(reinterpret_cast<HPALETTE>(palette));
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(nullptr));
  TGIFImage fromGif, fromBitmap;
  // Both formats are read back from the reopened clipboard: the GIF format must give the same
  // bytes as the two-frame original, while CF_BITMAP gives a single frame.
  fromGif.LoadFromClipboardFormat(static_cast<uint16_t>(TGIFImage::ClipboardFormat), 0, 0);
  fromBitmap.LoadFromClipboardFormat(CF_BITMAP, 0, 0);
  try {
    fromBitmap.LoadFromClipboardFormat(CF_TEXT, 0, 0);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ("Unsupported clipboard format", e.Message());
  }
  CloseClipboard();
  EXPECT_EQ(SaveGif(*picture), SaveGif(fromGif));
  ASSERT_EQ(1, fromBitmap.Images().Count());
  TGIFSubImage& frame = fromBitmap.Images()[0];
  // The bitmap frame has its own colour map, so pixels are compared as colours, not indices.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(picture->GlobalColorMap().ColorAt(picture->Images()[0].Pixel(x, y)), frame.ActiveColorMap().ColorAt(frame.Pixel(x, y)));
}

// The device-context canvas (masked block transfer, or AND and OR when stretching) draws
// what the in-memory canvas draws.
TEST_F(GIFWindows, DrawingOnADeviceContextMatchesTheMemoryCanvas) {
  auto picture = Picture();
  // Transparency makes index 2 show the background, so the masked paths of both canvases are
  // exercised.
  picture->DrawOptions = DrawOptTransparent;
  // The first rectangle is the picture's own 4 x 2 size at an offset; the second stretches it
  // three times to 12 x 6.
  for (TRect rect : {TRect{1, 1, 5, 3}, TRect{0, 0, 12, 6}}) {
    TBitmap expected(12, 6, TPixelFormat::pf24bit);
    TBitmapCanvas memory(expected);
    // A background colour not in the picture, so a transparent pixel drawn wrongly shows up.
    memory.FillRect({0, 0, 12, 6}, RGBColor(7, 77, 177));
    TDIBSection section(expected);
    picture->Draw(memory, rect);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section.Handle());
    TDCCanvas canvas(dc);
    picture->Draw(canvas, rect);
    const TBitmap drawn = canvas.CopyArea({0, 0, 12, 6});
    SelectObject(dc, old);
    DeleteDC(dc);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 12; ++x) EXPECT_EQ(expected.PixelColor(x, y), drawn.PixelColor(x, y)) << x << "," << y << " in " << rect.Right;
  }
}

TEST_F(GIFWindows, IconsAndMetafilesBecomeTransparentFrames) {
  TGIFImage image;
  image.ColorReduction = 0;  // keep the colours exactly
  HDC screen = GetDC(nullptr);
  // Compatible with the screen DC, since a bitmap made compatible with a fresh memory DC would be
  // monochrome.
  HBITMAP colors = CreateCompatibleBitmap(screen, 8, 8);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, colors);
  const RECT left{0, 0, 4, 8}, right{4, 0, 8, 8};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(memory, &left, red);
  FillRect(memory, &right, black);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  const uint8_t rightHalf[16] = {0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, rightHalf);
  ICONINFO info{TRUE, 0, 0, mask, colors};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(nullptr, icon);
  TGIFSubImage& fromIcon = image.Images()[image.AddFrame(std::make_unique<TGIFSubImage>(&image))];
  fromIcon.AssignIcon(icon);
  // The icon and its bitmaps are freed before the checks, so the frame must already hold its
  // pixels.
  DestroyIcon(icon);
  DeleteObject(mask);
  DeleteObject(colors);
  ASSERT_EQ(8, fromIcon.Width());
  EXPECT_EQ(RGBColor(255, 0, 0), fromIcon.ActiveColorMap().ColorAt(fromIcon.Pixel(1, 1)));
  EXPECT_EQ(fromIcon.TransparentIndex(), fromIcon.Pixel(6, 1));
  EXPECT_NE(fromIcon.TransparentIndex(), fromIcon.Pixel(3, 7));

  // A null reference DC records against the display; only the two squares are painted, so the gap
  // between and around them must come out transparent.
  HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  const RECT first{0, 0, 4, 4}, second{8, 8, 12, 12};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(recorder, &first, red);
  FillRect(recorder, &second, blue);
  HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
  TGIFSubImage& fromMetafile = image.Images()[image.AddFrame(std::make_unique<TGIFSubImage>(&image))];
  fromMetafile.AssignMetafile(metafile);
  DeleteEnhMetaFile(metafile);
  DeleteObject(red), DeleteObject(black), DeleteObject(blue);
  // FillRect leaves out the right and bottom edges, so the blue square covers 8 to 11; a width of
  // at least 11 keeps pixel 10 inside the frame.
  ASSERT_GE(fromMetafile.Width(), 11);
  EXPECT_EQ(RGBColor(255, 0, 0), fromMetafile.ActiveColorMap().ColorAt(fromMetafile.Pixel(1, 1)));
  EXPECT_EQ(RGBColor(0, 0, 255), fromMetafile.ActiveColorMap().ColorAt(fromMetafile.Pixel(10, 10)));
  EXPECT_EQ(fromMetafile.TransparentIndex(), fromMetafile.Pixel(6, 1));
  EXPECT_EQ(fromMetafile.TransparentIndex(), fromMetafile.Pixel(1, 10));
}

// Runs the main thread's synchronised calls until the condition holds or 10 s pass.
bool PumpUntil(const std::function<bool()>& done) {
  // DWORD subtraction wraps, so the elapsed time stays right across a tick counter rollover.
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < 10000) {
    HANDLE event = SyncEvent();
    // Waits at most 10 ms for the event, then runs whatever synchronised calls are queued.
    WaitForSingleObject(event, 10);
    CheckSynchronize();
  }
  return done();
}

TEST_F(GIFWindows, AsynchronousPainterDrawsOnTheMainThread) {
  auto picture = Picture(3);
  TBitmap screen(4, 2, TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  std::vector<int> frames;
  bool onMainThread = true, ended = false;
  const DWORD mainThread = GetCurrentThreadId();
  picture->OnPaint = [&](TGIFPainter& painter) {
    frames.push_back(painter.ActiveFrame);
    onMainThread = onMainThread && GetCurrentThreadId() == mainThread;
  };
  picture->OnEndPaint = [&](TGIFPainter&) { ended = true; };
  // Without a loop option the three frames play once, so the painter ends after frame 2.
  picture->DrawOptions = DrawOptAsync | DrawOptAnimate | DrawOptDirect | DrawOptTransparent;
  picture->Draw(canvas, {0, 0, 4, 2});
  EXPECT_TRUE(PumpUntil([&] { return ended; }));
  EXPECT_EQ((std::vector<int>{0, 1, 2}), frames);
  EXPECT_TRUE(onMainThread);
  EXPECT_TRUE(PumpUntil([&] { return picture->SharedPainters()->Items().empty(); }));
  // The painter that ended has left the picture: drawing again starts a new one.
  ended = false;
  picture->Draw(canvas, {0, 0, 4, 2});
  EXPECT_TRUE(PumpUntil([&] { return ended; }));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1, 2}), frames);
}

TEST_F(GIFWindows, DefaultDrawAnimatesThroughTheCachedBitmap) {
  // Red, then blue, each 4 x 2; the picture's own draw options: asynchronous, into the
  // cached bitmap, which every draw shows.
  GifBytes gif;
  gif.Header(4, 2, 0);
  gif.bytes[10] = 0x81;
  gif.Raw({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  // Two frames of 8 pixels, red (index 0) then blue (index 2); the control extension packs 4,
  // disposal method 1 without transparency, with a delay of 1.
  for (int color : {0, 2}) gif.Raw({'!', 0xF9, 4, 4, 1, 0, 0, 0}).Descriptor(0, 0, 4, 2).Pixels(2, std::vector<int>(8, color));
  LoadResult result = LoadGif(gif.Trailer().bytes);
  TGIFImage& picture = *result.image;
  ASSERT_EQ(TGIFImage().DrawOptions, picture.DrawOptions);
  bool ended = false;
  int changes = 0;
  picture.OnEndPaint = [&](TGIFPainter&) { ended = true; };
  picture.OnChange = [&](TGraphic&) { ++changes; };
  TBitmap screen(8, 4, TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  canvas.FillRect({0, 0, 8, 4}, RGBColor(0, 255, 0));
  picture.Draw(canvas, {0, 0, 8, 4});
  EXPECT_TRUE(PumpUntil([&] { return ended; }));
  EXPECT_GT(changes, 0) << "the painter's drawing asks for the picture to be shown again";
  canvas.FillRect({0, 0, 8, 4}, RGBColor(0, 255, 0));
  picture.Draw(canvas, {0, 0, 8, 4});
  // This draw is not pumped: the far corner of the stretched 8 x 4 rectangle must already show the
  // last frame, blue, from the cached bitmap.
  EXPECT_EQ(RGBColor(0, 0, 255), screen.PixelColor(7, 3));
}

TEST_F(GIFWindows, AsynchronousPainterFailuresGoToTheWarningHandler) {
  auto picture = Picture(3);
  TBitmap screen(4, 2, TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  std::vector<std::string> warnings;
  picture->OnWarning = [&](const void*, int, const std::string& message) { warnings.push_back(message); };
  // An exception thrown while painting frame 1 must reach OnWarning as its message instead of
  // leaving the painter.
  picture->OnPaint = [](TGIFPainter& painter) {
    if (painter.ActiveFrame == 1) throw GIFException("painted badly");
  };
  picture->DrawOptions = DrawOptAsync | DrawOptAnimate | DrawOptDirect;
  picture->Draw(canvas, {0, 0, 4, 2});
  EXPECT_TRUE(PumpUntil([&] { return !warnings.empty(); }));
  EXPECT_EQ(std::vector<std::string>{"painted badly"}, warnings);
}

TEST_F(GIFWindows, OneDrawPainterPerCanvasAndRectangle) {
  auto picture = Picture(2, 1);
  TBitmap screen(8, 4, TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  int starts = 0, painted = 0;
  picture->OnStartPaint = [&](TGIFPainter&) { ++starts; };
  picture->OnPaint = [&](TGIFPainter&) { ++painted; };
  picture->DrawOptions = DrawOptAsync | DrawOptAnimate | DrawOptLoop | DrawOptLoopForever | DrawOptDirect;
  // The first two rectangles are the same and share one painter; the third starts a second, giving
  // 2 starts.
  for (TRect rect : {TRect{0, 0, 4, 2}, TRect{0, 0, 4, 2}, TRect{4, 2, 8, 4}}) {
    picture->Draw(canvas, rect);
    const int before = painted;
    EXPECT_TRUE(PumpUntil([&] { return painted >= before + 2; }));
  }
  EXPECT_EQ(2, starts);
  std::shared_ptr<TGIFPainterList> painters = picture->SharedPainters();
  // The picture goes while its painters still loop forever; they must leave the list on their own.
  picture.reset();
  EXPECT_TRUE(PumpUntil([&] {
    // Read under the list's lock, since painters still running may change it.
    std::lock_guard<std::recursive_mutex> lock(painters->Lock());
    return painters->Items().empty();
  }));
}

TEST_F(GIFWindows, PainterStopsWhenItsDeviceContextGoes) {
  auto picture = Picture(2, 1);
  TBitmap screen(4, 2, TPixelFormat::pf24bit);
  TDIBSection section(screen);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, section.Handle());
  TDCCanvas canvas(dc);
  int painted = 0;
  picture->OnPaint = [&](TGIFPainter&) { ++painted; };
  // Clearing on every pass makes the painter draw through its buffers, which check the canvas.
  picture->DrawOptions = DrawOptAsync | DrawOptAnimate | DrawOptLoop | DrawOptLoopForever | DrawOptDirect |
                         DrawOptValidateCanvas | DrawOptClearOnLoop;
  picture->Draw(canvas, {0, 0, 4, 2});
  EXPECT_TRUE(PumpUntil([&] { return painted >= 2; }));
  // Deleting the DC while the painter loops forever; with canvas validation it must notice and
  // leave the list.
  DeleteDC(dc);
  EXPECT_TRUE(PumpUntil([&] { return picture->SharedPainters()->Items().empty(); }));
}

TEST_F(GIFWindows, PicturesGoWhilePaintersRun) {
  TBitmap screen(4, 2, TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  // Both orders are checked: stopping the painters before the picture goes, and destroying the
  // picture with them still running.
  for (bool stopFirst : {true, false}) {
    auto picture = Picture(2, 1);
    int painted = 0;
    picture->OnPaint = [&](TGIFPainter&) { ++painted; };
    picture->DrawOptions = DrawOptAsync | DrawOptAnimate | DrawOptLoop | DrawOptLoopForever | DrawOptDirect;
    picture->Draw(canvas, {0, 0, 4, 2});
    EXPECT_TRUE(PumpUntil([&] { return painted >= 3; }));
    std::shared_ptr<TGIFPainterList> painters = picture->SharedPainters();
    if (stopFirst) picture->StopPainters();
    picture.reset();
    EXPECT_TRUE(PumpUntil([&] {
      std::lock_guard<std::recursive_mutex> lock(painters->Lock());
      return painters->Items().empty();
    })) << stopFirst;
  }
}

}  // namespace
