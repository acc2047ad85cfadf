#pragma once
#include "ui/Control.h"

// A framed group of controls with a caption in the frame's top edge.
class TGroupBox : public TControl {
 public:
  TGroupBox(TComponent* owner, TControl* parent, const std::string& caption = {});

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
};
