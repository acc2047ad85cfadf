/*
 * Wraps the common-controls date and time picker. The constructor picks a spin-box time format or
 * a short date format. DateTime and SetDateTime convert between the control's SYSTEMTIME and
 * TDateTime, raising EDateTimeError when a value cannot be read or set. A DTN_DATETIMECHANGE
 * reflected to Notify becomes OnChange. WndProc repaints on focus changes so that the rectangle
 * drawn after each default paint follows the focus.
 */
#include "ui/DateTimePicker.h"

#include <cmath>

#include "rt/SystemTime.h"

TDateTimePicker::TDateTimePicker(TComponent* owner, TControl* parent, TDateTimeKind kind)
    : TControl(owner, parent), kind_(kind) {
  // A time picker gets up-down arrows in place of the drop-down calendar; every other kind uses
  // the short date format.
  DWORD style = kind == dtkTime ? DTS_TIMEFORMAT | DTS_UPDOWN : DTS_SHORTDATEFORMAT;
  CreateHandle(DATETIMEPICK_CLASSA, "", WS_VISIBLE | WS_TABSTOP | style);
}

TDateTime TDateTimePicker::DateTime() const {
  SYSTEMTIME time{};
  // Any answer other than GDT_VALID raises, rather than returning the zero-filled structure.
  if (SendMessageA(Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
    throw EDateTimeError("The date-time picker holds no date");
  return SystemTimeToDateTime(time);
}

void TDateTimePicker::SetDateTime(TDateTime value) {
  SYSTEMTIME time;
  // CanHold is checked first because the control may drop an out-of-range value without failing;
  // the conversion can still fail for a value it cannot express.
  if (!CanHold(value) || !TryDateTimeToSystemTime(value, time)) throw EDateTimeError("Invalid date");
  if (!SendMessageA(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)))
    throw EDateTimeError("Failed to set date or time");
}

bool TDateTimePicker::CanHold(TDateTime value) {
  // The bounds are built once, on the first call. The lower test uses the truncated day: -2.25
  // (day -2 at 6 a.m.) truncates to -2, where floor would give -3. The upper test compares the
  // whole value, so any time after midnight on the last day is refused.
  static const TDateTime first = EncodeDate(1752, 9, 14), last = EncodeDate(9999, 12, 31);
  // Before 30 December 1899 the time of day is carried away from zero: the day is the
  // integer part.
  return std::trunc(value) >= first && value <= last;
}

void TDateTimePicker::SetFormat(const std::string& format) {
  // An empty format sends a null pointer, which returns the picker to the default format of its
  // style.
  SendMessageA(Handle(), DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(format.empty() ? nullptr : format.c_str()));
}

LRESULT TDateTimePicker::Notify(NMHDR* header) {
  // Other notification codes are ignored, and 0 is returned for all of them.
  if (header->code == DTN_DATETIMECHANGE && OnChange) OnChange(this);
  return 0;
}

// Wine's picker shows no sign of the keyboard focus until a field is chosen: the focused
// picker gets the system's focus rectangle inside its border.
LRESULT TDateTimePicker::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The whole client area is invalidated so that the next paint draws or removes the focus
      // rectangle; the message still goes on to the base handling below.
      InvalidateRect(Handle(), nullptr, TRUE);
      break;
    case WM_PAINT: {
      // The control paints first, so the focus rectangle is drawn over its output.
      const LRESULT result = TControl::WndProc(message, wParam, lParam);
      if (GetFocus() == Handle()) {
        RECT area;
        GetClientRect(Handle(), &area);
        InflateRect(&area, -2, -2);
        // Leaves out the button at the right edge, taken to be as wide as a vertical scroll bar.
        area.right -= GetSystemMetrics(SM_CXVSCROLL);
        // A fresh DC is taken because the paint cycle has already been completed by the base
        // handler.
        HDC dc = GetDC(Handle());
        DrawFocusRect(dc, &area);
        ReleaseDC(Handle(), dc);
      }
      return result;
    }
  }
  return TControl::WndProc(message, wParam, lParam);
}
