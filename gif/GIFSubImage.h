#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtension.h"
#include "gif/GIFItem.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

class TGIFGraphicControlExtension;
#ifdef _WIN32
struct HICON__;
struct HENHMETAFILE__;
#endif

// One frame: the extensions before it, its image descriptor, its local colour table
// and its pixels (one colour index per byte, rows top to bottom).
class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* image);
  ~TGIFSubImage() override;

  TGIFVersion Version() const override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // Reads more extensions and, when the image separator follows them, the image; false
  // when no image followed (the frame then holds only extensions).
  bool ContinueLoading(TStream& stream);

  uint16_t Left() const { return ReadField(1); }
  uint16_t Top() const { return ReadField(3); }
  uint16_t Width() const { return ReadField(5); }
  uint16_t Height() const { return ReadField(7); }
  // Sets the frame's place; a new size replaces the pixels by zeros, and a frame that
  // no longer fits widens the picture with warnings.
  void SetBounds(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
  bool Interlaced() const { return descriptor_[9] & 0x40; }
  void SetInterlaced(bool value) { descriptor_[9] = static_cast<uint8_t>(value ? descriptor_[9] | 0x40 : descriptor_[9] & ~0x40); }
  bool Empty() const { return pixels_.empty() || Width() == 0 || Height() == 0; }

  uint8_t* Data() { return pixels_.data(); }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // The pixel buffer of width x height bytes filled with `fill`.
  uint8_t* AllocatePixels(uint8_t fill);
  uint8_t Pixel(int x, int y);
  void SetPixel(int x, int y, uint8_t value);
  uint8_t* Scanline(int y);

  TGIFLocalColorMap& ColorMap() { return colorMap_; }
  const TGIFLocalColorMap& ColorMap() const { return colorMap_; }
  // The local table when it has entries or the picture has no global table, else the global one.
  const TGIFColorMap& ActiveColorMap() const;
  int BitsPerPixel() const { return colorMap_.TableBits(); }
  int ColorResolution() const { return BitsPerPixel() - 1; }

  TGIFExtensionList& Extensions() { return extensions_; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value) { transparent_ = value; }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return graphicControl_; }
  void SetGraphicControlExtension(TGIFGraphicControlExtension* extension) { graphicControl_ = extension; }
  // The transparent colour index, -1 for an opaque frame.
  int TransparentIndex() const;

  // The frame rendered to an 8-bit bitmap with the frame's palette, made on first use
  // (dithered to the colour cube when the picture's dithering applies). A transparent
  // frame whose transparent index occurs gets a mask as well.
  const TBitmap& Bitmap();
  // The one-bit mask of the rendering, set where the frame is transparent; null without one.
  const TBitmap* Mask();
  bool HasMask();
  // Drops the rendering and its mask; the next use renders again.
  void FreeBitmap();
  // The bitmap's palette, else the cached one: the colour cube when the picture's
  // dithering applies, the local table's palette, or (not cached) the picture's.
  TLogPalette Palette();
  void SetPalette(const TLogPalette& palette);
  // Draws the frame at its place in the picture stretched into the rectangle, or unscaled
  // in picture-sized cells laid from the rectangle's corner; transparent pixels keep the
  // canvas when asked to.
  void Draw(TCanvas& canvas, const TRect& rect, bool tile, bool transparent);
  // Each rectangle the frame is drawn into within `rect`: its place in the picture scaled
  // to the rectangle, or, tiled, its place in every picture-sized cell from the corner.
  void ForEachPlace(const TRect& rect, bool tile, const std::function<void(const TRect&)>& visit) const;

  void Clear();
  // Drops the image (size, local table, pixels) and keeps the extensions before it.
  void ClearImage();
  void Assign(const TGIFSubImage& source);
  // A copy of the frame's bitmap.
  void AssignTo(TBitmap& target);
  // Makes the pixels where the mask (the frame's size) is not black transparent: the
  // local table is sorted by use and gets black as a new entry for them, named by a new
  // graphic control extension. A full table (or none) stays opaque.
  void ApplyMask(const TBitmap& mask);
#ifdef _WIN32
  // The icon drawn at its size, transparent where its mask says.
  void AssignIcon(HICON__* icon);
  // The metafile played at its size, transparent where it painted nothing (its plays on
  // white and on black differ there).
  void AssignMetafile(HENHMETAFILE__* metafile);
#endif
  // Takes the size, colours and pixels of a bitmap: 1, 4 and 8-bit bitmaps as they are,
  // deeper ones through the picture's colour reduction (with reduction method 0 their
  // colours are collected; more than 256 raise "Color table overflow").
  void Assign(const TBitmap& source);
  // Told when the local colour table changes: the cached palette and rendering go.
  void PaletteChanged();

 private:
  uint16_t ReadField(int offset) const { return static_cast<uint16_t>(descriptor_[offset] | descriptor_[offset + 1] << 8); }
  void CheckDimensionsAgainstData(TStream& stream) const;
  void ImportRows(const TBitmap& bitmap);
  void ImportTrueColorRows(const TBitmap& bitmap);
  void Render();
  void RenderRows(TBitmap& bitmap, TBitmap* mask, bool& masked);
  void DrawAt(TCanvas& canvas, const TRect& target, bool transparent);

  std::vector<uint8_t> pixels_;
  TGIFLocalColorMap colorMap_;
  std::array<uint8_t, 10> descriptor_{0x2C};
  bool transparent_ = false;
  TGIFGraphicControlExtension* graphicControl_ = nullptr;
  TGIFExtensionList extensions_;
  std::unique_ptr<TBitmap> bitmap_;
  std::unique_ptr<TBitmap> mask_;
  bool needMask_ = true;
  std::optional<TLogPalette> palette_;
};
