#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFHeader.h"
#include "gif/GIFItem.h"
#include "gif/GIFSubImage.h"
#include "graphics/Graphic.h"

// Compression of the image data when saving.
enum class TGIFCompression : uint8_t { gcLZW = 0, gcRLE = 1 };

// The frames of a picture.
class TGIFImageList {
 public:
  explicit TGIFImageList(TGIFImage* image);
  int Count() const { return static_cast<int>(items_.size()); }
  TGIFSubImage& operator[](int index) const { return *items_[index]; }
  int Add(std::unique_ptr<TGIFSubImage> frame);
  void Delete(int index);
  void Clear();
  void SaveToStream(TStream& stream);
  void LoadFromStream(TStream& stream);
  // Extensions after the last image (a closing comment, say): no frame of their own, so
  // that nothing shows or waits on them, but saved again before the trailer.
  TGIFExtensionList& TrailingExtensions() { return trailing_->Extensions(); }
  const TGIFExtensionList& TrailingExtensions() const { return trailing_->Extensions(); }

 private:
  TGIFImage* image_;
  std::vector<std::unique_ptr<TGIFSubImage>> items_;
  std::unique_ptr<TGIFSubImage> trailing_;
};

// A GIF picture: header, frames and their extensions, loaded from and saved to GIF streams.
class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  ~TGIFImage() override;

  bool Empty() const override { return frames_.Count() == 0; }
  int32_t Width() const override { return header_.Width(); }
  int32_t Height() const override { return header_.Height(); }
  void SetWidth(int32_t value) override;
  void SetHeight(int32_t value) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  TGIFHeader& Header() { return header_; }
  const TGIFHeader& Header() const { return header_; }
  TGIFImageList& Images() { return frames_; }
  const TGIFImageList& Images() const { return frames_; }
  TGIFGlobalColorMap& GlobalColorMap() { return header_.ColorMap(); }
  int AddFrame(std::unique_ptr<TGIFSubImage> frame);
  // Converts a graphic into a new frame and appends it; only bitmaps convert, anything
  // else raises "Object type not supported for operation".
  int AddFrame(const TGraphic& graphic);
  void Clear();

  // The largest version any frame needs (0 without frames).
  TGIFVersion Version() const;
  int ColorResolution() const;
  int BitsPerPixel() const;
  TColor BackgroundColor() const { return header_.BackgroundColor(); }

  TGIFCompression Compression = TGIFCompression::gcLZW;
  uint8_t ColorReduction = 6;
  int ReductionBits = 8;
  uint8_t DitherMode = 0;
  TGIFWarning OnWarning;

  // Calls the warning handler when one is assigned.
  virtual void ReportWarning(const void* sender, int severity, const std::string& message);
  // Reports progress of a long operation with one of the fixed texts.
  void ReportProgress(TProgressStage stage, int percent, bool redraw, const std::string& message);
  // Told when the global colour table changes; the picture caches no palette of its own.
  void PaletteChanged() {}
  // Accounts for a frame being loaded whose size its image data cannot fill (a cut or
  // early-ended frame); false once such frames would hold more than a fixed budget, so
  // that a small file cannot ask for gigabytes.
  bool ClaimPixelsWithoutData(uint64_t pixels);
  static constexpr uint64_t kPixelsWithoutDataLimit = uint64_t(1) << 26;

 private:
  void CheckFramesFit(int32_t width, int32_t height) const;

  TGIFHeader header_;
  TGIFImageList frames_;
  uint64_t pixelsWithoutData_ = 0;
};

// Registers the picture class for the file extension "GIF".
void RegisterGIFImageFormat();
