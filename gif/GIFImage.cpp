/*
 * Holds a GIF picture: the header, the frames, the extensions that follow the last frame, and the
 * drawing state. Loading runs the header, the frame list and the trailer in turn. The frame list
 * tolerates stray bytes and, once one frame has loaded, breaks off at a damaged block. Drawing
 * either paints the first frame or starts a TGIFPainter, synchronous or asynchronous, over the
 * target canvas or over a cached bitmap. Painters live in a shared, locked list, and both stop
 * methods stop them before dropping the bitmap they paint into. Warnings and progress go through
 * the picture's handlers.
 */
#include "gif/GIFImage.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "gif/GIFException.h"
#include "gif/GIFOptimizer.h"
#include "gif/GIFPainter.h"
#include "gif/GIFUtils.h"
#include "io/MemoryStream.h"
#include "graphics/BitmapCanvas.h"
#include "graphics/GraphicFormats.h"

void TGIFItem::Warning(const void* sender, int severity, const std::string& message) const {
  // Items that belong to no picture drop their warnings.
  if (image_) image_->ReportWarning(sender, severity, message);
}

// trailing_ holds the extensions that no image follows. It is a frame so that it can own them.
TGIFImageList::TGIFImageList(TGIFImage* image) : image_(image), trailing_(std::make_unique<TGIFSubImage>(image)) {}

int TGIFImageList::Add(std::unique_ptr<TGIFSubImage> frame) {
  items_.push_back(std::move(frame));
  return Count() - 1;
}

void TGIFImageList::Delete(int index) { items_.erase(items_.begin() + index); }

void TGIFImageList::Clear() {
  items_.clear();
  // Keeps the trailing frame object and only empties it.
  trailing_->Clear();
}

void TGIFImageList::LoadFromStream(TStream& stream) {
  // Zero bytes between blocks are padding. Any other byte that starts no block is skipped
  // with one warning per run, as other decoders read on past it.
  bool amongStrayBytes = false;  // since the last frame
  auto nextBlock = [this, &stream, &amongStrayBytes] {
    int byte = ReadByte(stream);
    // Zeros are skipped silently. warned limits the warning to one per call, and so to one per run
    // of stray bytes.
    for (bool warned = false; byte >= 0 && byte != '!' && byte != ',' && byte != ';'; byte = ReadByte(stream)) {
      if (byte != 0 && !warned) image_->ReportWarning(this, 1, "Unknown GIF block type"), warned = amongStrayBytes = true;
    }
    return byte;
  };
  const int64_t size = stream.Size();
  // Extensions wait for the image that follows them, across skipped bytes; those that no
  // image follows are the trailing extensions.
  auto frame = std::make_unique<TGIFSubImage>(image_);
  int byte = nextBlock();
  for (; byte >= 0 && byte != ';'; byte = nextBlock()) {
    // Puts the block's first byte back for the frame to read.
    stream.Seek(-1, SeekOrigin::Current);
    try {
      // False means the frame has taken only extensions and is waiting for its image, so the same
      // frame continues with the next block.
      if (!ContinueFrame(*frame, stream, amongStrayBytes)) continue;
    } catch (const GIFException& error) {
      // A block that breaks off (stray bytes that look like one, the end of the data)
      // costs only itself, as a frame that the data ends in does: the load ends there.
      if (Count() == 0) throw;
      // A block found among stray bytes breaks off silently, since it may itself be stray bytes.
      if (!amongStrayBytes) image_->ReportWarning(this, 1, error.Message());
      // The broken frame loses its image data but keeps its extensions, and becomes the trailing
      // frame below.
      frame->ClearImage();
      // Jumping to the end leaves nothing for the trailer to read, which it accepts.
      stream.Seek(0, SeekOrigin::End);
      break;
    }
    amongStrayBytes = false;
    Add(std::move(frame));
    frame = std::make_unique<TGIFSubImage>(image_);
    image_->ReportProgress(TProgressStage::psRunning, MulDiv(stream.Position(), 100, size), TGIFImage::RenderOnLoad,
                           "Loading...");
  }
  // Puts the ";" back for TGIFTrailer to read.
  if (byte == ';') stream.Seek(-1, SeekOrigin::Current);
  trailing_ = std::move(frame);
}

bool TGIFImageList::ContinueFrame(TGIFSubImage& frame, TStream& stream, bool amongStrayBytes) {
  if (!amongStrayBytes) return frame.ContinueLoading(stream);
  // Blocks among stray bytes may be stray bytes too: their warnings wait until they have
  // loaded, and go with them when they break off.
  std::vector<std::tuple<const void*, int, std::string>> held;
  // std::exchange installs a collector and returns the previous handler, which both exits restore.
  // Warnings held when the frame throws are dropped with it.
  const TGIFWarning tell =
      std::exchange(image_->OnWarning, [&held](const void* sender, int severity, const std::string& message) {
        held.emplace_back(sender, severity, message);
      });
  bool loaded;
  try {
    loaded = frame.ContinueLoading(stream);
  } catch (...) {
    image_->OnWarning = tell;
    throw;
  }
  image_->OnWarning = tell;
  // Replayed in order once the frame has loaded.
  for (const auto& [sender, severity, message] : held) image_->ReportWarning(sender, severity, message);
  return loaded;
}

void TGIFImageList::SaveToStream(TStream& stream) {
  for (int i = 0; i < Count(); ++i) {
    items_[i]->SaveToStream(stream);
    image_->ReportProgress(TProgressStage::psRunning, MulDiv(i + 1, 100, Count()), false, "Saving...");
  }
  // Trailing extensions come last, just before the trailer.
  trailing_->Extensions().SaveToStream(stream);
}

bool TGIFImage::PaletteDisplay = false;
bool TGIFImage::RenderOnLoad = false;
bool TGIFImage::OptimizeOnWrite = false;
uint32_t TGIFImage::ClipboardFormat = 0;

// Clear also fills the header's flags for an empty picture.
TGIFImage::TGIFImage() : header_(this), frames_(this), painters_(std::make_shared<TGIFPainterList>()) { Clear(); }

TGIFImage::~TGIFImage() {
  // Painters are stopped first. Any still listed are detached under the lock so they no longer
  // reach this picture, since the painter list is held by a shared pointer.
  StopPainters();
  {
    std::lock_guard<std::recursive_mutex> lock(painters_->Lock());
    for (TGIFPainter* painter : painters_->Items()) painter->Detach();
  }
  frames_.Clear();
}

void TGIFImage::ReportWarning(const void* sender, int severity, const std::string& message) {
  if (OnWarning) OnWarning(sender, severity, message);
}

void TGIFImage::ReportProgress(TProgressStage stage, int percent, bool redraw, const std::string& message) {
  // The percentage is clamped to 0..100 before it is narrowed to a byte.
  Progress(*this, stage, static_cast<uint8_t>(std::clamp(percent, 0, 100)), redraw, TRect{}, message);
}

bool TGIFImage::ClaimPixelsWithoutData(uint64_t pixels) {
  // Written as a subtraction so the sum cannot overflow. The total only grows when a claim fits,
  // so it never passes the limit. Example: with a limit of 100 and 90 claimed, a claim of 20 fails
  // and changes nothing.
  if (pixels > kPixelsWithoutDataLimit - pixelsWithoutData_) return false;
  pixelsWithoutData_ += pixels;
  return true;
}

void TGIFImage::Clear() {
  StopPainters();
  pixelsWithoutData_ = 0;
  frames_.Clear();
  header_.Clear();
  // Flags are recomputed after the header is cleared, so an immediate save writes a consistent
  // descriptor.
  header_.PrepareFlags();
  palette_.reset();
}

bool TGIFImage::DitheringApplies() const {
  // Dithering needs its option, and with auto-dither it also needs a palette display.
  return (DrawOptions & DrawOptDither) && (!(DrawOptions & DrawOptAutoDither) || PaletteDisplay);
}

void TGIFImage::PaletteChanged() {
  palette_.reset();
  FreeBitmap();
}

TLogPalette TGIFImage::Palette() {
  // A nested call raises instead of recursing. Leave resets the flag on every exit.
  if (insidePalette_) RaiseGIFError("No global or local color table defined");
  insidePalette_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{insidePalette_};
  // The order is: the bitmap's own palette, the cache, a colour cube when dithering, the global
  // table, and then the first frame's palette, which is not cached.
  if (bitmap_ && !bitmap_->PaletteEntries().empty()) return bitmap_->PaletteEntries();
  if (palette_) return *palette_;
  if (DitheringApplies())
    palette_ = CreateColorCubePalette();
  else if (header_.ColorMap().Count() > 0)
    palette_ = header_.ColorMap().MakePalette();
  else
    return frames_.Count() > 0 ? frames_[0].Palette() : TLogPalette{};
  return *palette_;
}

void TGIFImage::SetPalette(const TLogPalette& palette) {
  // Setting the same palette again changes nothing. A bitmap already on that palette is kept.
  if (palette_ && *palette_ == palette) return;
  palette_ = palette;
  if (!bitmap_ || bitmap_->PaletteEntries() == palette) return;
  FreeBitmap();
  SetPaletteModified(true);
  Changed();
}

const TBitmap& TGIFImage::Bitmap() {
  if (bitmap_) return *bitmap_;
  bitmap_ = std::make_unique<TBitmap>();
  // An empty picture gets an empty bitmap, which is cached like any other.
  if (Empty()) return *bitmap_;
  TGIFSubImage& first = frames_[0];
  // A first frame as large as the screen is copied as it is. A smaller one is drawn onto a
  // screen-sized bitmap.
  if (first.Width() == Width() && first.Height() == Height()) {
    bitmap_->Assign(first.Bitmap());
  } else {
    bitmap_->SetSize(Width(), Height());
    TBitmapCanvas canvas(*bitmap_);
    first.Draw(canvas, {0, 0, Width(), Height()}, false, false);
  }
  return *bitmap_;
}

// Stopping the draw painter also drops the bitmap and its canvas, so the next call to Bitmap()
// rebuilds it.
void TGIFImage::FreeBitmap() { StopDrawPainter(); }

void TGIFImage::AssignTo(TBitmap& target) { target.Assign(Bitmap()); }

void TGIFImage::Assign(const TGIFImage* source) {
  if (source == this) return;
  Clear();
  if (!source) return;
  // The source's handlers report this copy and are cleared again afterwards, on failure as on
  // success.
  OnProgress = source->OnProgress;
  OnWarning = source->OnWarning;
  ReportProgress(TProgressStage::psStarting, 0, false, "Copying...");
  try {
    header_.Assign(source->header_);
    ThreadPriority = source->ThreadPriority;
    BackgroundColorOverride = source->BackgroundColorOverride;
    DrawOptions = source->DrawOptions;
    ColorReduction = source->ColorReduction;
    DitherMode = source->DitherMode;
    const int count = source->frames_.Count();
    for (int i = 0; i < count; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(this);
      frame->Assign(source->frames_[i]);
      frames_.Add(std::move(frame));
      ReportProgress(TProgressStage::psRunning, MulDiv(i, 100, count), false, "Copying...");
    }
    // Trailing extensions are copied by writing them to memory and loading them back. The ";" ends
    // that load, since the list stops at any byte other than "!". The cast is needed because
    // SaveToStream is not const.
    TMemoryStream trailing;
    const_cast<TGIFImage*>(source)->frames_.TrailingExtensions().SaveToStream(trailing);
    WriteByte(trailing, ';');
    trailing.SetPosition(0);
    frames_.TrailingExtensions().LoadFromStream(trailing);
  } catch (...) {
    ReportProgress(TProgressStage::psEnding, 0, true, "Copying...");
    OnProgress = nullptr;
    OnWarning = nullptr;
    throw;
  }
  ReportProgress(TProgressStage::psEnding, 100, true, "Copying...");
  OnProgress = nullptr;
  OnWarning = nullptr;
  Changed();
}

void TGIFImage::Assign(const TGraphic& source) {
  if (const auto* picture = dynamic_cast<const TGIFImage*>(&source)) return Assign(picture);
  const auto* bitmap = dynamic_cast<const TBitmap*>(&source);
  // Only GIF pictures and bitmaps can be assigned; a bitmap becomes the single frame.
  if (!bitmap) throw EConvertError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
  Clear();
  AddFrame(*bitmap);
}

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
  // drawing_ turns away a nested call while one is running, and Leave resets it on every exit.
  if (drawing_ || Empty()) return;
  drawing_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{drawing_};
  // With one frame, or with animation off, the first frame is drawn directly.
  if (frames_.Count() == 1 || !(DrawOptions & DrawOptAnimate)) {
    frames_[0].Draw(canvas, rect, DrawOptions & DrawOptTile, DrawOptions & DrawOptTransparent);
    return;
  }
  const bool direct = DrawOptions & DrawOptDirect;
  // A bitmap left by an earlier animation is shown without starting a painter.
  if (bitmap_ && !direct) {
    ShowBitmap(canvas, rect);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(painters_->Lock());
  // A painter already running on this canvas and rect keeps running.
  if (drawPainter_ && &drawPainter_->Canvas() == &canvas && drawPainter_->Rect() == rect) return;
  StopDrawPainter();
  TCanvas* target = &canvas;
  TRect area = rect;
  if (!direct) {
    // The bitmap starts as the canvas content under rect, stretched to the picture's size. Every
    // change to its canvas marks the picture changed.
    bitmap_ = std::make_unique<TBitmap>(Width(), Height(), TPixelFormat::pf24bit);
    auto bitmapCanvas = std::make_unique<TBitmapCanvas>(*bitmap_);
    bitmapCanvas->StretchDraw({0, 0, Width(), Height()}, canvas.CopyArea(rect));
    bitmapCanvas->OnChange = [this] { Changed(); };
    bitmapCanvas_ = std::move(bitmapCanvas);
    target = bitmapCanvas_.get();
    area = {0, 0, Width(), Height()};
  }
  // A synchronous painter has finished with the bitmap by now, an asynchronous one has
  // just begun: either way the canvas shows the bitmap as it is.
  if (TGIFPainter* painter = StartPainter(*target, DrawOptions, area, &drawPainter_)) painter->StartPainting();
  if (!direct && bitmap_) ShowBitmap(canvas, rect);
}

void TGIFImage::ShowBitmap(TCanvas& canvas, const TRect& rect) {
  if (!(DrawOptions & DrawOptTile)) {
    canvas.StretchDraw(rect, *bitmap_);
    return;
  }
  // Tiles step by the picture's size from the rect's corner until they pass its right and bottom
  // edges.
  for (int32_t top = rect.Top; top < rect.Bottom; top += Height())
    for (int32_t left = rect.Left; left < rect.Right; left += Width())
      canvas.StretchDraw({left, top, left + Width(), top + Height()}, *bitmap_);
}

TGIFPainter* TGIFImage::StartPainter(TCanvas& canvas, uint16_t options, const TRect& rect, TGIFPainter** slot) {
  if (Empty() || rect.Left >= rect.Right || rect.Top >= rect.Bottom) return nullptr;
  // A single frame has nothing to animate, so it is painted synchronously; without an async
  // factory, everything is.
  if (frames_.Count() == 1) options &= ~(DrawOptAsync | DrawOptAnimate);
  if (!TGIFPainter::CreateAsync) options &= ~DrawOptAsync;
  TGIFPainter* painter;
  {
    std::lock_guard<std::recursive_mutex> lock(painters_->Lock());
    painter = (options & DrawOptAsync) ? TGIFPainter::CreateAsync(*this, options, rect, canvas, slot)
                                       : new TGIFPainter(*this, options, rect, canvas, slot);
    painters_->Add(painter);
  }
  // An asynchronous painter keeps running and is returned. A synchronous one is run to the end,
  // cleaned up and deleted here, and any error it captured is raised in the caller.
  if (options & DrawOptAsync) return painter;
  std::unique_ptr<TGIFPainter> finished(painter);
  finished->Execute();
  finished->Cleanup();
  if (finished->CapturedException()) std::rethrow_exception(finished->CapturedException());
  return nullptr;
}

void TGIFImage::StopPainters() {
  {
    std::lock_guard<std::recursive_mutex> lock(painters_->Lock());
    const std::vector<TGIFPainter*>& items = painters_->Items();
    // Stopped from the newest back. drawPainter_ is cleared because StartPainter listed it among
    // them.
    for (auto painter = items.rbegin(); painter != items.rend(); ++painter) (*painter)->StopPainting();
    drawPainter_ = nullptr;
  }
  // The bitmap and its canvas go only after the painters have stopped.
  bitmapCanvas_.reset();
  bitmap_.reset();
}

void TGIFImage::StopDrawPainter() {
  {
    std::lock_guard<std::recursive_mutex> lock(painters_->Lock());
    if (drawPainter_) drawPainter_->StopPainting();
    drawPainter_ = nullptr;
  }
  bitmapCanvas_.reset();
  bitmap_.reset();
}

int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  const int index = frames_.Add(std::move(frame));
  // The cached bitmap shows the old frames, so it is dropped.
  FreeBitmap();
  Changed();
  return index;
}

int TGIFImage::AddFrame(const TGraphic& graphic) {
  const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic);
  if (!bitmap) RaiseGIFError("Object type not supported for operation");
  auto frame = std::make_unique<TGIFSubImage>(this);
  frame->Assign(*bitmap);
  return AddFrame(std::move(frame));
}

TGIFVersion TGIFImage::Version() const {
  TGIFVersion version = TGIFVersion::gvUnknown;
  // Takes the highest version among the frames, stopping once one needs 89a.
  for (int i = 0; i < frames_.Count() && version != TGIFVersion::gv89a; ++i)
    version = std::max(version, frames_[i].Version());
  // Trailing extensions need 89a, but only when some frame gave a known version.
  if (version != TGIFVersion::gvUnknown && frames_.TrailingExtensions().Count() > 0) version = TGIFVersion::gv89a;
  return version;
}

int TGIFImage::ColorResolution() const {
  int resolution = header_.ColorResolution();
  // The largest of the header's value and every frame's value.
  for (int i = 0; i < frames_.Count(); ++i) resolution = std::max(resolution, frames_[i].ColorResolution());
  return resolution;
}

int TGIFImage::BitsPerPixel() const {
  int bits = header_.BitsPerPixel();
  for (int i = 0; i < frames_.Count(); ++i) bits = std::max(bits, frames_[i].BitsPerPixel());
  return bits;
}

void TGIFImage::CheckFramesFit(int32_t width, int32_t height) const {
  for (int i = 0; i < frames_.Count(); ++i) {
    if (frames_[i].Left() + frames_[i].Width() > width) RaiseGIFError("Image width too small for contained frames");
    if (frames_[i].Top() + frames_[i].Height() > height) RaiseGIFError("Image height too small for contained frames");
  }
}

void TGIFImage::SetWidth(int32_t value) {
  // INT32_MAX for the other side limits the check to the width. Frames that reach past the new
  // width raise.
  CheckFramesFit(value, INT32_MAX);
  if (value == Width()) return;
  header_.SetWidth(static_cast<uint16_t>(value));
  FreeBitmap();
  Changed();
}

void TGIFImage::SetHeight(int32_t value) {
  CheckFramesFit(INT32_MAX, value);
  if (value == Height()) return;
  header_.SetHeight(static_cast<uint16_t>(value));
  FreeBitmap();
  Changed();
}

void TGIFImage::LoadFromStream(TStream& stream) {
  ReportProgress(TProgressStage::psStarting, 0, false, "Loading...");
  const int64_t start = stream.Position();
  try {
    // A failed load rewinds the stream to where it began and rethrows.
    Clear();
    header_.LoadFromStream(stream);
    frames_.LoadFromStream(stream);
    // A temporary trailer item reads the ";". A missing one at the end of the data is accepted.
    TGIFTrailer(this).LoadFromStream(stream);
  } catch (...) {
    stream.SetPosition(start);
    ReportProgress(TProgressStage::psEnding, 0, true, "Loading...");
    throw;
  }
  ReportProgress(TProgressStage::psEnding, 100, true, "Loading...");
}

void TGIFImage::SaveToStream(TStream& stream) {
  ReportProgress(TProgressStage::psStarting, 0, false, "Saving...");
  try {
    header_.SaveToStream(stream);
    frames_.SaveToStream(stream);
    TGIFTrailer(this).SaveToStream(stream);
  } catch (...) {
    ReportProgress(TProgressStage::psEnding, 0, true, "Saving...");
    throw;
  }
  ReportProgress(TProgressStage::psEnding, 100, true, "Saving...");
}

void TGIFImage::WriteData(TStream& stream) {
  // With OptimizeOnWrite, the picture itself is optimized before writing, so the change remains
  // after saving.
  if (OptimizeOnWrite)
    OptimizeImage(*this, OptimizeCropBorders | OptimizeMergePixels | OptimizeCleanup | OptimizeColorMaps | OptimizeReduceColors,
                  TColorReduction::rmNone, 8, TDitherMode::dmNearest);
  TGraphic::WriteData(stream);
}
