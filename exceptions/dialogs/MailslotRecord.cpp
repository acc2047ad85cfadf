/*
 * Packs a call-stack location into the fixed 376-byte record: four 90-byte text fields at offsets
 * 0, 90, 180 and 270, then the line number at 360, the offset at 364 and the date-time double at
 * 368.
 */
#include "dialogs/MailslotRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kTextField = 90;  // NUL-terminated: at most 89 characters kept

int32_t LeadingNumber(const std::string& text, size_t from) {
  int32_t value = 0;
  for (size_t i = from; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Reading ends once the value passes 214748363, so the result never exceeds 2147483639; for
    // "120[3]" the line number is 120 and the offset, read from after the bracket, is 3.
    if (value > (INT32_MAX - 9) / 10) break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

void PutText(TMailslotRecord& record, size_t offset, const std::string& text) {
  // The record starts zeroed, so the byte after at most 89 copied characters stays NUL.
  std::memcpy(record.data() + offset, text.data(), std::min(text.size(), kTextField - 1));
}

template <class T>
void PutValue(TMailslotRecord& record, size_t offset, T value) {
  std::memcpy(record.data() + offset, &value, sizeof value);  // the target is little-endian
}

}  // namespace

int32_t LineNumberOfLineText(const std::string& lineText) { return LeadingNumber(lineText, 0); }

int32_t LineOffsetOfLineText(const std::string& lineText) {
  const auto bracket = lineText.find('[');
  return bracket == std::string::npos ? -1 : LeadingNumber(lineText, bracket + 1);
}

TMailslotRecord BuildMailslotRecord(const TMailslotLocation& location) {
  TMailslotRecord record{};
  PutText(record, 0, location.ModuleFileName);
  PutText(record, 90, location.UnitName);
  PutText(record, 180, location.ClassName);
  PutText(record, 270, location.ProcedureName);
  PutValue(record, 360, LineNumberOfLineText(location.LineText));
  PutValue(record, 364, LineOffsetOfLineText(location.LineText));
  PutValue(record, 368, location.OptionDataDateTime);
  return record;
}
