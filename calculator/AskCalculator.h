#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rt/DateTime.h"

// The Ask calculator's search: the n-th day of a kind (a week mask) of every month, or of
// one month of every year, within a range of days.

struct TAskQuery {
  int Instance = 1;  // 1 to 4, 5 = the last
  uint8_t WeekMask = 1;
  int Month = 1;  // the month searched in yearly mode
  bool Yearly = false;
  // The range in either order; the time of day of its ends does not matter.
  TDateTime From = 0;
  TDateTime To = 0;
};

// True when d is the instance-th day of the mask in its month and d lies in `month`.
bool IsAskMatch(int instance, uint8_t mask, int month, TDateTime d);
// The matching days of the range, in order, at 00:00. The search ends cleanly at the
// calendar's last month. While diagnostics are listened to, every day is tested (each test
// sends its working); otherwise each month's match is found from its first weekday.
std::vector<TDateTime> FindAskDates(const TAskQuery& query);
// The search that tests every day of the range.
std::vector<TDateTime> FindAskDatesDayByDay(const TAskQuery& query);

// "The first Day", or for yearly mode "The first Day of January", from the texts of the
// chosen items.
std::string AskDescription(const std::string& instanceText, const std::string& maskText);
std::string AskDescription(const std::string& instanceText, const std::string& maskText,
                           const std::string& monthText);
// The report line: the range as entered, the description in brackets, the dates (each on a
// line of its own) and their total, closed by a line of dashes. Dates are written with
// `dateFormat`.
std::string AskReportText(TDateTime between, TDateTime andDate, const std::string& description,
                          const std::vector<TDateTime>& dates, const std::string& dateFormat);
