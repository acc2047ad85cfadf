#include "gif/ColorQuantizer.h"

struct TColorQuantizer::Node {
  bool leaf = false;
  uint32_t pixels = 0;
  uint32_t red = 0, green = 0, blue = 0;
  std::array<std::unique_ptr<Node>, 8> children;
};

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(colorBits) {}

TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue) {
  std::unique_ptr<Node>* slot = &root_;
  for (int level = 0;; ++level) {
    if (!*slot) {
      *slot = std::make_unique<Node>();
      if (level == colorBits_) {
        (*slot)->leaf = true;
        ++leafCount_;
      } else {
        reducible_[level].push_back(slot->get());
      }
    }
    Node& node = **slot;
    if (node.leaf) {
      ++node.pixels;
      node.red += red, node.green += green, node.blue += blue;
      break;
    }
    const int shift = 7 - level;
    const int child = ((red >> shift) & 1) << 2 | ((green >> shift) & 1) << 1 | ((blue >> shift) & 1);
    slot = &node.children[child];
  }
  while (leafCount_ > maxColors_) Reduce();
}

void TColorQuantizer::Reduce() {
  int level = colorBits_ - 1;
  while (level > 0 && reducible_[level].empty()) --level;
  if (reducible_[level].empty()) return;
  Node* node = reducible_[level].back();
  reducible_[level].pop_back();
  int children = 0;
  for (auto& child : node->children) {
    if (!child) continue;
    node->pixels += child->pixels;
    node->red += child->red, node->green += child->green, node->blue += child->blue;
    child.reset();
    ++children;
  }
  node->leaf = true;
  leafCount_ -= children - 1;
}

void TColorQuantizer::ProcessImage(const TBitmap& bitmap) {
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x, p += 3) AddColor(p[2], p[1], p[0]);
  }
}

TLogPalette TColorQuantizer::ColorTable() const {
  TLogPalette table;
  auto walk = [&table](const Node* node, auto& self) -> void {
    if (!node) return;
    if (node->leaf) {
      const uint32_t n = node->pixels;
      table.push_back(n ? TPaletteEntry{uint8_t(node->red / n), uint8_t(node->green / n), uint8_t(node->blue / n), 0}
                        : TPaletteEntry{});
      return;
    }
    for (const auto& child : node->children) self(child.get(), self);
  };
  walk(root_.get(), walk);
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
