#pragma once
#include <string>
#include <vector>

#include "ui/Control.h"

// A drop-down list: the user picks one of its items; OnChange runs on each choice.
class TComboBox : public TControl {
 public:
  TComboBox(TComponent* owner, TControl* parent);

  void SetItems(const std::vector<std::string>& items);
  std::vector<std::string> Items() const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  void SetBounds(int left, int top, int width, int height) override;
  TNotifyEvent OnChange;

 protected:
  void CommandNotify(WORD code) override;
};
