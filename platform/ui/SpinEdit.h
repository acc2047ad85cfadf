#pragma once
#include <cstdint>

#include "ui/Control.h"

// A number box with up and down arrows. MinValue and MaxValue bound Value unless both
// are equal, which means no limits. Numbers show without thousands separators. The
// arrows stop at the limits; over text that is no number they step from the last number
// the box held.
class TSpinEdit : public TControl {
 public:
  TSpinEdit(TComponent* owner, TControl* parent);
  ~TSpinEdit() override;

  int32_t Value() const;
  // The value when the text is a whole decimal number within the limits (an optional sign,
  // digits only); false for anything else, such as "", "1,000", "1e5" or a number beyond
  // them, which Value would turn into MinValue or clamp.
  bool TryValue(int32_t& value) const;
  void SetValue(int32_t value);
  int32_t MinValue() const { return minValue_; }
  int32_t MaxValue() const { return maxValue_; }
  void SetRange(int32_t minValue, int32_t maxValue);
  HWND UpDownHandle() const { return upDown_; }

  // The box with its arrows.
  int Width() const override;
  // The width, arrows included, at which the box shows its widest number whole with the
  // caret after it: its lower limit, or its upper one with a plus sign (the ends of the
  // 32-bit range without limits).
  int WidthForWidestNumber() const;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  TNotifyEvent OnChange;

 protected:
  void CommandNotify(WORD code) override;
  LRESULT Notify(NMHDR* header) override;

 private:
  int32_t Clamp(int64_t value) const;
  int32_t lastValue_ = 0;
  int32_t minValue_ = 0;
  int32_t maxValue_ = 0;
  HWND upDown_ = nullptr;
};
