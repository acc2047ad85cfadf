#pragma once
#include "ui/Control.h"

enum TAlignment { taLeftJustify, taCenter, taRightJustify };

// A static text. Unless it wraps words, it sizes itself to its text.
class TLabel : public TControl {
 public:
  TLabel(TComponent* owner, TControl* parent, const std::string& caption = {});
  void SetText(const std::string& text) override;
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  void SetAlignment(TAlignment alignment);

 protected:
  void CommandNotify(WORD code) override;
  void FontChanged() override;

 private:
  void FitToText();
  bool wordWrap_ = false;
};
