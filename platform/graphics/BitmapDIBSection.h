#pragma once
#include <windows.h>

#include "graphics/Bitmap.h"

// The Windows side of TBitmap: a DIB section holding a copy of the bitmap's pixels and
// palette, for drawing with GDI.
class TDIBSection {
 public:
  explicit TDIBSection(const TBitmap& bitmap);
  ~TDIBSection();
  TDIBSection(const TDIBSection&) = delete;
  TDIBSection& operator=(const TDIBSection&) = delete;

  HBITMAP Handle() const { return handle_; }
  // Stretches the bitmap into the rectangle of the device context.
  void Draw(HDC dc, const TRect& rect) const;
  // Copies the section's pixels back into a bitmap of its size and format.
  void CopyTo(TBitmap& bitmap) const;

 private:
  HBITMAP handle_ = nullptr;
  uint8_t* pixels_ = nullptr;
  int32_t width_, height_;
};
