#include "gif/ColorQuantizer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int kBoxLevel = 5;
// A box tally (see boxTally_) counts from kEmptyTally up to kRareTally, where the top bit
// sets after 8192 pixels, whose low bits (7 at most) a 16-bit field can still sum. The top
// bit also marks an uncovered box, so one test of the sign finds both rare cases.
constexpr uint32_t kCountBias = 32768 - 8192;
constexpr uint64_t kEmptyTally = uint64_t(kCountBias) << 48;
constexpr uint64_t kRareTally = uint64_t(1) << 63;
constexpr uint64_t kUncovered = kRareTally;

// The colour, and a copy of it 24 bits up with a bit set in between: a pixel's box and
// what it adds to its box's tally are picked from the two without taking the channels
// apart one by one.
uint64_t Doubled(uint32_t color) {
  const uint32_t marked = color | 1u << 24;
  return marked | uint64_t(marked) << 24;
}

// What a pixel adds to its box's tally: the low bits of blue and red from the colour,
// those of green from the copy, and one to the count from the bit set above the copy.
uint64_t PixelTally(uint64_t doubled) { return doubled & 0x0001000700070007; }

// A box's key holds the top five bits of blue, red and green from the lowest bits up. One
// multiplication moves blue's (from the colour) 22 bits up, red's (from the colour) 11 and
// green's (from the copy) not at all, into bits 25 to 39; every other product falls below
// bit 25 without overlapping or above bit 39.
uint32_t BoxKey(uint64_t doubled) { return uint32_t((doubled & 0x000000F800F800F8) * 0x400801 >> 25) & 0x7FFF; }
uint32_t BoxKey(uint32_t color) { return BoxKey(Doubled(color)); }

int ChildIndex(uint32_t color, int level) {
  const int shift = 7 - level;
  return (color >> (16 + shift) & 1) << 2 | (color >> (8 + shift) & 1) << 1 | (color >> shift & 1);
}

uint32_t PixelColor(const uint8_t* p) { return uint32_t(p[2]) << 16 | p[1] << 8 | p[0]; }

// The same from the pixel and the byte after it, read at once.
uint32_t PixelColorWithNextByte(const uint8_t* p) {
  if constexpr (std::endian::native != std::endian::little) return PixelColor(p);
  uint32_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes & 0xFFFFFF;
}

}  // namespace

inline void TColorQuantizer::TColorSums::AddBox(uint32_t box, uint64_t tally) {
  // Every pixel of the box has the box's top five bits in each channel. The sums wrap at
  // 32 bits as whole sums did, and modular arithmetic keeps them the same.
  const uint32_t n = uint32_t(tally >> 48) - kCountBias;
  pixels += n;
  red += uint32_t(tally >> 16 & 0xFFFF) + n * ((box >> 5 & 31) << 3);
  green += uint32_t(tally >> 32 & 0xFFFF) + n * ((box >> 10) << 3);
  blue += uint32_t(tally & 0xFFFF) + n * ((box & 31) << 3);
}

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : coverLeaf_(1 << 3 * kBoxLevel, -1), boxTally_(coverLeaf_.size(), kUncovered), maxColors_(maxColors), colorBits_(colorBits) {}

TColorQuantizer::~TColorQuantizer() = default;

int32_t TColorQuantizer::NewNode(int level, uint32_t color) {
  nodes_.emplace_back();
  const int32_t index = static_cast<int32_t>(nodes_.size() - 1);
  nodes_[index].level = static_cast<uint8_t>(level);
  nodes_[index].color = color;
  if (level == colorBits_) {
    BecomeLeaf(index);
    ++leafCount_;
  } else {
    reducible_[level].push_back(index);
  }
  return index;
}

void TColorQuantizer::BecomeLeaf(int32_t index) {
  const Node& node = nodes_[index];
  nodes_[index].leaf = true;
  if (node.level > kBoxLevel) return;
  const uint32_t size = 1u << (kBoxLevel - node.level);
  const uint32_t first = BoxKey(node.color) & ~((size - 1) * 0x421u);  // low bits of each channel cleared
  for (uint32_t g = 0; g < size; ++g)
    for (uint32_t r = 0; r < size; ++r)
      for (uint32_t b = 0; b < size; ++b) {
        const uint32_t box = first | g << 10 | r << 5 | b;
        coverLeaf_[box] = index;
        if (boxTally_[box] == kUncovered) boxTally_[box] = kEmptyTally;  // a box covered before keeps its tally
      }
}

void TColorQuantizer::AddPath(uint32_t color) {
  if (nodes_.empty()) NewNode(0, color);
  int32_t index = 0;
  for (int level = 0; !nodes_[index].leaf; ++level) {
    const int child = ChildIndex(color, level);
    int32_t next = nodes_[index].children[child];
    if (next < 0) {
      next = NewNode(level + 1, color);
      nodes_[index].children[child] = next;
    }
    index = next;
  }
}

void TColorQuantizer::Reduce() {
  int level = colorBits_ - 1;
  while (level > 0 && reducible_[level].empty()) --level;
  if (reducible_[level].empty()) return;
  const int32_t index = reducible_[level].back();
  reducible_[level].pop_back();
  Node& node = nodes_[index];
  int children = 0;
  for (int32_t& child : node.children) {
    if (child < 0) continue;
    node.sums.Add(nodes_[child].sums);
    child = -1;
    ++children;
  }
  BecomeLeaf(index);
  leafCount_ -= children - 1;
}

void TColorQuantizer::ProcessImage(const TBitmap& bitmap) {
  // The shape depends only on the order in which colours first show, and a pixel added to
  // a leaf that is merged later counts in its parent. So a pixel of a covered box goes
  // straight to the leaf that covers it; the other pixels are counted per colour and
  // handed to their leaves once the shape is final.
  std::vector<TColorRun> runs;
  TColorRun run{UINT32_MAX, 0};  // the run going on, kept out of memory; no colour at first
  // A colour met before ends in a leaf already. Colours recently met are remembered by
  // their hash with their pixels so far, which go to `runs` only when another colour takes
  // the place: pictures of few colours, which have most of their boxes uncovered, hand over
  // a count per colour rather than one per run.
  std::vector<TColorRun> recent(4096, {UINT32_MAX, 0});
  auto recentOf = [&recent](uint32_t color) -> TColorRun& { return recent[(color * 2654435761u) >> 20]; };
  uint64_t* const tallies = boxTally_.data();
  const int32_t width = bitmap.Width();
  // Pixels are read with the byte after them in one load. Where that byte is beyond the
  // row (no padding), the row's last pixel is read from a copy.
  const int32_t direct = std::min(width, (bitmap.RowSize() - 1) / 3);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* const row = bitmap.ScanLine(y);
    uint8_t last[4] = {};
    if (direct < width) std::memcpy(last, row + 3 * direct, 3);
    const std::pair<const uint8_t*, const uint8_t*> parts[] = {{row, row + 3 * direct},
                                                               {last, last + 3 * (width - direct)}};
    for (auto [p, end] : parts)
      for (; p != end; p += 3) {
        const uint32_t color = PixelColorWithNextByte(p);
        if (color == run.color) {
          ++run.count;
          // In a flat area the pixels after this one are checked four at a time: they
          // repeat it while each 12 bytes equal the 12 bytes before, three bytes back.
          while (end - p >= 15 && std::memcmp(p + 3, p, 12) == 0) p += 12, run.count += 4;
          continue;
        }
        // One load and one test settle the common case, a pixel of a covered box, and the
        // rare ones: a full tally, and an uncovered box.
        const uint64_t doubled = Doubled(color);
        const uint32_t box = BoxKey(doubled);
        const uint64_t stored = tallies[box];
        const uint64_t tally = stored + PixelTally(doubled);
        if (!(tally & kRareTally)) [[likely]] {
          tallies[box] = tally;
          continue;
        }
        if (stored != kUncovered) {
          nodes_[coverLeaf_[box]].sums.AddBox(box, tally);
          tallies[box] = kEmptyTally;
          continue;
        }
        recentOf(run.color).count += run.count;  // no other colour took its place meanwhile
        run = {color, 1};
        TColorRun& seen = recentOf(color);
        if (seen.color == color) continue;
        if (seen.count) runs.push_back(seen);
        seen = {color, 0};
        AddPath(color);
        while (leafCount_ > maxColors_) Reduce();
      }
  }
  recentOf(run.color).count += run.count;
  for (const TColorRun& counted : recent)
    if (counted.count) runs.push_back(counted);
  HandOverBoxes();
  HandOverRuns(runs);
}

void TColorQuantizer::HandOverBoxes() {
  // Neighbouring boxes mostly share their leaf: their sums are gathered in locals and added
  // to the leaf once, rather than each waiting for the previous one's store.
  int32_t leaf = -1;
  TColorSums sums;
  for (uint32_t box = 0; box < boxTally_.size(); ++box) {
    if (coverLeaf_[box] < 0) continue;
    if (coverLeaf_[box] != leaf) {
      if (leaf >= 0) nodes_[leaf].sums.Add(sums);
      leaf = coverLeaf_[box];
      sums = {};
    }
    sums.AddBox(box, boxTally_[box]);
    boxTally_[box] = kEmptyTally;
  }
  if (leaf >= 0) nodes_[leaf].sums.Add(sums);
}

void TColorQuantizer::HandOverRuns(const std::vector<TColorRun>& runs) {
  // A run in a box covered by now goes to the box's leaf. The others mostly take turns
  // among a few colours (text on its background): their leaf is remembered by the
  // colour's hash.
  std::vector<std::pair<uint32_t, int32_t>> leafOf(4096, {UINT32_MAX, -1});
  for (const TColorRun& run : runs) {
    int32_t leaf = coverLeaf_[BoxKey(run.color)];
    if (leaf < 0) {
      auto& [color, known] = leafOf[(run.color * 2654435761u) >> 20];
      if (color != run.color) {
        color = run.color;
        known = 0;
        for (int level = 0; !nodes_[known].leaf; ++level) known = nodes_[known].children[ChildIndex(run.color, level)];
      }
      leaf = known;
    }
    nodes_[leaf].sums.Add(uint8_t(run.color >> 16), uint8_t(run.color >> 8), uint8_t(run.color), run.count);
  }
}

TLogPalette TColorQuantizer::ColorTable() const {
  TLogPalette table;
  auto walk = [&](int32_t index, auto& self) -> void {
    if (index < 0) return;
    const Node& node = nodes_[index];
    if (node.leaf) {
      const TColorSums& sums = node.sums;
      const uint32_t n = sums.pixels;
      table.push_back(n ? TPaletteEntry{uint8_t(sums.red / n), uint8_t(sums.green / n), uint8_t(sums.blue / n), 0}
                        : TPaletteEntry{});
      return;
    }
    for (int32_t child : node.children) self(child, self);
  };
  if (!nodes_.empty()) walk(0, walk);
  return table;
}

const TLogPalette& SystemPaletteColors() {
  static const TLogPalette colors = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  return colors;
}

TLogPalette BuildOctreePalette(const TBitmap& bitmap24, int colors, int colorBits, bool withSystemColors) {
  int first = 0;
  int entries = colors;
  if (withSystemColors) {
    colors = 236;
    entries = 256;
    first = 10;
  }
  TColorQuantizer quantizer(colors, colorBits);
  quantizer.ProcessImage(bitmap24);
  TLogPalette palette(entries);
  const TLogPalette table = quantizer.ColorTable();
  for (size_t i = 0; i < table.size() && first + i < palette.size(); ++i) palette[first + i] = table[i];
  if (withSystemColors) {
    const TLogPalette& system = SystemPaletteColors();
    std::copy(system.begin(), system.begin() + 10, palette.begin());
    std::copy(system.begin() + 10, system.end(), palette.begin() + 246);
  }
  return palette;
}

TLogPalette CreateGray256Palette() {
  TLogPalette palette;
  for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i), kPaletteNoCollapse});
  return palette;
}

TLogPalette CreateBlackWhitePalette() { return {{0, 0, 0, kPaletteNoCollapse}, {255, 255, 255, kPaletteNoCollapse}}; }

TLogPalette CreateGray4Palette() {
  TLogPalette palette;
  for (uint8_t v : {0x00, 0x80, 0xC0, 0xFF}) palette.push_back({v, v, v, kPaletteNoCollapse});
  return palette;
}
