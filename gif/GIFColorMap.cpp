/*
 * Keeps a GIF colour table of up to 256 RGB triplets in a fixed 768-byte array, where only the
 * first count_ entries are in use, and edits, converts, reads and writes it. AppendColor,
 * DeleteColor, Assign, the Take methods and SortByUse call the virtual Changed so the owner can
 * react; SetColor, Clear and LoadFromStream do not. SortByUse reorders the table by use, and the
 * subclass supplies the histogram and the pixel remapping. The global table counts and remaps
 * every frame drawing with it, plus the header's background index; a local table counts and remaps
 * only its own frame.
 */
#include "gif/GIFColorMap.h"

#include <algorithm>
#include <numeric>

#include "gif/GIFException.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "gif/GIFUtils.h"

int TGIFColorMap::IndexOfColor(TColor color) const {
  if (sorted_) {
    for (int i = 0; i < count_; ++i)
      if (TripletToColor(Triplet(i)) == color) return i;
  } else {
    for (int i = count_ - 1; i >= 0; --i)
      if (TripletToColor(Triplet(i)) == color) return i;
  }
  return -1;
}

int TGIFColorMap::AppendColor(TColor color) {
  // The array holds 256 triplets, so a 257th colour raises instead of writing past its end.
  if (count_ >= 256) RaiseGIFError("Color table overflow");
  SetColor(count_++, color);
  // An appended colour sits at the end whatever its use, so the table no longer counts as sorted.
  sorted_ = false;
  Changed();
  return count_ - 1;
}

int TGIFColorMap::AddUniqueColor(TColor color) {
  const int index = IndexOfColor(color);
  return index >= 0 ? index : AppendColor(color);
}

void TGIFColorMap::DeleteColor(int index) {
  if (index < 0 || index >= count_) RaiseGIFError("Invalid color index");
  // Moves every later triplet one entry down: deleting index 1 of 4 copies bytes 6..11 onto bytes
  // 3..8.
  std::copy(entries_.begin() + (index + 1) * 3, entries_.begin() + count_ * 3, entries_.begin() + index * 3);
  --count_;
  sorted_ = false;
  Changed();
}

TColor TGIFColorMap::ColorAt(int index) const {
  if (index < 0 || index >= count_) {
    Warning(1, "Invalid color index");
    index = 0;
    // An empty table has no entry 0 to fall back to, so after the warning it raises instead.
    if (count_ == 0) RaiseGIFError("Color table is empty");
  }
  return TripletToColor(Triplet(index));
}

// There is no range check here: index must lie in 0..255, and count_ is left unchanged.
// AppendColor and the Take methods keep to this.
void TGIFColorMap::SetColor(int index, TColor color) {
  entries_[index * 3] = RedOf(color);
  entries_[index * 3 + 1] = GreenOf(color);
  entries_[index * 3 + 2] = BlueOf(color);
}

// Changed is not called here; TakePalette and TakeQuadTable call it once, after refilling.
void TGIFColorMap::Clear() {
  count_ = 0;
  sorted_ = false;
  entries_.fill(0);
}

void TGIFColorMap::Assign(const TGIFColorMap& source) {
  entries_ = source.entries_;
  count_ = source.count_;
  sorted_ = source.sorted_;
  Changed();
}

void TGIFColorMap::TakePalette(const TLogPalette& palette) {
  Clear();
  // Palette entries past the 256th are ignored.
  for (size_t i = 0; i < palette.size() && i < 256; ++i) SetColor(count_++, RGBColor(palette[i].Red, palette[i].Green, palette[i].Blue));
  Changed();
}

void TGIFColorMap::TakeQuadTable(const uint8_t* quads, int count) {
  Clear();
  // Each quad is 4 bytes with blue first, so entry i's red is byte 4i+2 and its blue is byte 4i.
  for (int i = 0; i < count && i < 256; ++i) SetColor(count_++, RGBColor(quads[i * 4 + 2], quads[i * 4 + 1], quads[i * 4]));
  Changed();
}

TLogPalette TGIFColorMap::MakePalette() const {
  TLogPalette palette;
  for (int i = 0; i < count_; ++i) palette.push_back({Triplet(i)[0], Triplet(i)[1], Triplet(i)[2], kPaletteNoCollapse});
  return palette;
}

int TGIFColorMap::TableBits() const { return BitsForColorCount(count_); }

void TGIFColorMap::SaveToStream(TStream& stream) const {
  // An empty table writes nothing at all.
  if (count_ == 0) return;
  // Writes 3 << TableBits bytes, with zeros after the colours: when TableBits is 3, a 5-colour
  // table writes its 15 bytes, then 9 zeros.
  std::vector<uint8_t> bytes(size_t(3) << TableBits(), 0);
  std::copy(entries_.begin(), entries_.begin() + count_ * 3, bytes.begin());
  stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TGIFColorMap::LoadFromStream(TStream& stream, int count) {
  Clear();
  // count must be at most 256, because the bytes go straight into the 768-byte array; the table is
  // left unsorted.
  ReadExact(stream, entries_.data(), count * 3);
  count_ = count;
}

bool TGIFColorMap::SortByUse() {
  if (count_ < 2) return false;
  sorted_ = true;
  const std::vector<int> uses = BuildHistogram();
  std::vector<int> order(count_);
  std::iota(order.begin(), order.end(), 0);
  // Old indices are ordered by descending use, and the stable sort keeps equally used colours in
  // their old order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return uses[a] > uses[b]; });
  // In identity order, nothing is remapped or dropped.
  if (std::is_sorted(order.begin(), order.end())) return true;
  // map sends each old index to its new position. Bytes at or above count_ map to themselves, so
  // any pixel value has an entry.
  std::vector<uint8_t> map(256);
  std::iota(map.begin(), map.end(), 0);
  for (int i = 0; i < count_; ++i) map[order[i]] = static_cast<uint8_t>(i);
  MapImages(map);
  const auto old = entries_;
  // Order is by descending use, so the first unused colour starts a tail of unused ones, which the
  // new count cuts off. For uses {5,0,9,5}, order is {2,0,3,1}, and the table becomes old colours
  // 2, 0, 3 with count 3.
  int used = count_;
  for (int i = 0; i < count_; ++i) {
    std::copy(old.begin() + order[i] * 3, old.begin() + order[i] * 3 + 3, entries_.begin() + i * 3);
    if (uses[order[i]] == 0 && used == count_) used = i;
  }
  count_ = used;
  Changed();
  return true;
}

namespace {

// A transparent index counts as used: decoders start on its colour, and it must stay
// inside the table.
void CountPixels(const TGIFSubImage& frame, std::vector<int>& uses) {
  // Pixel values at or beyond the histogram's size are not counted.
  for (uint8_t p : frame.Pixels())
    if (p < uses.size()) ++uses[p];
  if (frame.Transparent() && size_t(frame.TransparentIndex()) < uses.size()) ++uses[frame.TransparentIndex()];
}

void RemapFrame(TGIFSubImage& frame, const std::vector<uint8_t>& map) {
  // An empty frame is skipped; each pixel becomes map[pixel], and map has 256 entries.
  for (int y = 0; !frame.Empty() && y < frame.Height(); ++y) {
    uint8_t* row = frame.Scanline(y);
    for (int x = 0; x < frame.Width(); ++x) row[x] = map[row[x]];
  }
  // The transparent index follows its colour, so the same colour stays transparent.
  if (frame.Transparent() && frame.GraphicControlExtension())
    frame.GraphicControlExtension()->SetTransparentColorIndex(map[frame.GraphicControlExtension()->TransparentColorIndex()]);
}

}  // namespace

TGIFGlobalColorMap::~TGIFGlobalColorMap() = default;

void TGIFGlobalColorMap::Warning(int severity, const std::string& message) const {
  // Without an owning picture, the warning is dropped.
  if (image_) image_->ReportWarning(this, severity, message);
}

std::vector<int> TGIFGlobalColorMap::BuildHistogram() const {
  // The histogram has at least 256 slots, so any pixel byte or background index can be counted.
  std::vector<int> uses(std::max(Count(), 256), 0);
  // Only frames drawing with this table count; frames whose active table is another are skipped.
  for (int i = 0; i < image_->Images().Count(); ++i)
    if (&image_->Images()[i].ActiveColorMap() == this) CountPixels(image_->Images()[i], uses);
  // The background colour stays in the table even when no pixel shows it.
  ++uses[image_->Header().BackgroundIndex()];
  return uses;
}

void TGIFGlobalColorMap::MapImages(const std::vector<uint8_t>& map) {
  for (int i = 0; i < image_->Images().Count(); ++i)
    if (&image_->Images()[i].ActiveColorMap() == this) RemapFrame(image_->Images()[i], map);
  // The background index is remapped along with the pixels, matching its count in BuildHistogram.
  image_->Header().SetBackgroundIndex(map[image_->Header().BackgroundIndex()]);
}

// With no frames, nothing is sorted and false is returned.
bool TGIFGlobalColorMap::Optimize() { return image_->Images().Count() > 0 && SortByUse(); }

void TGIFGlobalColorMap::Changed() {
  if (image_) image_->PaletteChanged();
}

void TGIFLocalColorMap::Warning(int severity, const std::string& message) const {
  frame_->Warning(this, severity, message);
}

std::vector<int> TGIFLocalColorMap::BuildHistogram() const {
  std::vector<int> uses(256, 0);
  CountPixels(*frame_, uses);
  return uses;
}

void TGIFLocalColorMap::MapImages(const std::vector<uint8_t>& map) { RemapFrame(*frame_, map); }

void TGIFLocalColorMap::Changed() { frame_->PaletteChanged(); }
