#pragma once
#include <windows.h>

#include <string>

class TVeltrixModuleOptions;

// A picture of the screen at an exception, saved as an 8-bit palette PNG: the window
// that had the keyboard focus is framed in red and the mouse cursor drawn in.
class TScreenshot {
 public:
  TScreenshot() = default;
  ~TScreenshot() { Release(); }
  TScreenshot(const TScreenshot&) = delete;
  TScreenshot& operator=(const TScreenshot&) = delete;

  // The foreground window alone, or else the whole monitors under the process's visible
  // windows (the desktop when it has none). `focusWindow` and `cursor` are those current
  // at the exception; either may be null.
  void Capture(bool foregroundOnly, HWND focusWindow, HCURSOR cursor);
  // Reduces the picture to 256 colours and writes it as PNG; an empty name does nothing
  // and a failed write is ignored. True when the file was written.
  bool SaveToFile(const std::string& fileName);
  void Release();

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  RECT CaptureArea(bool foregroundOnly);
  void SelectSystemPalette();
  void DrawFocusFrame(HWND focusWindow, const RECT& area);
  void DrawCursor(HCURSOR cursor, const RECT& area);
  void ReduceTo256Colours();
  std::string EncodedPng();

  HWND window_ = nullptr;
  HDC windowDC_ = nullptr;
  HDC memoryDC_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ initialBitmap_ = nullptr;
  HPALETTE palette_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
};

// The one capture of a handling, with the options in force for it; no picture is taken
// for the handling (ScreenshotTaken) until it is saved.
void CaptureScreenshot(const TVeltrixModuleOptions& options, HWND focusWindow, HCURSOR cursor);
// Sets ScreenshotTaken when the file was written.
void SaveScreenshotToFile(const std::string& fileName);
void ReleaseScreenshot();
