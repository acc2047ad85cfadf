/*
 * Turns a finished TDayCount into blocks for the report pane. HolidayListBlocks lists the holidays
 * twice: as the rules found them, and sorted without duplicates. DayCountReportBlocks writes four
 * blocks: the range with its day count, the days of each weekday, the weekday and weekend totals,
 * and the holiday and skip summary. An end point in square brackets is counted and one in
 * parentheses is left out. Each block may change the pane's colour and underline before its text,
 * so the order of the blocks decides how each one looks.
 */
#include "DayCountReport.h"

#include "DurationReport.h"
#include "rt/Format.h"
#include "rt/FormatDateTime.h"

namespace {

// Each date goes on its own CRLF-ended line in the short date format, and an empty list gives
// empty text.
std::string ShortDateLines(const std::vector<THolidayDay>& days) {
  std::string text;
  for (THolidayDay d : days) text += DateToStr(d) + "\r\n";
  return text;
}

}  // namespace

std::vector<TReportBlock> HolidayListBlocks(const TDayCount& count) {
  return {{Format("[%d] Holiday(s) before process!", {static_cast<int32_t>(count.holidaysFound.size())})},
          {ShortDateLines(count.holidaysFound)},
          {Format("[%d] Holiday(s) after duplicated dates are removed!", {count.HolidayTotal()})},
          {ShortDateLines(count.holidays)}};
}

std::vector<TReportBlock> DayCountReportBlocks(const TDayCount& count, TDateTime startIn, TDateTime endIn,
                                               const TDayCountOptions& options, const TReportDateFormatter& formatDate) {
  // The format takes, in order, the start date, the end date and the day count.
  const std::string format = std::string(options.includeStart ? "Start Date: [%s] " : "Start Date: (%s) ") + "\r\n" +
                             (options.includeEnd ? "End Date:   [%s] " : "End Date:   (%s) ") + "\r\n" +
                             "The duration(delta) is [%d] days." + "\r\n" +
                             "Delta(the difference between Start Time & End Time) can also be converted to one of "
                             "these time units: ";
  std::string holidayText;
  // Every holiday is preceded by CRLF, so the list starts on a new line after "skipped: ". With no
  // holidays the sentence ends at the colon.
  for (THolidayDay d : count.holidays) holidayText += "\r\n" + formatDate(d);
  const auto& w = count.weekdays;
  using U = TReportBlock::TUnderline;
  // The weekday line and the totals share the weekday colour. Underlining starts with the totals,
  // and the last block turns it off and closes the report with 65 dashes.
  return {
      {Format(format, {formatDate(startIn), formatDate(endIn), count.days})},
      {Format("Sunday: %d, Monday: %d, Tuesday: %d, Wednesday: %d, Thursday: %d, Friday: %d, Saturday: %d ",
              {w[0], w[1], w[2], w[3], w[4], w[5], w[6]}),
       true, ReportWeekdayColor},
      {Format("Weekday: %d, Weekend day: %d \r\n", {count.WeekdayTotal(), count.WeekendTotal()}), true, ReportWeekdayColor,
       U::Add},
      {Format("The holiday(s) have been skipped: %s \r\nTotal [%d] holiday(s) have been skipped. Total [%d] other "
              "day(s) have been skipped. The number of left day(s) is [%d].\r\n",
              {holidayText, count.HolidayTotal(), count.SkippedTotal(), count.DaysLeft()}) +
           std::string(65, '-'),
       true, ReportCountLastBlockColor, U::Remove},
  };
}
