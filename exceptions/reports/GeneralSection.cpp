/*
 * Walks a fixed table of block titles and items in write order and builds one TLogItem. Each title
 * becomes a header, and each item becomes a labelled value. The report's header line goes in
 * front. Whether an item shows depends on its bit in the options' ReportFields, and block 4 also
 * needs the value source's consent. The value source is asked only for shown items.
 */
#include "reports/GeneralSection.h"

#include "options/VeltrixModuleOptions.h"
#include "reports/LogItem.h"

namespace {

struct TGeneralItem {
  int Header;  // 1 to 7
  int Text;    // label, or the block's title for the first entry of a block
  int Bit;     // -1: the block's title
};

// Items in the order they are written; Company (bit 20) comes before Privileges (bit 19).
constexpr TGeneralItem kGeneralItems[] = {
    {1, 37, -1}, {1, 38, 0},  {1, 39, 1},  {1, 40, 2},  {1, 41, 3},  {1, 42, 4},  {1, 43, 5},
    {2, 44, -1}, {2, 45, 6},  {2, 46, 7},  {2, 47, 8},  {2, 48, 9},  {2, 49, 10}, {2, 50, 11},
    {2, 51, 12}, {2, 52, 13}, {2, 53, 14}, {2, 54, 15},
    {3, 55, -1}, {3, 56, 16}, {3, 57, 17}, {3, 58, 18}, {3, 59, 20}, {3, 60, 19},
    {4, 61, -1}, {4, 62, 21}, {4, 63, 22}, {4, 64, 23}, {4, 65, 24},
    {5, 66, -1}, {5, 67, 25}, {5, 68, 26}, {5, 69, 27}, {5, 70, 28}, {5, 71, 29}, {5, 72, 30},
    {5, 73, 31}, {5, 74, 32}, {5, 75, 33}, {5, 76, 34}, {5, 77, 35},
    {6, 78, -1}, {6, 79, 36}, {6, 80, 37}, {6, 81, 38}, {6, 82, 39}, {6, 83, 40},
    {7, 84, -1}, {7, 85, 41}, {7, 86, 42}, {7, 87, 43}, {7, 88, 44}, {7, 89, 45}, {7, 90, 46},
};

// Items 7 to 10 of the exception block are filled here: 7 is the bug identifier, 8 the count, 9
// the status, and 10 the note, which stays empty.
std::string ExceptionBlockValue(int item, const std::string& bugIdentifier) {
  switch (item) {
    case 7: return bugIdentifier;
    case 8: return "1";
    case 9: return "New";
    default: return {};  // the note
  }
}

}  // namespace

std::string ComposeGeneralSection(const TVeltrixModuleOptions& options, TGeneralValueSource& values,
                                  const std::string& bugIdentifier, const TReportStep& step) {
  step.Enter(kStepGeneralPart);
  TLogItem items(0);
  const bool activeControls = values.ActiveControlsAllowed();
  int itemNumber = 0;
  int ordinal = 0;  // over all items of all blocks
  for (const TGeneralItem& entry : kGeneralItems) {
    const std::string label = options.GetExpandedText(static_cast<TCustomizedTextIndex>(entry.Text));
    if (entry.Bit < 0) {
      items.AddHeader(label);
      itemNumber = 0;
      continue;
    }
    ++itemNumber;
    // Step numbers run on across blocks: block 1 holds six items, so the first exception item
    // enters kStepGeneralPart + 7.
    step.Enter(kStepGeneralPart + ++ordinal);
    const bool shown = options.ReportFields().test(static_cast<size_t>(entry.Bit)) && (entry.Header != 4 || activeControls);
    std::string value;
    if (shown)
      value = entry.Header == 2 && itemNumber >= 7 ? ExceptionBlockValue(itemNumber, bugIdentifier)
                                                    : values.GeneralValue(entry.Header, itemNumber);
    // Hidden items are still added, with an empty value and shown set to false.
    items.AddItem(label, value, shown);
  }
  step.Enter(kStepGeneralJoined);
  return std::string(ReportHeaderLine) + "\r\n\r\n" + items.GetText();
}
