#pragma once
#include <algorithm>
#include <mutex>
#include <vector>

class TGIFPainter;

// The running painters of one picture. The picture and each of its painters hold it
// together (shared), so a painter ending on its thread after the picture is gone still
// finds the list and its lock alive.
class TGIFPainterList {
 public:
  std::recursive_mutex& Lock() { return lock_; }
  // The following are called with the lock held.
  void Add(TGIFPainter* painter) { items_.push_back(painter); }
  void Remove(TGIFPainter* painter) { std::erase(items_, painter); }
  bool Contains(const TGIFPainter* painter) const {
    return std::find(items_.begin(), items_.end(), painter) != items_.end();
  }
  const std::vector<TGIFPainter*>& Items() const { return items_; }

 private:
  std::recursive_mutex lock_;
  std::vector<TGIFPainter*> items_;
};
