#include "gif/GIFOptimizer.h"

#include <algorithm>
#include <mutex>

#include "gif/GIFException.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainterList.h"
#include "gif/GIFUtils.h"
#include "io/MemoryStream.h"

namespace {

int DisposalOf(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
  return control ? int(control->Disposal()) : 0;
}

TGIFGraphicControlExtension& EnsureGraphicControl(TGIFSubImage& frame) {
  if (!frame.GraphicControlExtension()) frame.Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
  return *frame.GraphicControlExtension();
}

bool UsesIndex(const TGIFSubImage& frame, int index) {
  return std::find(frame.Pixels().begin(), frame.Pixels().end(), index) != frame.Pixels().end();
}

bool Contains(const TGIFSubImage& outer, const TGIFSubImage& inner) {
  return inner.Left() >= outer.Left() && inner.Top() >= outer.Top() &&
         inner.Left() + inner.Width() <= outer.Left() + outer.Width() &&
         inner.Top() + inner.Height() <= outer.Top() + outer.Height();
}

class TOptimizer {
 public:
  TOptimizer(TGIFImage& image, uint8_t options) : image_(image), options_(options) {}
  void Run(TColorReduction method);

 private:
  int Count() const { return image_.Images().Count(); }
  TGIFSubImage& Frame(int i) const { return image_.Images()[i]; }
  void Step(bool changed = false);
  void SkipPass() { step_ += Count(); }
  void SortColorMaps();
  void DropNeedlessTransparencyAndDisposal();
  void MergePixels();
  void Merge(TGIFSubImage& frame, TGIFSubImage& previous);
  int ChooseReplacement(TGIFSubImage& frame);
  void CropBorders();
  void Crop(TGIFSubImage& frame);
  void RemoveFrame(int index);
  void RemoveNeedlessExtensions();
  void RemoveNonVisualExtensions(TGIFExtensionList& extensions, bool keepLoop);

  TGIFImage& image_;
  uint8_t options_;
  int step_ = 0, total_ = 0;
};

void TOptimizer::Step(bool changed) {
  ++step_;
  if (changed) image_.ReportProgress(TProgressStage::psRunning, MulDiv(step_, 100, total_), false, "Optimizing...");
}

void TOptimizer::Run(TColorReduction method) {
  total_ = 6 * Count();
  if (options_ & OptimizeColorMaps) SortColorMaps(); else SkipPass();
  if (options_ & OptimizeCleanup) DropNeedlessTransparencyAndDisposal(); else SkipPass(), SkipPass();
  if (options_ & OptimizeMergePixels) MergePixels(); else SkipPass();
  if (options_ & OptimizeCropBorders) CropBorders(); else SkipPass();
  SkipPass();
  if (options_ & OptimizeCleanup)
    RemoveNeedlessExtensions();
  else if ((options_ & OptimizeReduceColors) && method == TColorReduction::rmPalette)
    RaiseGIFError("Invalid reduction method");
}

void TOptimizer::SortColorMaps() {
  if (image_.GlobalColorMap().Count() > 0) image_.GlobalColorMap().SortByUse();
  for (int i = 0; i < Count(); ++i) Step(Frame(i).ColorMap().Count() > 0 && Frame(i).ColorMap().SortByUse());
}

void TOptimizer::DropNeedlessTransparencyAndDisposal() {
  for (int i = 0; i < Count(); ++i) {
    TGIFSubImage& frame = Frame(i);
    const bool unused = frame.Transparent() && !UsesIndex(frame, frame.TransparentIndex());
    if (unused) frame.GraphicControlExtension()->SetTransparent(false);
    Step(unused);
  }
  // A frame that restores its area changes nothing when the next frame covers that area
  // with opaque pixels.
  for (int i = 0; i < Count(); ++i) {
    TGIFSubImage& frame = Frame(i);
    const bool reset = i + 1 < Count() && (DisposalOf(frame) == 2 || DisposalOf(frame) == 3) &&
                       !Frame(i + 1).Transparent() && !Frame(i + 1).Empty() && Contains(Frame(i + 1), frame);
    if (reset) frame.GraphicControlExtension()->SetDisposal(TGIFDisposal::dmNone);
    Step(reset);
  }
}

void TOptimizer::MergePixels() {
  for (int f = Count() - 1; f >= 1; --f) {
    int p = f - 1;
    while (p > 0 && DisposalOf(Frame(p)) == 3) --p;
    Merge(Frame(f), Frame(p));
    Step(true);
  }
  Step();
}

int TOptimizer::ChooseReplacement(TGIFSubImage& frame) {
  TGIFColorMap& local = frame.ColorMap();
  if (local.Count() > 0) return local.Count() < 256 ? local.AppendColor(0) : -1;
  TGIFColorMap& global = image_.GlobalColorMap();
  if (global.Count() < 1 || global.Count() > 255) return -1;
  // Another frame's transparent index serves, unless this frame shows that colour.
  for (int i = 0; i < Count(); ++i) {
    TGIFSubImage& other = Frame(i);
    if (&other != &frame && other.Transparent() && other.ColorMap().Count() == 0 &&
        !UsesIndex(frame, other.TransparentIndex()))
      return other.TransparentIndex();
  }
  return global.AppendColor(0);
}

void TOptimizer::Merge(TGIFSubImage& frame, TGIFSubImage& previous) {
  if (frame.Empty() || previous.Empty() || DisposalOf(previous) == 2 || DisposalOf(previous) == 3) return;
  const int left = std::max(frame.Left(), previous.Left()), top = std::max(frame.Top(), previous.Top());
  const int right = std::min(frame.Left() + frame.Width(), previous.Left() + previous.Width());
  const int bottom = std::min(frame.Top() + frame.Height(), previous.Top() + previous.Height());
  if (left >= right || top >= bottom) return;
  const bool wasTransparent = frame.Transparent();
  int replacement = wasTransparent ? frame.TransparentIndex() : -2;  // -2: not chosen yet
  const TGIFColorMap& ownTable = frame.ActiveColorMap();
  const TGIFColorMap& previousTable = previous.ActiveColorMap();
  const int previousTransparent = previous.TransparentIndex();
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = frame.Scanline(y - frame.Top());
    const uint8_t* below = previous.Scanline(y - previous.Top());
    for (int x = left; x < right; ++x) {
      uint8_t& pixel = row[x - frame.Left()];
      const uint8_t shown = below[x - previous.Left()];
      if (pixel == replacement || shown == previousTransparent) continue;
      const bool same = &ownTable == &previousTable
                            ? pixel == shown
                            : pixel < ownTable.Count() && shown < previousTable.Count() &&
                                  std::equal(ownTable.Triplet(pixel), ownTable.Triplet(pixel) + 3, previousTable.Triplet(shown));
      if (!same) continue;
      if (replacement == -2) replacement = ChooseReplacement(frame);
      if (replacement < 0) return;
      pixel = static_cast<uint8_t>(replacement);
    }
  }
  if (!wasTransparent && replacement >= 0) {
    TGIFGraphicControlExtension& control = EnsureGraphicControl(frame);
    control.SetTransparentColorIndex(static_cast<uint8_t>(replacement));
    control.SetTransparent(true);
  }
  frame.FreeBitmap();
}

void TOptimizer::CropBorders() {
  for (int i = Count() - 1; i >= 0; --i) {
    TGIFSubImage& frame = Frame(i);
    // Restoring to the background clears the whole rectangle: it must keep its size.
    const bool croppable = !frame.Empty() && frame.Transparent() && DisposalOf(frame) != 2;
    if (croppable) Crop(frame), RemoveFrame(i);
    Step(croppable);
  }
}

void TOptimizer::Crop(TGIFSubImage& frame) {
  const int transparent = frame.TransparentIndex();
  int left = frame.Width(), right = -1, top = frame.Height(), bottom = -1;
  for (int y = 0; y < frame.Height(); ++y) {
    const uint8_t* row = frame.Scanline(y);
    for (int x = 0; x < frame.Width(); ++x)
      if (row[x] != transparent) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  }
  if (right < 0) left = right = top = bottom = 0;  // nothing shows: one transparent pixel stays
  std::vector<uint8_t> kept;
  for (int y = top; y <= bottom; ++y) kept.insert(kept.end(), frame.Scanline(y) + left, frame.Scanline(y) + right + 1);
  frame.SetBounds(static_cast<uint16_t>(frame.Left() + left), static_cast<uint16_t>(frame.Top() + top),
                  static_cast<uint16_t>(right - left + 1), static_cast<uint16_t>(bottom - top + 1));
  std::copy(kept.begin(), kept.end(), frame.AllocatePixels(0));
  frame.FreeBitmap();
}

// A frame that shows nothing goes when the time it was shown can go to the frame before
// it (which must then stay on screen unchanged, so it must not restore its area) and its
// extensions (a loop extension, say) can move on; the picture keeps at least one frame.
void TOptimizer::RemoveFrame(int index) {
  TGIFSubImage& frame = Frame(index);
  const bool blank = frame.Width() == 1 && frame.Height() == 1 && frame.Pixels()[0] == frame.TransparentIndex();
  if (!blank || index == 0 || DisposalOf(Frame(index - 1)) >= 2) return;
  const int delay = frame.GraphicControlExtension()->Delay();
  if (delay > 0) {
    TGIFGraphicControlExtension& control = EnsureGraphicControl(Frame(index - 1));
    control.SetDelay(static_cast<uint16_t>(std::min(control.Delay() + delay, 0xFFFF)));
  }
  TMemoryStream moved;
  for (int i = 0; i < frame.Extensions().Count(); ++i)
    if (frame.Extensions()[i].Kind() != TGIFExtensionKind::GraphicControl) frame.Extensions()[i].SaveToStream(moved);
  const bool last = index + 1 == Count();
  TGIFExtensionList& target = last ? image_.Images().TrailingExtensions() : Frame(index + 1).Extensions();
  target.SaveToStream(moved);
  WriteByte(moved, ';');
  moved.SetPosition(0);
  target.Clear();
  target.LoadFromStream(moved);
  image_.Images().Delete(index);
}

void TOptimizer::RemoveNonVisualExtensions(TGIFExtensionList& extensions, bool keepLoop) {
  for (int e = extensions.Count() - 1; e >= 0; --e) {
    const TGIFExtensionKind kind = extensions[e].Kind();
    if (kind == TGIFExtensionKind::Comment || kind == TGIFExtensionKind::Text || kind == TGIFExtensionKind::UnknownApp ||
        kind == TGIFExtensionKind::Unknown || (kind == TGIFExtensionKind::NSLoop && !keepLoop))
      extensions.Delete(e);
  }
}

void TOptimizer::RemoveNeedlessExtensions() {
  RemoveNonVisualExtensions(image_.Images().TrailingExtensions(), false);
  for (int i = Count() - 1; i >= 0; --i) {
    TGIFSubImage& frame = Frame(i);
    RemoveNonVisualExtensions(frame.Extensions(), i == 0 && Count() > 1);
    const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
    if (control && !control->Transparent() && !control->UserInput() &&
        ((control->Delay() == 0 && DisposalOf(frame) <= 1) || Count() == 1)) {
      for (int e = frame.Extensions().Count() - 1; e >= 0; --e)
        if (&frame.Extensions()[e] == control) frame.Extensions().Delete(e);
    }
    if (frame.Empty() && frame.Extensions().Count() == 0 && Count() > 1) image_.Images().Delete(i);
    Step(true);
  }
}

}  // namespace

void OptimizeImage(TGIFImage& image, uint8_t options, TColorReduction method, int, TDitherMode) {
  if (image.Empty()) return;
  image.StopPainters();
  std::lock_guard<std::recursive_mutex> lock(image.SharedPainters()->Lock());
  image.ReportProgress(TProgressStage::psStarting, 0, false, "Optimizing...");
  try {
    TOptimizer(image, options).Run(method);
  } catch (...) {
    image.ReportProgress(TProgressStage::psEnding, 0, true, "Optimizing...");
    image.Changed();
    throw;
  }
  image.ReportProgress(TProgressStage::psEnding, 100, true, "Optimizing...");
  image.Changed();
}
