#pragma once
#include <array>
#include <cstdint>
#include <string>

// The record a double click on a call-stack line sends to the development environment's
// add-in: the module carrying the component, the line's unit, class and procedure, its
// line number and offset, and the option-data date-time of the module holding the address.
constexpr size_t MailslotRecordSize = 376;
using TMailslotRecord = std::array<uint8_t, MailslotRecordSize>;

struct TMailslotLocation {
  std::string ModuleFileName;  // without folder
  std::string UnitName;
  std::string ClassName;
  std::string ProcedureName;
  std::string LineText;  // the Line column: "120[3]", "120" or empty
  double OptionDataDateTime = 0;
};

// The leading decimal digits of the Line column (0 without any).
int32_t LineNumberOfLineText(const std::string& lineText);
// The digits after "[" up to the first non-digit; -1 without "[".
int32_t LineOffsetOfLineText(const std::string& lineText);

TMailslotRecord BuildMailslotRecord(const TMailslotLocation& location);
