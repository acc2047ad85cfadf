#pragma once
#include <memory>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

class TGIFImage;

// Paints the frames of a picture one after another onto a canvas rectangle as their
// disposal methods ask. When a frame restores to the background or to the previous
// picture, a backup buffer holds what the next frame is drawn over; a frame that restores
// to the previous picture while the screen differs from the backup is composed in a frame
// buffer; with transparency the canvas's area as it was at the start is the background.
class TGIFCompositor {
 public:
  TGIFCompositor(TGIFImage& image, uint16_t options, const TRect& rect, TCanvas& canvas);

  // Whether frames go through the backup buffer or straight onto the canvas (when no
  // frame restores its area).
  bool Buffered() const { return backup_ != nullptr; }
  // Draws the frame by its disposal method and the previous frame's; false when the
  // canvas is no longer valid (with DrawOptValidateCanvas).
  bool Paint(int index, int disposal, int previousDisposal);
  TColor BackgroundColor() const { return background_; }

  // The platform's window colour, used as the background of a picture without a global
  // colour table; the Windows start-up sets it from the system.
  static TColor WindowColor;

 private:
  TRect Area() const { return {0, 0, rect_.Right - rect_.Left, rect_.Bottom - rect_.Top}; }
  void PaintPlain(int index);
  bool PaintBuffered(int index, int disposal, int previousDisposal);
  void ClearAll();
  void ClearFrameArea(int index);

  TGIFImage& image_;
  uint16_t options_;
  TRect rect_;
  TCanvas& canvas_;
  TColor background_;
  std::unique_ptr<TBitmap> backup_, frameBuffer_, backgroundImage_;
};
