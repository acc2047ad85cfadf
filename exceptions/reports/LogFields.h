#pragma once
#include <string>

// The numbered items ("H.I") of a report's general part, found in the report's text.
// An item's value runs from after its ": " to the line break before an empty line or
// the next item line; its continuation lines are indented under the value column.

// Whether the report holds the field with exactly this value.
bool FieldHoldsValue(const std::string& report, const std::string& fieldID, const std::string& value);

// The value as it was given: continuation indents removed, ":_" back to ": ", the "."
// of an empty line removed; trimmed.
std::string ReadFieldValue(const std::string& report, const std::string& fieldID);

// Replaces the field's value; a missing field is added after the last item of its block
// (nothing happens when the block has no items).
void WriteFieldValue(std::string& report, const std::string& fieldID, const std::string& value,
                     const std::string& label);
