#pragma once
#include "ui/Control.h"

// A picture: an icon drawn at its own size; OnClick runs when it is clicked.
class TImage : public TControl {
 public:
  TImage(TComponent* owner, TControl* parent);
  void SetIcon(HICON icon);

 protected:
  void CommandNotify(WORD code) override;
};
