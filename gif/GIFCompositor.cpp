/*
 * Decides once, from the disposal methods of all frames, which buffers painting needs, then paints
 * one frame per call. When no frame restores its area, frames go straight onto the canvas.
 * Otherwise each frame is drawn into the backup bitmap, which is then stretched onto the canvas.
 * Clearing after a frame happens in the backup, so it only shows when the next frame is painted.
 */
#include "gif/GIFCompositor.h"

#include <set>

#include "gif/GIFImage.h"
#include "graphics/BitmapCanvas.h"

TColor TGIFCompositor::WindowColor = RGBColor(255, 255, 255);

namespace {

int DisposalOf(TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
  // A frame without a graphic control extension counts as disposal 0.
  return control ? int(control->Disposal()) : 0;
}

void CopyArea(TBitmap& target, TBitmap& source, const TRect& area) {
  TBitmapCanvas(target).StretchDraw(area, TBitmapCanvas(source).CopyArea(area));
}

}  // namespace

TGIFCompositor::TGIFCompositor(TGIFImage& image, uint16_t options, const TRect& rect, TCanvas& canvas)
    : image_(image), options_(options), rect_(rect), canvas_(canvas) {
  // An override wins. A picture without a global table has no background entry, so the window
  // colour is used.
  if (image.BackgroundColorOverride != kNoBackgroundOverride)
    background_ = image.BackgroundColorOverride;
  else if (image.GlobalColorMap().Count() == 0)
    background_ = WindowColor;
  else
    background_ = image.BackgroundColor();
  std::set<int> disposals;
  for (int i = 0; i < image.Images().Count(); ++i) disposals.insert(DisposalOf(image.Images()[i]));
  // Clearing on each loop works like a frame restoring to the background.
  if (options & DrawOptClearOnLoop) disposals.insert(2);
  const bool restores = disposals.count(2) || disposals.count(3);
  // Over a transparent picture, restoring to the background means restoring to the canvas as it is
  // now.
  if (disposals.count(2) && (options & DrawOptTransparent))
    backgroundImage_ = std::make_unique<TBitmap>(canvas.CopyArea(rect));
  if (restores) {
    backup_ = std::make_unique<TBitmap>(canvas.CopyArea(rect));
    frameBuffer_ = std::make_unique<TBitmap>(Area().Right, Area().Bottom, TPixelFormat::pf24bit);
  }
}

void TGIFCompositor::PaintPlain(int index) {
  image_.Images()[index].Draw(canvas_, rect_, options_ & DrawOptTile, options_ & DrawOptTransparent);
}

bool TGIFCompositor::Paint(int index, int disposal, int previousDisposal) {
  if (Buffered()) return PaintBuffered(index, disposal, previousDisposal);
  PaintPlain(index);
  return true;
}

bool TGIFCompositor::PaintBuffered(int index, int disposal, int previousDisposal) {
  if ((options_ & DrawOptValidateCanvas) && !canvas_.Valid()) return false;
  if ((options_ & DrawOptClearOnLoop) && index == 0) ClearAll();
  TGIFSubImage& frame = image_.Images()[index];
  const bool tile = options_ & DrawOptTile, transparent = options_ & DrawOptTransparent;
  if (disposal <= 2) {
    TBitmapCanvas target(*backup_);
    frame.Draw(target, Area(), tile, transparent);
    canvas_.StretchDraw(rect_, *backup_);
    // The frame is cleared in the backup only after being shown, so it stays visible until the
    // next frame is drawn over the cleared area.
    if (disposal == 2) ClearFrameArea(index);
  } else if (disposal == 3 && previousDisposal <= 1) {
    frame.Draw(canvas_, rect_, tile, transparent);
  } else if (disposal == 3) {
    frameBuffer_->Assign(*backup_);
    TBitmapCanvas target(*frameBuffer_);
    frame.Draw(target, Area(), tile, transparent);
    canvas_.StretchDraw(rect_, *frameBuffer_);
  }
  return true;
}

void TGIFCompositor::ClearAll() {
  if (backgroundImage_)
    backup_->Assign(*backgroundImage_);
  else
    TBitmapCanvas(*backup_).FillRect(Area(), background_);
}

void TGIFCompositor::ClearFrameArea(int index) {
  TBitmapCanvas target(*backup_);
  const TGIFSubImage& frame = image_.Images()[index];
  const bool tile = options_ & DrawOptTile;
  if (backgroundImage_) {
    frame.ForEachPlace(Area(), tile, [&](const TRect& place) { CopyArea(*backup_, *backgroundImage_, place); });
    return;
  }
  const bool tiledPart = tile && frame.Width() != image_.Width() && frame.Height() != image_.Height();
  const TColor color = tiledPart && image_.BackgroundColorOverride != kNoBackgroundOverride
                           ? image_.BackgroundColorOverride
                           : background_;
  frame.ForEachPlace(Area(), tile, [&](const TRect& place) { target.FillRect(place, color); });
}
