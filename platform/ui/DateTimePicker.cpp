#include "ui/DateTimePicker.h"

#include <cmath>

SYSTEMTIME DateTimeToSystemTime(TDateTime value) {
  int year, month, day, hour, minute, second, millisecond;
  if (!DecodeDate(value, year, month, day)) throw EDateTimeError("Invalid date");
  DecodeTime(value, hour, minute, second, millisecond);
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wDayOfWeek = static_cast<WORD>(DayOfWeek(value) - 1);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(millisecond);
  return time;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
  return ComposeDateTime(EncodeDate(time.wYear, time.wMonth, time.wDay),
                         EncodeTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds));
}

TDateTimePicker::TDateTimePicker(TComponent* owner, TControl* parent, TDateTimeKind kind)
    : TControl(owner, parent), kind_(kind) {
  DWORD style = kind == dtkTime ? DTS_TIMEFORMAT | DTS_UPDOWN : DTS_SHORTDATEFORMAT;
  CreateHandle(DATETIMEPICK_CLASSA, "", WS_VISIBLE | WS_TABSTOP | style);
}

TDateTime TDateTimePicker::DateTime() const {
  SYSTEMTIME time{};
  if (SendMessageA(Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
    throw EDateTimeError("The date-time picker holds no date");
  return SystemTimeToDateTime(time);
}

void TDateTimePicker::SetDateTime(TDateTime value) {
  SYSTEMTIME time = DateTimeToSystemTime(value);
  if (!SendMessageA(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)))
    throw EDateTimeError("Failed to set date or time");
}

void TDateTimePicker::SetFormat(const std::string& format) {
  SendMessageA(Handle(), DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(format.empty() ? nullptr : format.c_str()));
}

LRESULT TDateTimePicker::Notify(NMHDR* header) {
  if (header->code == DTN_DATETIMECHANGE && OnChange) OnChange(this);
  return 0;
}
