#pragma once
#include <windows.h>

#include "graphics/Canvas.h"

// A canvas on a device context of the platform (a window's, a printer's or a memory
// context); the context stays the caller's.
class TDCCanvas : public TCanvas {
 public:
  explicit TDCCanvas(HDC dc) : dc_(dc) {}

  void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;
  // Equal sizes on the NT family: one masked block transfer. Otherwise the mask is
  // stretched with AND and the colours, made black where transparent, with OR.
  void StretchDrawMasked(const TRect& rect, const TBitmap& bitmap, const TBitmap& mask) override;
  void FillRect(const TRect& rect, TColor color) override;
  TBitmap CopyArea(const TRect& rect) const override;
  bool Valid() const override { return GetObjectType(dc_) != 0; }
  HDC Handle() const { return dc_; }

 private:
  HDC dc_;
};
