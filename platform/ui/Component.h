#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rt/MemoryManager.h"

// Root of the class library's objects: a name, a tag and an owner that frees the
// components it owns when it is destroyed.
class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Components are allocated as class instances: a leak detector reports a leaked one as
  // an object of its class, not as plain data.
  [[gnu::always_inline]] static void* operator new(size_t size) { return AllocateInstance(size); }
  static void operator delete(void* instance) { ::operator delete(instance); }

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }

  std::string Name;
  int Tag = 0;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

using TNotifyEvent = std::function<void(TComponent* sender)>;
using TKeyPressEvent = std::function<void(TComponent* sender, char& key)>;
