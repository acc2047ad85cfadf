/*
 * Builds a number box from an edit control with an up-down control beside it, on the same parent
 * and tied to the edit as its buddy. The edit's text is the source of Value. lastValue_ keeps the
 * last text that parsed as an in-range number, updated on each change, so the arrows have a base
 * when the text is no number. Arrow clicks arrive as UDN_DELTAPOS, which Notify handles by setting
 * the value itself. SetBounds, SetVisible and SetEnabled carry the arrows along with the box.
 */
#include "ui/SpinEdit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {
constexpr int kArrowWidth = 16;
}

TSpinEdit::TSpinEdit(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  CreateHandle("EDIT", "0", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
  // Created with a placeholder size; SetBounds gives it its real place at the box's right edge.
  upDown_ = CreateWindowExA(0, UPDOWN_CLASSA, "",
                            WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_NOTHOUSANDS | UDS_ARROWKEYS, 0, 0,
                            kArrowWidth, 20, parent->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
  ReflectNotificationsOf(upDown_);
  // Equal limits mean no limits. This also sets the arrows' range and rewrites the text through
  // SetValue.
  SetRange(0, 0);
}

TSpinEdit::~TSpinEdit() {
  if (IsWindow(upDown_)) DestroyWindow(upDown_);
}

// With limits 0..100, 250 gives 100; with limits 0..0, 250 stays 250 and only the 32-bit range
// bounds it.
int32_t TSpinEdit::Clamp(int64_t value) const {
  if (minValue_ == maxValue_) return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  return static_cast<int32_t>(std::clamp<int64_t>(value, minValue_, maxValue_));
}

// Text that is no number gives MinValue.
int32_t TSpinEdit::Value() const {
  std::string text = Text();
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // The end pointer rejects trailing text such as "12abc". ERANGE catches numbers beyond long
  // long. Numbers inside long long but beyond the limits are clamped rather than rejected.
  if (text.empty() || *end != '\0' || errno == ERANGE) return minValue_;
  return Clamp(value);
}

bool TSpinEdit::TryValue(int32_t& value) const {
  const std::string text = Text();
  const char* first = text.c_str();
  // The sign is skipped only for the digit check; strtoll reads it itself. A lone "-" fails
  // because nothing follows it.
  if (*first == '+' || *first == '-') ++first;
  if (!*first || !std::all_of(first, text.c_str() + text.size(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  errno = 0;
  const long long number = std::strtoll(text.c_str(), nullptr, 10);
  // A number outside the limits changes under Clamp: 150 with limits 0..100 becomes 100, so it
  // fails.
  if (errno == ERANGE || Clamp(number) != number) return false;
  value = static_cast<int32_t>(number);
  return true;
}

void TSpinEdit::SetValue(int32_t value) {
  // lastValue_ follows every value set here, so the next arrow step starts from it.
  value = lastValue_ = Clamp(value);
  SetText(std::to_string(value));
  // Keeps the arrows' own position in step with the text.
  SendMessageA(upDown_, UDM_SETPOS32, 0, value);
}

void TSpinEdit::SetRange(int32_t minValue, int32_t maxValue) {
  minValue_ = minValue;
  maxValue_ = maxValue;
  bool unlimited = minValue == maxValue;
  SendMessageA(upDown_, UDM_SETRANGE32, unlimited ? INT32_MIN : minValue, unlimited ? INT32_MAX : maxValue);
  // Re-clamps the current text to the new limits; text that is no number becomes the new MinValue.
  SetValue(Value());
}

int TSpinEdit::Width() const { return TControl::Width() + kArrowWidth; }

int TSpinEdit::WidthForWidestNumber() const {
  const bool unlimited = minValue_ == maxValue_;
  const int32_t low = unlimited ? INT32_MIN : minValue_, high = unlimited ? INT32_MAX : maxValue_;
  // The plus sign covers the upper limit typed with a sign, which TryValue accepts.
  const int text = std::max(TextWidth(std::to_string(low)), TextWidth("+" + std::to_string(high)));
  // Border and margins: what the box's width gives beyond its formatting rectangle.
  RECT area;
  SendMessageA(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  const int frame = TControl::Width() - (area.right - area.left);
  const int caret = 1;
  return text + frame + caret + kArrowWidth;
}

void TSpinEdit::SetBounds(int left, int top, int width, int height) {
  // The given width covers box and arrows. Width 80 at left 10 gives a 64-wide edit, with the
  // arrows at 74.
  TControl::SetBounds(left, top, width - kArrowWidth, height);
  MoveWindow(upDown_, left + width - kArrowWidth, top, kArrowWidth, height, TRUE);
}

void TSpinEdit::SetVisible(bool visible) {
  TControl::SetVisible(visible);
  // SW_SHOWNA shows the arrows without activating them.
  ShowWindow(upDown_, visible ? SW_SHOWNA : SW_HIDE);
}

void TSpinEdit::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  EnableWindow(upDown_, enabled);
}

void TSpinEdit::CommandNotify(WORD code) {
  if (code != EN_CHANGE) return;
  // Leaves lastValue_ as it was when the text is no number or is beyond the limits.
  TryValue(lastValue_);
  if (OnChange) OnChange(this);
}

// The arrows' own step adds in 32 bits and wraps from one end of the range to the other,
// and it gives up on text that is no number: the step is taken here instead.
LRESULT TSpinEdit::Notify(NMHDR* header) {
  if (header->code != UDN_DELTAPOS) return 0;
  int32_t current;
  if (!TryValue(current)) current = lastValue_;
  // The delta is added in 64 bits so it cannot wrap. With limits 0..10, 10 + 1 gives 11, which
  // clamps to 10. Returning 1 keeps the up-down control from applying its own step.
  SetValue(Clamp(static_cast<int64_t>(current) + reinterpret_cast<NMUPDOWN*>(header)->iDelta));
  return 1;
}
