#pragma once
#include <functional>

#include "graphics/Bitmap.h"

// A drawing surface: a device context of the platform or a bitmap in memory.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // Stretches the bitmap into the rectangle.
  virtual void StretchDraw(const TRect& rect, const TBitmap& bitmap) = 0;
  // Stretches the bitmap into the rectangle, keeping the canvas where the mask (one bit
  // per pixel, the bitmap's size) is set.
  virtual void StretchDrawMasked(const TRect& rect, const TBitmap& bitmap, const TBitmap& mask) = 0;
  virtual void FillRect(const TRect& rect, TColor color) = 0;
  // The pixels of the rectangle as a 24-bit bitmap.
  virtual TBitmap CopyArea(const TRect& rect) const = 0;
  // False once the surface underneath is gone (a released device context).
  virtual bool Valid() const { return true; }

  void Changed() {
    if (OnChange) OnChange();
  }
  std::function<void()> OnChange;
};
