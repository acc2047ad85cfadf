#include "gif/GIFOptimizer.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "gif/GIFException.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "gif/GIFPainterList.h"
#include "gif/GIFUtils.h"
#include "io/MemoryStream.h"

namespace {

int DisposalOf(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
  return control ? int(control->Disposal()) : 0;
}

int DelayOf(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
  return control ? control->Delay() : 0;
}

std::array<bool, 256> UsedIndexes(const TGIFSubImage& frame) {
  std::array<bool, 256> used{};
  for (uint8_t pixel : frame.Pixels()) used[pixel] = true;
  return used;
}

bool UsesIndex(const TGIFSubImage& frame, int index) { return UsedIndexes(frame)[index]; }

bool Contains(const TGIFSubImage& outer, const TGIFSubImage& inner) {
  return inner.Left() >= outer.Left() && inner.Top() >= outer.Top() &&
         inner.Left() + inner.Width() <= outer.Left() + outer.Width() &&
         inner.Top() + inner.Height() <= outer.Top() + outer.Height();
}

int64_t SavedSize(TGIFSubImage& frame) {
  TMemoryStream stream;
  frame.SaveToStream(stream);
  return stream.Size();
}

// Saving and loading inside Optimize tell nobody of their progress or warnings.
class TQuietPicture {
 public:
  explicit TQuietPicture(TGIFImage& image) : image_(image), progress_(image.OnProgress), warning_(image.OnWarning) {
    image.OnProgress = nullptr, image.OnWarning = nullptr;
  }
  ~TQuietPicture() { image_.OnProgress = progress_, image_.OnWarning = warning_; }
  TQuietPicture(const TQuietPicture&) = delete;
  TQuietPicture& operator=(const TQuietPicture&) = delete;

 private:
  TGIFImage& image_;
  TProgressEvent progress_;
  TGIFWarning warning_;
};

std::vector<uint8_t> Saved(TGIFImage& image) {
  TQuietPicture quiet(image);
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}

// Loads the picture back from what it saved: it looked like this before.
void Restore(TGIFImage& image, const std::vector<uint8_t>& saved) {
  TQuietPicture quiet(image);
  TMemoryStream stream(saved);
  image.LoadFromStream(stream);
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
  // Other decoders carry the last graphic control extension's disposal and delay into a
  // frame without one; these are what they carry into frame i.
  int CarriedDisposal(int i) const;
  bool CarriesDefaults(int i) const { return CarriedDisposal(i) <= 1 && CarriedDelay(i) == 0; }
  int CarriedDelay(int i) const;
  // Yet other decoders take an unspecified disposal (0, or no extension) from the last
  // frame that specified one.
  int InheritedDisposal(int i) const;
  // The frame's disposal as every decoder sees it (1 for leaving it in place), -1 where
  // they disagree.
  int AgreedDisposal(int i) const;
  // Some decoder restores the frame's area to the background; those that inherit the
  // disposal fill it by the frame's own transparency, transparent or the background colour.
  bool DisposedToBackground(int i) const;
  bool KeepUnlessLarger(TGIFSubImage& frame, const std::function<void()>& change);
  void SortColorMaps();
  bool PixelsWithinTable(const TGIFColorMap& table) const;
  void DropNeedlessTransparencyAndDisposal();
  bool DisposalChangesNothing(int i) const;
  void MergePixels();
  void Merge(int f, int p);
  int ChooseReplacement(TGIFSubImage& frame);
  void CropBorders();
  bool Croppable(int i) const;
  void Crop(TGIFSubImage& frame);
  void RemoveFrame(int index);
  void RemoveNeedlessExtensions();
  bool GraphicControlChangesNothing(int i) const;
  void RemoveNonVisualExtensions(TGIFExtensionList& extensions, bool& keepLoop);

  TGIFImage& image_;
  uint8_t options_;
  int step_ = 0, total_ = 0;
  // The painter shows frames of undefined disposal only while no frame restores its
  // area: with such frames about, no restoring frame may go or stop restoring.
  bool undefinedDisposals_ = false;
};

void TOptimizer::Step(bool changed) {
  ++step_;
  if (changed) image_.ReportProgress(TProgressStage::psRunning, MulDiv(step_, 100, total_), false, "Optimizing...");
}

void TOptimizer::Run(TColorReduction method) {
  total_ = 6 * Count();
  for (int i = 0; i < Count(); ++i) undefinedDisposals_ = undefinedDisposals_ || DisposalOf(Frame(i)) > 3;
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

int TOptimizer::CarriedDisposal(int i) const {
  while (--i >= 0)
    if (Frame(i).GraphicControlExtension()) return DisposalOf(Frame(i));
  return 0;
}

int TOptimizer::CarriedDelay(int i) const {
  while (--i >= 0)
    if (Frame(i).GraphicControlExtension()) return DelayOf(Frame(i));
  return 0;
}

int TOptimizer::InheritedDisposal(int i) const {
  for (; i >= 0; --i)
    if (const int disposal = DisposalOf(Frame(i))) return disposal;
  return 0;
}

int TOptimizer::AgreedDisposal(int i) const {
  const auto leaving = [](int disposal) { return std::max(disposal, 1); };
  const int own = leaving(DisposalOf(Frame(i)));
  const int carried = Frame(i).GraphicControlExtension() ? own : leaving(CarriedDisposal(i));
  return own == carried && own == leaving(InheritedDisposal(i)) ? own : -1;
}

bool TOptimizer::DisposedToBackground(int i) const {
  return DisposalOf(Frame(i)) == 2 || InheritedDisposal(i) == 2 ||
         (!Frame(i).GraphicControlExtension() && CarriedDisposal(i) == 2);
}

// Runs the change on the frame and undoes it when the frame then saves larger.
bool TOptimizer::KeepUnlessLarger(TGIFSubImage& frame, const std::function<void()>& change) {
  TGIFSubImage before(&image_);
  before.Assign(frame);
  const int64_t size = SavedSize(frame);
  change();
  if (SavedSize(frame) <= size) return true;
  frame.Assign(before);
  return false;
}

// Sorting permutes the indexes, which costs nothing in the compressed data, and drops
// unused colours. A table that some pixels index beyond stays as it is: what decoders
// show for those pixels may depend on the table's order and size. So do all tables
// where the background shows (around or through the first frame, or where a frame
// restores to it): other decoders fill it with a colour chosen by index.
void TOptimizer::SortColorMaps() {
  const TGIFSubImage& first = Frame(0);
  bool backgroundShows = first.Transparent() || first.Width() != image_.Width() || first.Height() != image_.Height();
  for (int i = 0; i < Count(); ++i) backgroundShows = backgroundShows || DisposalOf(Frame(i)) == 2;
  if (backgroundShows) return SkipPass();
  TGIFColorMap& global = image_.GlobalColorMap();
  if (global.Count() > 0 && PixelsWithinTable(global)) global.SortByUse();
  for (int i = 0; i < Count(); ++i) {
    TGIFColorMap& local = Frame(i).ColorMap();
    Step(local.Count() > 0 && PixelsWithinTable(local) && local.SortByUse());
  }
}

bool TOptimizer::PixelsWithinTable(const TGIFColorMap& table) const {
  for (int i = 0; i < Count(); ++i) {
    const TGIFSubImage& frame = Frame(i);
    if (&frame.ActiveColorMap() != &table || frame.Pixels().empty()) continue;
    if (*std::max_element(frame.Pixels().begin(), frame.Pixels().end()) >= table.Count()) return false;
  }
  return true;
}

// Other decoders start the animation on nothing when the first frame is transparent and
// on the background colour otherwise, and some composite all later frames with or without
// transparency by it: the first frame's transparency stays in an animation and where it
// leaves part of the screen uncovered. A frame restored to the background keeps it too,
// as some decoders fill the area by it.
void TOptimizer::DropNeedlessTransparencyAndDisposal() {
  for (int i = 0; i < Count(); ++i) {
    TGIFSubImage& frame = Frame(i);
    const bool covers = frame.Width() == image_.Width() && frame.Height() == image_.Height();
    const bool needless = i > 0 ? !DisposedToBackground(i) : covers && Count() == 1;
    const bool unused = frame.Transparent() && !UsesIndex(frame, frame.TransparentIndex()) && needless;
    if (unused) frame.GraphicControlExtension()->SetTransparent(false);
    Step(unused);
  }
  for (int i = 0; i < Count(); ++i) {
    const bool reset = DisposalChangesNothing(i);
    if (reset) Frame(i).GraphicControlExtension()->SetDisposal(TGIFDisposal::dmNone);
    Step(reset);
  }
}

// A frame that restores its area changes nothing when the next frame covers that area
// with opaque pixels and then leaves or clears it (restoring the previous picture would
// bring back what this frame restored). The next frame's own extension stops other
// decoders from carrying this disposal further; so must its disposal, where decoders
// inherit an unspecified one.
bool TOptimizer::DisposalChangesNothing(int i) const {
  if (i + 1 >= Count() || (DisposalOf(Frame(i)) != 2 && DisposalOf(Frame(i)) != 3) || undefinedDisposals_) return false;
  const TGIFSubImage& next = Frame(i + 1);
  return next.GraphicControlExtension() && (DisposalOf(next) == 1 || DisposalOf(next) == 2) && !next.Transparent() &&
         !next.Empty() && Contains(next, Frame(i));
}

void TOptimizer::MergePixels() {
  for (int f = Count() - 1; f >= 1; --f) {
    int p = f - 1;
    while (p > 0 && DisposalOf(Frame(p)) == 3) --p;
    Merge(f, p);
    Step(true);
  }
  Step();
}

// A frame without a local table takes another frame's transparent index, or black in the
// global table's padding (which is written anyway); a local table may grow. Else any
// index the frame does not show serves. -1 when none does.
int TOptimizer::ChooseReplacement(TGIFSubImage& frame) {
  const std::array<bool, 256> used = UsedIndexes(frame);
  const bool local = frame.ColorMap().Count() > 0;
  TGIFColorMap& table = local ? static_cast<TGIFColorMap&>(frame.ColorMap()) : image_.GlobalColorMap();
  if (table.Count() < 1) return -1;
  for (int i = 0; i < Count() && !local; ++i) {
    const TGIFSubImage& other = Frame(i);
    if (&other != &frame && other.Transparent() && other.ColorMap().Count() == 0 &&
        other.TransparentIndex() < table.Count() && !used[other.TransparentIndex()])
      return other.TransparentIndex();
  }
  if (table.Count() < (1 << table.TableBits()) && !used[table.Count()]) return table.AppendColor(0);
  for (int i = 0; i < table.Count(); ++i)
    if (!used[i]) return i;
  return local && table.Count() < 256 && !used[table.Count()] ? table.AppendColor(0) : -1;
}

// Pixels of frame f that show what frame p left on screen become transparent, where that
// does not make the frame save larger (cropped too, when that is asked for).
void TOptimizer::Merge(int f, int p) {
  TGIFSubImage& frame = Frame(f);
  TGIFSubImage& previous = Frame(p);
  if (frame.Empty() || previous.Empty() || AgreedDisposal(p) != 1) return;
  // A new graphic control extension must not change what other decoders carry into it,
  // nor new transparency how they fill the frame's area when restoring the background.
  if (!frame.GraphicControlExtension() && !CarriesDefaults(f)) return;
  if (!frame.Transparent() && DisposedToBackground(f)) return;
  const int left = std::max(frame.Left(), previous.Left()), top = std::max(frame.Top(), previous.Top());
  const int right = std::min(frame.Left() + frame.Width(), previous.Left() + previous.Width());
  const int bottom = std::min(frame.Top() + frame.Height(), previous.Top() + previous.Height());
  if (left >= right || top >= bottom) return;
  KeepUnlessLarger(frame, [&] {
    const bool wasTransparent = frame.Transparent();
    int replacement = wasTransparent ? frame.TransparentIndex() : -2;  // -2: not chosen yet
    const TGIFColorMap& ownTable = frame.ActiveColorMap();
    const TGIFColorMap& previousTable = previous.ActiveColorMap();
    const int previousTransparent = previous.TransparentIndex();
    for (int y = top; y < bottom && replacement != -1; ++y) {
      uint8_t* row = frame.Scanline(y - frame.Top());
      const uint8_t* below = previous.Scanline(y - previous.Top());
      for (int x = left; x < right; ++x) {
        uint8_t& pixel = row[x - frame.Left()];
        const uint8_t shown = below[x - previous.Left()];
        if (pixel == replacement || shown == previousTransparent) continue;
        const bool same = &ownTable == &previousTable
                              ? pixel == shown && pixel < ownTable.Count()
                              : pixel < ownTable.Count() && shown < previousTable.Count() &&
                                    std::equal(ownTable.Triplet(pixel), ownTable.Triplet(pixel) + 3, previousTable.Triplet(shown));
        if (!same) continue;
        if (replacement == -2) replacement = ChooseReplacement(frame);
        if (replacement < 0) break;
        pixel = static_cast<uint8_t>(replacement);
      }
    }
    if (!wasTransparent && replacement >= 0) {
      if (!frame.GraphicControlExtension()) frame.Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
      TGIFGraphicControlExtension& control = *frame.GraphicControlExtension();
      control.SetTransparentColorIndex(static_cast<uint8_t>(replacement));
      control.SetTransparent(true);
    }
    frame.FreeBitmap();
    if ((options_ & OptimizeCropBorders) && Croppable(f)) Crop(frame);
  });
}

void TOptimizer::CropBorders() {
  for (int i = Count() - 1; i >= 0; --i) {
    TGIFSubImage& frame = Frame(i);
    const bool croppable = Croppable(i);
    if (croppable) KeepUnlessLarger(frame, [&] { Crop(frame); }), RemoveFrame(i);
    Step(croppable);
  }
}

// Restoring to the background clears the whole rectangle: it must keep its size.
bool TOptimizer::Croppable(int i) const {
  const TGIFSubImage& frame = Frame(i);
  return !frame.Empty() && frame.Transparent() && !DisposedToBackground(i);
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

// A frame that shows nothing goes when its time can go to the frame before it (which
// must then stay on screen unchanged, so no decoder may restore its area) and its other
// extensions can move on; the picture keeps at least one frame. Delays of 3 units and more add up alike in every player
// (shorter ones are raised, 0 plays as a default), and up to the longest a synchronous
// painter waits. A loop extension stays where it starts
// the later passes, and the next frame must have its own graphic control extension, or
// other decoders would carry this frame's into it; those that inherit an unspecified
// disposal must inherit the same without this frame.
void TOptimizer::RemoveFrame(int index) {
  TGIFSubImage& frame = Frame(index);
  const bool blank = frame.Width() == 1 && frame.Height() == 1 && frame.Pixels()[0] == frame.TransparentIndex();
  if (!blank || index == 0 || AgreedDisposal(index - 1) != 1) return;
  const int delay = DelayOf(frame), previousDelay = DelayOf(Frame(index - 1));
  if (delay < TGIFPainter::kMinimumDelay || previousDelay < TGIFPainter::kMinimumDelay ||
      delay + previousDelay > TGIFPainter::kMaximumDelay)
    return;
  const bool last = index + 1 == Count();
  if ((!last && !Frame(index + 1).GraphicControlExtension()) || (undefinedDisposals_ && DisposalOf(frame) == 3)) return;
  if (!last && DisposalOf(Frame(index + 1)) == 0 && InheritedDisposal(index) != InheritedDisposal(index - 1)) return;
  for (int i = 0; i < frame.Extensions().Count(); ++i)
    if (frame.Extensions()[i].Kind() == TGIFExtensionKind::NSLoop) return;
  Frame(index - 1).GraphicControlExtension()->SetDelay(static_cast<uint16_t>(previousDelay + delay));
  TMemoryStream moved;
  for (int i = 0; i < frame.Extensions().Count(); ++i)
    if (frame.Extensions()[i].Kind() != TGIFExtensionKind::GraphicControl) frame.Extensions()[i].SaveToStream(moved);
  TGIFExtensionList& target = last ? image_.Images().TrailingExtensions() : Frame(index + 1).Extensions();
  target.SaveToStream(moved);
  WriteByte(moved, ';');
  moved.SetPosition(0);
  target.Clear();
  target.LoadFromStream(moved);
  image_.Images().Delete(index);
}

// The first loop extension of an animation decides how it loops and where the later
// passes start: it stays; later ones, and any in a still picture, go.
void TOptimizer::RemoveNonVisualExtensions(TGIFExtensionList& extensions, bool& keepLoop) {
  for (int e = 0; e < extensions.Count();) {
    const TGIFExtensionKind kind = extensions[e].Kind();
    const bool loop = kind == TGIFExtensionKind::NSLoop;
    if (loop && keepLoop) {
      keepLoop = false, ++e;
      continue;
    }
    if (loop || kind == TGIFExtensionKind::Comment || kind == TGIFExtensionKind::Text ||
        kind == TGIFExtensionKind::UnknownApp || kind == TGIFExtensionKind::Unknown)
      extensions.Delete(e);
    else
      ++e;
  }
}

// A graphic control extension that says what a frame without one gets changes nothing,
// unless other decoders would carry or inherit an earlier extension's disposal or delay
// into the frame once it is gone. A still picture needs no timing and no disposal.
bool TOptimizer::GraphicControlChangesNothing(int i) const {
  const TGIFGraphicControlExtension* control = Frame(i).GraphicControlExtension();
  if (!control || control->Transparent() || control->UserInput()) return false;
  return Count() == 1 || (control->Delay() == 0 && DisposalOf(Frame(i)) <= 1 && CarriesDefaults(i) &&
                          (DisposalOf(Frame(i)) == 0 || InheritedDisposal(i - 1) <= 1));
}

void TOptimizer::RemoveNeedlessExtensions() {
  bool keepLoop = Count() > 1;
  for (int i = 0; i < Count(); ++i) RemoveNonVisualExtensions(Frame(i).Extensions(), keepLoop);
  keepLoop = false;
  RemoveNonVisualExtensions(image_.Images().TrailingExtensions(), keepLoop);
  // From the first frame on, so that each decision sees the extensions kept before it.
  for (int i = 0; i < Count(); ++i) {
    TGIFSubImage& frame = Frame(i);
    if (GraphicControlChangesNothing(i))
      for (int e = frame.Extensions().Count() - 1; e >= 0; --e)
        if (&frame.Extensions()[e] == frame.GraphicControlExtension()) frame.Extensions().Delete(e);
    Step(true);
  }
  for (int i = Count() - 1; i >= 0; --i)
    if (Frame(i).Empty() && Frame(i).Extensions().Count() == 0 && Count() > 1) image_.Images().Delete(i);
}

}  // namespace

void OptimizeImage(TGIFImage& image, uint8_t options, TColorReduction method, int, TDitherMode) {
  if (image.Empty()) return;
  image.StopPainters();
  std::lock_guard<std::recursive_mutex> lock(image.SharedPainters()->Lock());
  image.ReportProgress(TProgressStage::psStarting, 0, false, "Optimizing...");
  try {
    const std::vector<uint8_t> original = Saved(image);
    TOptimizer(image, options).Run(method);
    if (Saved(image).size() > original.size()) Restore(image, original);
  } catch (...) {
    image.ReportProgress(TProgressStage::psEnding, 0, true, "Optimizing...");
    image.Changed();
    throw;
  }
  image.ReportProgress(TProgressStage::psEnding, 100, true, "Optimizing...");
  image.Changed();
}
