#include "gif/ColorQuantizer.h"

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(colorBits) {}

TColorQuantizer::~TColorQuantizer() = default;

int32_t TColorQuantizer::NewNode(int level) {
  nodes_.emplace_back();
  const int32_t index = static_cast<int32_t>(nodes_.size() - 1);
  if (level == colorBits_) {
    nodes_[index].leaf = true;
    ++leafCount_;
  } else {
    reducible_[level].push_back(index);
  }
  return index;
}

int32_t TColorQuantizer::Insert(uint8_t red, uint8_t green, uint8_t blue, int& level) {
  if (nodes_.empty()) NewNode(0);
  int32_t index = 0;
  for (level = 0;; ++level) {
    if (nodes_[index].leaf) {
      AddToLeaf(index, red, green, blue);
      return index;
    }
    const int shift = 7 - level;
    const int child = ((red >> shift) & 1) << 2 | ((green >> shift) & 1) << 1 | ((blue >> shift) & 1);
    int32_t next = nodes_[index].children[child];
    if (next < 0) {
      next = NewNode(level + 1);
      nodes_[index].children[child] = next;
    }
    index = next;
  }
}

void TColorQuantizer::Reduce() {
  int level = colorBits_ - 1;
  while (level > 0 && reducible_[level].empty()) --level;
  if (reducible_[level].empty()) return;
  Node& node = nodes_[reducible_[level].back()];
  reducible_[level].pop_back();
  int children = 0;
  for (int32_t& child : node.children) {
    if (child < 0) continue;
    const Node& merged = nodes_[child];
    node.pixels += merged.pixels;
    node.red += merged.red, node.green += merged.green, node.blue += merged.blue;
    child = -1;
    ++children;
  }
  node.leaf = true;
  leafCount_ -= children - 1;
  ++reductions_;
}

void TColorQuantizer::ProcessImage(const TBitmap& bitmap) {
  // A leaf at level l takes every colour that shares the top l bits of each channel with
  // it until a reduction merges it: a pixel in the box of the last pixel's leaf goes there
  // without walking the tree.
  int32_t leaf = -1;
  uint32_t box = 0, mask = 0;
  uint64_t reductions = reductions_;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x, p += 3) {
      const uint32_t color = uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
      if (leaf >= 0 && (color & mask) == box && reductions == reductions_) {
        AddToLeaf(leaf, p[2], p[1], p[0]);
        continue;
      }
      int level;
      leaf = Insert(p[2], p[1], p[0], level);
      const uint32_t channel = (0xFF00u >> level) & 0xFF;
      mask = channel << 16 | channel << 8 | channel;
      box = color & mask;
      reductions = reductions_;
      while (leafCount_ > maxColors_) Reduce();
    }
  }
}

TLogPalette TColorQuantizer::ColorTable() const {
  TLogPalette table;
  auto walk = [&](int32_t index, auto& self) -> void {
    if (index < 0) return;
    const Node& node = nodes_[index];
    if (node.leaf) {
      const uint32_t n = node.pixels;
      table.push_back(n ? TPaletteEntry{uint8_t(node.red / n), uint8_t(node.green / n), uint8_t(node.blue / n), 0}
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
