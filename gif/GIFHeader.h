#pragma once
#include <array>
#include <cstdint>

#include "gif/GIFColorMap.h"
#include "gif/GIFItem.h"

// The signature, the logical screen descriptor and the global colour table.
class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* image) : TGIFItem(image), colorMap_(image) {}

  TGIFVersion Version() const override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  uint16_t Width() const;
  uint16_t Height() const;
  void SetWidth(uint16_t value);
  void SetHeight(uint16_t value);
  uint8_t Flags() const { return descriptor_[4]; }
  uint8_t BackgroundIndex() const { return descriptor_[5]; }
  void SetBackgroundIndex(uint8_t value) { descriptor_[5] = value; }
  uint8_t AspectRatio() const { return descriptor_[6]; }
  TColor BackgroundColor() const { return colorMap_.ColorAt(BackgroundIndex()); }
  int BitsPerPixel() const { return colorMap_.TableBits(); }
  int ColorResolution() const { return BitsPerPixel() - 1; }

  TGIFGlobalColorMap& ColorMap() { return colorMap_; }
  const TGIFGlobalColorMap& ColorMap() const { return colorMap_; }

  void Clear();
  void Assign(const TGIFHeader& source);
  // Clears the header and takes the colour table.
  void Assign(const TGIFColorMap& colorMap);
  // Computes the packed flags byte from the global table and the picture's frames.
  void PrepareFlags();

 private:
  std::array<uint8_t, 7> descriptor_{};
  TGIFGlobalColorMap colorMap_;
};

// The ";" that ends a GIF stream.
class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
};
