#include "ui/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go first, newest first, each leaving this list as it dies.
  while (!components_.empty()) delete components_.back();
  if (owner_) std::erase(owner_->components_, this);
}
