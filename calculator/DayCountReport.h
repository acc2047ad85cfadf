#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DayCount.h"

// One block of a report: a text added to the pane as one new line, after an optional
// change of colour ($BBGGRR) and underline.
struct TReportBlock {
  enum class TUnderline { Keep, Add, Remove };
  std::string text;
  bool setColour = false;
  uint32_t colour = 0;
  TUnderline underline = TUnderline::Keep;
};

using TReportDateFormatter = std::function<std::string(TDateTime)>;

// The holiday lists of a count: "[n] Holiday(s) before process!" with the dates as found,
// and "[n] Holiday(s) after duplicated dates are removed!" with the sorted dates, each
// date in the short date format.
std::vector<TReportBlock> HolidayListBlocks(const TDayCount& count);
// The four blocks of the Count report for startIn..endIn as entered; formatDate writes a
// date of the report.
std::vector<TReportBlock> DayCountReportBlocks(const TDayCount& count, TDateTime startIn, TDateTime endIn,
                                               const TDayCountOptions& options, const TReportDateFormatter& formatDate);
