#pragma once
#include "graphics/Canvas.h"

// A canvas over a 24-bit bitmap in memory. Stretching picks the nearest source pixel, as
// the platform's colour-on-colour stretch mode does.
class TBitmapCanvas : public TCanvas {
 public:
  // The bitmap is converted to 24 bits; it must outlive the canvas.
  explicit TBitmapCanvas(TBitmap& bitmap);

  void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;
  void StretchDrawMasked(const TRect& rect, const TBitmap& bitmap, const TBitmap& mask) override;
  void FillRect(const TRect& rect, TColor color) override;
  TBitmap CopyArea(const TRect& rect) const override;

 private:
  void Stretch(const TRect& rect, const TBitmap& bitmap, const TBitmap* mask);

  TBitmap& bitmap_;
};
