#pragma once
#include <string>
#include <vector>

#include "ui/Control.h"

// The status bar at the bottom of a form: panels of given widths, or one simple text.
// With AutoHint it shows the application's hint in place of its panels.
class TStatusBar : public TControl {
 public:
  TStatusBar(TComponent* owner, TControl* parent);

  void SetPanels(const std::vector<int>& widths);
  void SetPanelText(int index, const std::string& text);
  std::string PanelText(int index) const;
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& text);
  bool SimplePanel() const;
  void SetSimplePanel(bool simple);
  bool AutoHint = false;
  void ShowHintText(const std::string& hint);

 private:
  std::string simpleText_;
};
