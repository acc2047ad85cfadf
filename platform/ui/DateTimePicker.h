#pragma once
#include <string>

#include "rt/DateTime.h"
#include "rt/Exception.h"
#include "ui/Control.h"

QUILLORY_EXCEPTION_CLASS(EDateTimeError, Exception)

enum TDateTimeKind { dtkDate, dtkTime };

// The platform's date and time picker. Its value is a whole date-time (the date part
// of a time picker stays as it was set); SetFormat gives it a custom display format.
class TDateTimePicker : public TControl {
 public:
  TDateTimePicker(TComponent* owner, TControl* parent, TDateTimeKind kind = dtkDate);

  TDateTimeKind Kind() const { return kind_; }
  TDateTime DateTime() const;
  // Raises EDateTimeError for a value the picker cannot hold.
  void SetDateTime(TDateTime value);
  // The control's calendar runs from 14 September 1752 to the first moment of
  // 31 December 9999; it may ignore a value outside without saying so.
  static bool CanHold(TDateTime value);
  void SetFormat(const std::string& format);
  TNotifyEvent OnChange;

 protected:
  LRESULT Notify(NMHDR* header) override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  TDateTimeKind kind_;
};

