/*
 * Reduces many colours to a palette of at most MaxColours entries. Each colour walks eight levels,
 * choosing a child by one bit of each channel per level, and its channels are summed in the leaf
 * it reaches. Each new inner node is pushed onto the reducible list of its level. Whenever there
 * are more leaves than MaxColours, Reduce folds the newest node of the deepest list into a single
 * leaf. ColourTable then gives the average colour of every leaf.
 */
#include "reports/OctreeQuantizer.h"

namespace {
constexpr int kLeafLevel = 8;
}

// Sums are 64-bit: a screen of several large monitors in one colour overflows 32 bits.
struct TOctreeQuantizer::TNode {
  bool Leaf = false;
  uint32_t Count = 0;
  uint64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  // Links the inner nodes of one level into the list headed by reducible_[level], newest first.
  TNode* NextReducible = nullptr;
  std::array<std::unique_ptr<TNode>, 8> Children;
};

TOctreeQuantizer::TOctreeQuantizer() = default;
TOctreeQuantizer::~TOctreeQuantizer() = default;

TOctreeQuantizer::TNode* TOctreeQuantizer::NewNode(int level) {
  auto* node = new TNode;
  // Level 8 is reached after all eight bits, so only these nodes start as leaves and only inner
  // nodes of levels 0 to 7 are put on the lists.
  if (level == kLeafLevel) {
    node->Leaf = true;
    ++leafCount_;
  } else {
    node->NextReducible = reducible_[level];
    reducible_[level] = node;
  }
  return node;
}

void TOctreeQuantizer::AddColour(uint8_t red, uint8_t green, uint8_t blue) {
  if (!root_) root_.reset(NewNode(0));
  TNode* node = root_.get();
  for (int level = 0; !node->Leaf; ++level) {
    const int shift = 7 - level;
    // For example, at level 0 a red of 200, a green of 100 and a blue of 255 have top bits 1, 0
    // and 1, which gives child 5.
    const int child = ((red >> shift) & 1) * 4 + ((green >> shift) & 1) * 2 + ((blue >> shift) & 1);
    if (!node->Children[child]) node->Children[child].reset(NewNode(level + 1));
    node = node->Children[child].get();
  }
  ++node->Count;
  node->RedSum += red;
  node->GreenSum += green;
  node->BlueSum += blue;
  while (leafCount_ > MaxColours) Reduce();
}

// Folds the front node of the deepest non-empty list; deeper lists are empty, so all its
// children are leaves.
void TOctreeQuantizer::Reduce() {
  int level = 7;
  while (level > 0 && !reducible_[level]) --level;
  TNode* node = reducible_[level];
  if (!node) return;
  reducible_[level] = node->NextReducible;
  int children = 0;
  for (std::unique_ptr<TNode>& child : node->Children) {
    if (!child) continue;
    node->Count += child->Count;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    child.reset();
    ++children;
  }
  node->Leaf = true;
  // The node becomes one leaf in place of its children. For example, 3 children lower the count by
  // 2.
  leafCount_ += 1 - children;
}

std::vector<TQuantizedColour> TOctreeQuantizer::ColourTable() const {
  std::vector<TQuantizedColour> table;
  std::vector<const TNode*> pending;
  if (root_) pending.push_back(root_.get());
  while (!pending.empty()) {
    const TNode* node = pending.back();
    pending.pop_back();
    if (node->Leaf) {
      // Count is never zero here: a leaf is made on the path of a colour that is counted in the
      // same call, or by folding counted leaves.
      table.push_back({static_cast<uint8_t>(node->RedSum / node->Count), static_cast<uint8_t>(node->GreenSum / node->Count),
                       static_cast<uint8_t>(node->BlueSum / node->Count)});
      continue;
    }
    // The children are pushed in reverse order so that they are popped in order 0 to 7, which
    // keeps the table in depth-first child order.
    for (int child = 7; child >= 0; --child)
      if (node->Children[child]) pending.push_back(node->Children[child].get());
  }
  return table;
}
