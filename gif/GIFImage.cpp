#include "gif/GIFImage.h"

#include <algorithm>

#include "gif/GIFException.h"
#include "gif/GIFUtils.h"
#include "graphics/GraphicFormats.h"

namespace {
int MulDiv(int64_t number, int64_t numerator, int64_t denominator) {
  return denominator == 0 ? -1 : static_cast<int>(number * numerator / denominator);
}
}  // namespace

void TGIFItem::Warning(const void* sender, int severity, const std::string& message) const {
  if (image_) image_->ReportWarning(sender, severity, message);
}

TGIFImageList::TGIFImageList(TGIFImage* image) : image_(image), trailing_(std::make_unique<TGIFSubImage>(image)) {}

int TGIFImageList::Add(std::unique_ptr<TGIFSubImage> frame) {
  items_.push_back(std::move(frame));
  return Count() - 1;
}

void TGIFImageList::Delete(int index) { items_.erase(items_.begin() + index); }

void TGIFImageList::Clear() {
  items_.clear();
  trailing_->Clear();
}

void TGIFImageList::LoadFromStream(TStream& stream) {
  auto skipZeros = [&stream] {
    int byte;
    do byte = ReadByte(stream);
    while (byte == 0);
    return byte;
  };
  const int64_t size = stream.Size();
  // Extensions wait for the image that follows them, across zero bytes; those that no
  // image follows are the trailing extensions.
  auto frame = std::make_unique<TGIFSubImage>(image_);
  int byte = skipZeros();
  for (; byte >= 0 && byte != ';'; byte = skipZeros()) {
    stream.Seek(-1, SeekOrigin::Current);
    if (byte != '!' && byte != ',') {
      image_->ReportWarning(this, 1, "Unknown GIF block type");
      break;
    }
    if (!frame->ContinueLoading(stream)) continue;
    Add(std::move(frame));
    frame = std::make_unique<TGIFSubImage>(image_);
    image_->ReportProgress(TProgressStage::psRunning, MulDiv(stream.Position(), 100, size), false, "Loading...");
  }
  if (byte == ';') stream.Seek(-1, SeekOrigin::Current);
  trailing_ = std::move(frame);
}

void TGIFImageList::SaveToStream(TStream& stream) {
  for (int i = 0; i < Count(); ++i) {
    items_[i]->SaveToStream(stream);
    image_->ReportProgress(TProgressStage::psRunning, MulDiv(i + 1, 100, Count()), false, "Saving...");
  }
  trailing_->Extensions().SaveToStream(stream);
}

TGIFImage::TGIFImage() : header_(this), frames_(this) { Clear(); }

TGIFImage::~TGIFImage() { frames_.Clear(); }

void TGIFImage::ReportWarning(const void* sender, int severity, const std::string& message) {
  if (OnWarning) OnWarning(sender, severity, message);
}

void TGIFImage::ReportProgress(TProgressStage stage, int percent, bool redraw, const std::string& message) {
  Progress(*this, stage, static_cast<uint8_t>(std::clamp(percent, 0, 100)), redraw, TRect{}, message);
}

bool TGIFImage::ClaimPixelsWithoutData(uint64_t pixels) {
  if (pixels > kPixelsWithoutDataLimit - pixelsWithoutData_) return false;
  pixelsWithoutData_ += pixels;
  return true;
}

void TGIFImage::Clear() {
  pixelsWithoutData_ = 0;
  frames_.Clear();
  header_.Clear();
  header_.PrepareFlags();
}

int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  const int index = frames_.Add(std::move(frame));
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
  for (int i = 0; i < frames_.Count() && version != TGIFVersion::gv89a; ++i)
    version = std::max(version, frames_[i].Version());
  if (version != TGIFVersion::gvUnknown && frames_.TrailingExtensions().Count() > 0) version = TGIFVersion::gv89a;
  return version;
}

int TGIFImage::ColorResolution() const {
  int resolution = header_.ColorResolution();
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
  CheckFramesFit(value, INT32_MAX);
  if (value == Width()) return;
  header_.SetWidth(static_cast<uint16_t>(value));
  Changed();
}

void TGIFImage::SetHeight(int32_t value) {
  CheckFramesFit(INT32_MAX, value);
  if (value == Height()) return;
  header_.SetHeight(static_cast<uint16_t>(value));
  Changed();
}

void TGIFImage::LoadFromStream(TStream& stream) {
  ReportProgress(TProgressStage::psStarting, 0, false, "Loading...");
  const int64_t start = stream.Position();
  try {
    Clear();
    header_.LoadFromStream(stream);
    frames_.LoadFromStream(stream);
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

void RegisterGIFImageFormat() {
  TGraphicFormats::RegisterFileFormat("GIF", "GIF Image", "TGIFImage", [] { return std::make_unique<TGIFImage>(); });
}
