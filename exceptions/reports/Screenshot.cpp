/*
 * Captures part of the screen into a GDI memory bitmap, marks the focused window and the cursor on
 * it, reduces it to 256 colours and saves it as PNG. Capture holds a window DC, a memory DC, the
 * bitmap and sometimes a palette until Release or the next Capture. SaveToFile needs an earlier
 * Capture and returns false without one. The free functions keep one shared screenshot for the
 * handling and set ScreenshotTaken only after a save succeeds.
 */
#include "reports/Screenshot.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "capture/EngineSystem.h"
#include "io/FileStream.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/OctreeQuantizer.h"
#include "reports/PngWriter.h"
#include "reports/ReportFileNames.h"
#include "rt/RemadeAfterExit.h"

namespace {

// The header is followed directly by a 256-entry colour table, the layout that is cast to
// BITMAPINFO.
struct TPaletteBitmapInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colours[256];
};

// A positive height makes a bottom-up DIB, with the lowest row stored first. An 8-bit header
// declares all 256 table entries as used.
BITMAPINFOHEADER BitmapHeader(int width, int height, WORD bitCount) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  header.biCompression = BI_RGB;
  header.biClrUsed = bitCount == 8 ? 256 : 0;
  return header;
}

TPaletteBitmapInfo PaletteBitmapInfo(int width, int height) { return {BitmapHeader(width, height, 8), {}}; }

// The monitors nearest the corners of the process's windows, whole; the desktop when the
// process shows no window.
RECT WholeMonitorsUnderProcessWindows() {
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  const RECT windows = ProcessWindowsRect(GetCurrentProcessId());
  // Left and right both -1 are taken to mean that the process shows no window.
  if (windows.right == -1 && windows.left == -1) return desktop;
  MONITORINFO first{}, last{};
  first.cbSize = last.cbSize = sizeof(MONITORINFO);
  if (!GetMonitorInfoA(MonitorFromPoint({windows.left, windows.top}, MONITOR_DEFAULTTONEAREST), &first) ||
      !GetMonitorInfoA(MonitorFromPoint({windows.right, windows.bottom}, MONITOR_DEFAULTTONEAREST), &last))
    return desktop;
  // The area runs from the first monitor's top-left corner to the last monitor's bottom-right. For
  // example, two side-by-side monitors spanning 0..1920 and 1920..3840 give 0..3840.
  return {first.rcMonitor.left, first.rcMonitor.top, last.rcMonitor.right, last.rcMonitor.bottom};
}

}  // namespace

RECT TScreenshot::CaptureArea(bool foregroundOnly) {
  RECT area{};
  // The foreground window is used only when it exists and its rectangle can be read; otherwise the
  // desktop is captured.
  if (foregroundOnly && (window_ = GetForegroundWindow()) && GetWindowRect(window_, &area)) {
    windowDC_ = GetWindowDC(window_);
    return area;
  }
  window_ = GetDesktopWindow();
  windowDC_ = GetWindowDC(window_);
  return WholeMonitorsUnderProcessWindows();
}

void TScreenshot::Capture(bool foregroundOnly, HWND focusWindow, HCURSOR cursor) {
  Release();
  const RECT area = CaptureArea(foregroundOnly);
  // The foreground window is read from its own DC, the desktop at the area's corner.
  const POINT source = window_ == GetDesktopWindow() ? POINT{area.left, area.top} : POINT{0, 0};
  // Each side is at least one pixel.
  width_ = std::max<int>(area.right - area.left, 1);
  height_ = std::max<int>(area.bottom - area.top, 1);
  // Rounds the row up to a multiple of 4 bytes. Example: width 101 gives (808 + 31) & ~31 = 832
  // bits, which is 104 bytes.
  stride_ = ((width_ * 8 + 31) & ~31) / 8;
  memoryDC_ = CreateCompatibleDC(windowDC_);
  // The bitmap is stride_ pixels wide, which matches the 8-bit layout of stride_ width used later.
  bitmap_ = CreateCompatibleBitmap(windowDC_, stride_, height_);
  initialBitmap_ = SelectObject(memoryDC_, bitmap_);
  // On palette devices the system palette is selected into the memory DC before the blit.
  if (GetDeviceCaps(windowDC_, RASTERCAPS) & RC_PALETTE) SelectSystemPalette();
  BitBlt(memoryDC_, 0, 0, width_, height_, windowDC_, source.x, source.y, SRCCOPY);
  DrawFocusFrame(focusWindow, area);
  DrawCursor(cursor, area);
}

void TScreenshot::SelectSystemPalette() {
  struct {
    WORD Version = 0x300;
    WORD Count = 256;
    PALETTEENTRY Entries[256] = {};
  } logical;
  // If no system palette entries can be read, no palette is made and the blit runs without one.
  if (GetSystemPaletteEntries(windowDC_, 0, 256, logical.Entries) == 0) return;
  palette_ = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
  if (palette_) SelectPalette(memoryDC_, palette_, FALSE);
}

// The window's screen rectangle is shifted into capture coordinates. Two nested one-pixel frames
// draw a red border two pixels wide.
void TScreenshot::DrawFocusFrame(HWND focusWindow, const RECT& area) {
  RECT frame;
  if (!focusWindow || !GetWindowRect(focusWindow, &frame)) return;
  OffsetRect(&frame, -area.left, -area.top);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FrameRect(memoryDC_, &frame, red);
  InflateRect(&frame, -1, -1);
  FrameRect(memoryDC_, &frame, red);
  DeleteObject(red);
}

void TScreenshot::DrawCursor(HCURSOR cursor, const RECT& area) {
  POINT position;
  ICONINFO info{};
  // GetIconInfo creates mask and colour bitmaps that the caller must delete, which the next two
  // lines do.
  if (!cursor || !GetCursorPos(&position) || !GetIconInfo(cursor, &info)) return;
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  // The cursor's hotspot is placed at the pointer's position within the capture, and the cursor is
  // drawn at 32 by 32.
  DrawIconEx(memoryDC_, position.x - area.left - static_cast<int>(info.xHotspot),
             position.y - area.top - static_cast<int>(info.yHotspot), cursor, 32, 32, 0, nullptr, DI_NORMAL);
}

// The octree's colours become the table of an 8-bit DIB section that takes the place of
// the capture; GDI maps every pixel to its nearest entry.
void TScreenshot::ReduceTo256Colours() {
  BITMAPINFO rowInfo{BitmapHeader(width_, height_, 24), {}};
  // The 24-bit row buffer is rounded up to a multiple of 4 bytes.
  std::vector<uint8_t> row(((width_ * 24 + 31) / 32) * 4);
  TOctreeQuantizer quantizer;
  SelectObject(memoryDC_, initialBitmap_);  // GetDIBits wants the bitmap out of every DC
  for (int top = 0; top < height_; ++top) {
    // With a bottom-up DIB, scan line height_ - 1 - top is the top-th row from the top. Colours
    // therefore reach the octree top row first, and that order decides which branches get folded.
    // A row that fails to read is skipped.
    if (GetDIBits(memoryDC_, bitmap_, height_ - 1 - top, 1, row.data(), &rowInfo, DIB_RGB_COLORS) == 0) continue;
    // 24-bit DIB rows are stored blue, green, red, so the bytes are swapped into red, green, blue.
    // Only width_ pixels are read, not the stride's extra columns.
    for (int x = 0; x < width_; ++x) quantizer.AddColour(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
  }
  SelectObject(memoryDC_, bitmap_);

  TPaletteBitmapInfo info = PaletteBitmapInfo(stride_, height_);
  const std::vector<TQuantizedColour> colours = quantizer.ColourTable();
  // Entries beyond the octree's colours stay zero, which is black.
  for (size_t i = 0; i < colours.size(); ++i) info.Colours[i] = {colours[i].Blue, colours[i].Green, colours[i].Red, 0};
  void* bits = nullptr;
  HBITMAP reduced = CreateDIBSection(memoryDC_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  // If the DIB section cannot be made, the capture stays unreduced.
  if (!reduced) return;
  HDC reducedDC = CreateCompatibleDC(memoryDC_);
  HGDIOBJ previous = SelectObject(reducedDC, reduced);
  BitBlt(reducedDC, 0, 0, width_, height_, memoryDC_, 0, 0, SRCCOPY);
  SelectObject(reducedDC, previous);
  DeleteDC(reducedDC);
  // The reduced bitmap is selected in before the old one is deleted, so the bitmap being deleted
  // is never in a DC.
  SelectObject(memoryDC_, reduced);
  DeleteObject(bitmap_);
  bitmap_ = reduced;
}

std::string TScreenshot::EncodedPng() {
  ReduceTo256Colours();
  // The table is filled in by GetDIBits, so the PNG palette is the one stored with the bitmap.
  TPaletteBitmapInfo info = PaletteBitmapInfo(stride_, height_);
  std::vector<uint8_t> pixels(static_cast<size_t>(stride_) * height_);
  SelectObject(memoryDC_, initialBitmap_);
  GetDIBits(memoryDC_, bitmap_, 0, height_, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  SelectObject(memoryDC_, bitmap_);
  TIndexedPicture picture;
  picture.Width = width_;
  picture.Height = height_;
  picture.Stride = stride_;
  // GetDIBits returns the positive-height layout, with the lowest row first.
  picture.BottomUp = true;
  picture.Pixels = pixels.data();
  for (int i = 0; i < 256; ++i)
    picture.Palette[i] = {info.Colours[i].rgbRed, info.Colours[i].rgbGreen, info.Colours[i].rgbBlue};
  return EncodePng(picture);
}

bool TScreenshot::SaveToFile(const std::string& fileName) {
  // Without a capture or a file name nothing is written. Any exception from encoding or writing
  // becomes false.
  if (fileName.empty() || !memoryDC_) return false;
  try {
    const std::string png = EncodedPng();
    TFileStream(fileName, fmCreate).WriteText(png);
    return true;
  } catch (...) {
    return false;  // the picture is a courtesy attachment
  }
}

void TScreenshot::Release() {
  // The initial bitmap is put back before the DC is deleted, so the bitmap can then be deleted on
  // its own.
  if (memoryDC_) {
    SelectObject(memoryDC_, initialBitmap_);
    DeleteDC(memoryDC_);
  }
  if (palette_) DeleteObject(palette_);
  if (bitmap_) DeleteObject(bitmap_);
  // ReleaseDC needs window_, so it runs before window_ is cleared.
  if (windowDC_) ReleaseDC(window_, windowDC_);
  window_ = nullptr;
  windowDC_ = memoryDC_ = nullptr;
  bitmap_ = nullptr;
  initialBitmap_ = nullptr;
  palette_ = nullptr;
  width_ = height_ = stride_ = 0;
}

namespace {
std::unique_ptr<TScreenshot> handlingScreenshot;
const TRemadeAfterExit handlingScreenshotRemade(handlingScreenshot);
}

void CaptureScreenshot(const TVeltrixModuleOptions& options, HWND focusWindow, HCURSOR cursor) {
  // Cleared first so that a save of an earlier capture does not count for this one. The object is
  // created once and reused.
  ScreenshotTaken = false;
  if (!handlingScreenshot) handlingScreenshot = std::make_unique<TScreenshot>();
  handlingScreenshot->Capture(options.SendOptions() & soScreenshotActiveWindowOnly, focusWindow, cursor);
}

void SaveScreenshotToFile(const std::string& fileName) {
  CreateReportTempFolder();
  // The flag is set only when the save succeeded.
  if (handlingScreenshot && handlingScreenshot->SaveToFile(fileName)) ScreenshotTaken = true;
}

void ReleaseScreenshot() { handlingScreenshot.reset(); }
