#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/GIFHeader.h"
#include "gif/GIFItem.h"
#include "gif/GIFSubImage.h"
#include "graphics/Canvas.h"
#include "graphics/Graphic.h"

class TGIFPainter;
class TGIFPainterList;

// Draw options of a picture.
enum TGIFDrawOption : uint16_t {
  DrawOptAsync = 0x0001,           // animate on a painter thread
  DrawOptTransparent = 0x0002,     // honour transparent colour indexes
  DrawOptAnimate = 0x0004,         // show all frames in turn
  DrawOptLoop = 0x0008,            // repeat as the loop extension says
  DrawOptLoopForever = 0x0010,     // repeat without end
  DrawOptValidateCanvas = 0x0020,  // stop once the canvas's device context is gone
  DrawOptDirect = 0x0040,          // paint on the target canvas, not the cached bitmap
  DrawOptClearOnLoop = 0x0080,     // clear to the background at the start of every pass
  DrawOptTile = 0x0100,            // tile instead of stretching
  DrawOptDither = 0x0200,          // render dithered to the colour cube
  DrawOptAutoDither = 0x0400,      // dither only on palette displays
};

// "No colour": the header's background colour is used.
constexpr TColor kNoBackgroundOverride = 0x1FFFFFFF;

using TGIFPainterEvent = std::function<void(TGIFPainter& sender)>;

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
  bool ContinueFrame(TGIFSubImage& frame, TStream& stream, bool amongStrayBytes);

  TGIFImage* image_;
  std::vector<std::unique_ptr<TGIFSubImage>> items_;
  std::unique_ptr<TGIFSubImage> trailing_;
};

// A GIF picture: header, frames and their extensions, loaded from and saved to GIF streams.
class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  ~TGIFImage() override;

  std::string ClassName() const override { return "TGIFImage"; }
  bool Empty() const override { return frames_.Count() == 0; }
  int32_t Width() const override { return header_.Width(); }
  int32_t Height() const override { return header_.Height(); }
  void SetWidth(int32_t value) override;
  void SetHeight(int32_t value) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // Optimised first with every pass when OptimizeOnWrite is on.
  void WriteData(TStream& stream) override;
  // Only the same picture: comparing two pictures' saved streams would cost a save each.
  bool Equals(TGraphic& other) override { return &other == this; }
  // Frame 0 still, or animated by a painter (DrawOptAnimate with several frames).
  void Draw(TCanvas& canvas, const TRect& rect) override;
  // The cached bitmap's palette, else the cached one (the colour cube when dithering
  // applies, else the global table's), else frame 0's. Raises "No global or local color
  // table defined" when asked again while answering.
  TLogPalette Palette() override;
  void SetPalette(const TLogPalette& palette) override;

  // Another picture is copied frame by frame; null clears.
  void Assign(const TGIFImage* source);
  // A GIF picture is copied, a bitmap becomes the one frame; any other graphic raises the
  // framework's conversion error (EConvertError).
  void Assign(const TGraphic& source);
  // A copy of the picture's bitmap.
  void AssignTo(TBitmap& target);
  // The picture rendered: frame 0's bitmap, or frame 0 drawn on a bitmap of the picture's
  // size; made on first use, an empty bitmap for an empty picture.
  const TBitmap& Bitmap();
  // Drops the cached bitmap, stopping the painter that draws on it first.
  void FreeBitmap();
  bool DitheringApplies() const;

  // Starts a painter on the canvas and rectangle; null when the picture or rectangle is
  // empty or the painter ran synchronously to its end. The slot, when given, names the
  // painter while it runs (it is cleared, under the painter list's lock, when it ends).
  TGIFPainter* StartPainter(TCanvas& canvas, uint16_t options, const TRect& rect, TGIFPainter** slot = nullptr);
  void StopPainters();
  void StopDrawPainter();
  const std::shared_ptr<TGIFPainterList>& SharedPainters() const { return painters_; }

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

  uint16_t DrawOptions = 0x060F;
  TGIFCompression Compression = TGIFCompression::gcLZW;
  uint8_t ColorReduction = 6;
  int ReductionBits = 8;
  uint8_t DitherMode = 0;
  TGIFWarning OnWarning;
  int ThreadPriority = 3;
  int AnimationSpeed = 100;  // percent of the recorded delays' speed
  TColor BackgroundColorOverride = kNoBackgroundOverride;
  TGIFPainterEvent OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

  // Set at start-up when the display shows at most 256 colours.
  static bool PaletteDisplay;
  // Every frame renders its bitmap as soon as it is loaded (and loading asks for redraws).
  static bool RenderOnLoad;
  // WriteData optimises the picture (in place) before writing it.
  static bool OptimizeOnWrite;
  // The clipboard format "GIF Image" (registered with the system at start-up on Windows).
  static uint32_t ClipboardFormat;

  // Windows only, with the clipboard open. Saving hands the picture's bitmap back as a
  // clipboard format, data and palette for the caller to put on the clipboard, and puts
  // the GIF stream itself on the clipboard under "GIF Image". Loading takes "GIF Image"
  // data or a bitmap (data 0: the clipboard's own of that format).
  void SaveToClipboardFormat(uint16_t& format, uintptr_t& data, uintptr_t& palette);
  void LoadFromClipboardFormat(uint16_t format, uintptr_t data, uintptr_t palette);

  // Calls the warning handler when one is assigned.
  virtual void ReportWarning(const void* sender, int severity, const std::string& message);
  // Reports progress of a long operation with one of the fixed texts.
  void ReportProgress(TProgressStage stage, int percent, bool redraw, const std::string& message);
  // Told when the global colour table changes: the cached palette and bitmap go.
  void PaletteChanged();
  // Accounts for a frame being loaded whose size its image data cannot fill (a cut or
  // early-ended frame); false once such frames would hold more than a fixed budget, so
  // that a small file cannot ask for gigabytes.
  bool ClaimPixelsWithoutData(uint64_t pixels);
  static constexpr uint64_t kPixelsWithoutDataLimit = uint64_t(1) << 26;

 private:
  void CheckFramesFit(int32_t width, int32_t height) const;

  void ShowBitmap(TCanvas& canvas, const TRect& rect);

  TGIFHeader header_;
  TGIFImageList frames_;
  uint64_t pixelsWithoutData_ = 0;
  bool drawing_ = false;
  bool insidePalette_ = false;
  std::optional<TLogPalette> palette_;
  std::unique_ptr<TBitmap> bitmap_;
  std::unique_ptr<TCanvas> bitmapCanvas_;  // the draw painter's target on the cached bitmap
  std::shared_ptr<TGIFPainterList> painters_;
  TGIFPainter* drawPainter_ = nullptr;
};

// Registers the picture class for the file extension "GIF" (and, on Windows, for the
// clipboard format "GIF Image").
void RegisterGIFImageFormat();
void UnregisterGIFImageFormat();
