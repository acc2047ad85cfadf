#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Reduces the colours of a picture to at most 256 by an octree of 8 levels: colours
// that share their leading bits share a branch, and when more than 256 leaves exist the
// deepest branch most recently made is folded into one leaf holding its average.
struct TQuantizedColour {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TQuantizedColour&) const = default;
};

class TOctreeQuantizer {
 public:
  static constexpr int MaxColours = 256;

  TOctreeQuantizer();
  ~TOctreeQuantizer();
  TOctreeQuantizer(const TOctreeQuantizer&) = delete;
  TOctreeQuantizer& operator=(const TOctreeQuantizer&) = delete;

  void AddColour(uint8_t red, uint8_t green, uint8_t blue);
  // The leaves' average colours, depth first in child order; at most 256.
  std::vector<TQuantizedColour> ColourTable() const;
  int LeafCount() const { return leafCount_; }

 private:
  struct TNode;
  TNode* NewNode(int level);
  void Reduce();

  std::unique_ptr<TNode> root_;
  int leafCount_ = 0;
  std::array<TNode*, 8> reducible_{};
};
