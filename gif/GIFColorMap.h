#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Palette.h"
#include "io/Stream.h"

class TGIFImage;
class TGIFSubImage;
#ifdef _WIN32
struct HPALETTE__;
struct HDC__;
#endif

// A GIF colour table of at most 256 colours stored as red, green, blue triplets.
class TGIFColorMap {
 public:
  virtual ~TGIFColorMap() = default;

  int Count() const { return count_; }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value) { sorted_ = value; }

  static TColor TripletToColor(const uint8_t* triplet) { return RGBColor(triplet[0], triplet[1], triplet[2]); }

  // Index of the colour, -1 when absent: the first match of a sorted table, else the last.
  int IndexOfColor(TColor color) const;
  int AppendColor(TColor color);
  int AddUniqueColor(TColor color);
  void DeleteColor(int index);
  // The colour at the index; an invalid index warns and falls back to entry 0.
  TColor ColorAt(int index) const;
  void SetColor(int index, TColor color);
  const uint8_t* Triplet(int index) const { return &entries_[index * 3]; }

  void Clear();
  void Assign(const TGIFColorMap& source);
  void TakePalette(const TLogPalette& palette);
  // Takes `count` entries given as blue, green, red, reserved.
  void TakeQuadTable(const uint8_t* quads, int count);
  TLogPalette MakePalette() const;
#ifdef _WIN32
  // Takes up to 256 entries of a system palette.
  void TakeSystemPalette(HPALETTE__* palette);
  // Takes the colour table of the DIB section selected into the device context.
  void TakeDIBColorTable(HDC__* dc);
  // A new system palette of the table's colours (no-collapse entries); null when empty.
  HPALETTE__* MakeSystemPalette() const;
#endif
  // 0 for an empty table, else the bits needed to index it (at least 1).
  int TableBits() const;
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, int count);

  // Sorts the colours by use, most used first, dropping those no pixel uses.
  bool SortByUse();

  virtual void Warning(int severity, const std::string& message) const = 0;
  virtual std::vector<int> BuildHistogram() const = 0;
  virtual void MapImages(const std::vector<uint8_t>& map) = 0;
  virtual bool Optimize() = 0;
  virtual void Changed() = 0;

 private:
  std::array<uint8_t, 768> entries_{};
  int count_ = 0;
  bool sorted_ = false;
};

// The picture's global colour table.
class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFImage* image) : image_(image) {}
  ~TGIFGlobalColorMap() override;
  void Warning(int severity, const std::string& message) const override;
  std::vector<int> BuildHistogram() const override;
  void MapImages(const std::vector<uint8_t>& map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFImage* image_;
};

// A frame's local colour table.
class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* frame) : frame_(frame) {}
  void Warning(int severity, const std::string& message) const override;
  std::vector<int> BuildHistogram() const override;
  void MapImages(const std::vector<uint8_t>& map) override;
  bool Optimize() override { return SortByUse(); }
  void Changed() override;

 private:
  TGIFSubImage* frame_;
};
