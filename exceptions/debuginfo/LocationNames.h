#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "capture/VXDebugInfoSource.h"
#include "capture/VeltrixFunctionsList.h"
#include "capture/VeltrixStackList.h"

// How names found for an address are placed into a call-stack entry: pure logic shared
// by every stage of the address lookup.

// Unit, class and procedure names in an entry hold at most this many characters.
constexpr size_t kMaxEntryNameLength = 64;

std::string CutEntryName(std::string_view name);
// A procedure name beginning with "@" is stored with "_" in its place.
void MendProcedureName(std::string& procedure);

// "Unit.Proc" or "Unit.Class.Proc": the unit gets ".src"; kind 3. Other counts of parts
// change nothing.
void SplitQualifiedName(std::string_view text, TVeltrixStackEntry& entry);
// An exported name, decorated or plain, into unit, class and procedure.
void SplitExportName(std::string_view name, TVeltrixStackEntry& entry);

// The names of a debug-information source's answer placed into the entry, with the kind
// by what was found. The caller has checked that the procedure is not empty.
void FillFromDebugLocation(const TVXLocationInfo& location, TVeltrixStackEntry& entry);

// Binary search of the functions sorted by start address: the index of a function whose
// range (both ends included) holds the address; with overlapping functions the lowest
// such index. -1 when none holds it.
int FindFunctionByAddress(const TVeltrixFunctionsList& functions, uint32_t address);
