/*
 * Places the names a lookup finds for an address into a call-stack entry's unit, class and
 * procedure fields, each cut to the length limit. Export names go through SplitExportName, which
 * undecorates or cuts them and hands qualified ones to SplitQualifiedName. Debug-source answers go
 * through FillFromDebugLocation, which sets the entry kind from the names that were filled.
 * FindFunctionByAddress finds the function in a sorted list whose range holds an address.
 */
#include "debuginfo/LocationNames.h"

#include <vector>

namespace {

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded; any other byte must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Splits at the first dot: the part before, and the rest after it (empty without a dot).
std::pair<std::string, std::string> SplitAtFirstDot(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return {text, std::string()};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

TStackEntryKind KindFromNames(const TVeltrixStackEntry& entry) {
  // Checked from the most found to the least, so a line number wins even when no unit name is set.
  if (entry.LineNumber != 0) return TStackEntryKind::LineKnown;
  if (!entry.UnitName.empty()) return TStackEntryKind::UnitKnown;
  if (!entry.ProcedureName.empty()) return TStackEntryKind::ProcedureOnly;
  if (entry.ModuleInfo) return TStackEntryKind::ModuleOnly;
  return TStackEntryKind::Nothing;
}

// "@Unit@TClass@Method$qqrv" into "Unit.TClass.Method".
std::string UndecoratedName(std::string_view name) {
  // For "@Unit@@Foo$qv": cutting at '$' gives "@Unit@@Foo", the leading '@' goes, "@@" becomes
  // "@_", and the loop below yields "Unit._Foo".
  std::string text(name.substr(0, name.find('$')));
  if (!text.empty() && text.back() == '@') text.pop_back();
  if (!text.empty()) text.erase(0, 1);
  const size_t twin = text.find("@@");
  if (twin != std::string::npos) text[twin + 1] = '_';
  // The character after each separator is taken as it stands: "@@" became "@_" above.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '@') text[i++] = '.';
  return text;
}

}  // namespace

std::string CutEntryName(std::string_view name) { return std::string(name.substr(0, kMaxEntryNameLength)); }

void MendProcedureName(std::string& procedure) {
  if (!procedure.empty() && procedure[0] == '@') procedure[0] = '_';
}

void SplitQualifiedName(std::string_view text, TVeltrixStackEntry& entry) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < text.size()) {
    // A trailing dot adds no empty part, but a leading or doubled dot does: "A.B." has two parts,
    // while ".B" has an empty unit.
    const size_t dot = std::min(text.find('.', start), text.size());
    parts.emplace_back(text.substr(start, dot - start));
    start = dot + 1;
  }
  if (parts.size() != 2 && parts.size() != 3) return;
  // Example: "Forms.TForm.Show" gives unit "Forms.src", class "TForm" and procedure "Show".
  entry.UnitName = CutEntryName(parts[0] + ".src");
  entry.ClassName = parts.size() == 3 ? CutEntryName(parts[1]) : std::string();
  entry.ProcedureName = CutEntryName(parts.back());
  entry.EntryKind = TStackEntryKind::UnitKnown;
}

void SplitExportName(std::string_view name, TVeltrixStackEntry& entry) {
  if (name.empty()) return;
  if (name[0] == '@') {
    // Only names that carry a '$' decoration and do not begin "@$" are undecorated; any other name
    // beginning with '@' leaves the entry as it was, apart from the mend below.
    if (name.size() > 1 && name[1] != '$' && name.find('$') != std::string_view::npos)
      SplitQualifiedName(UndecoratedName(name), entry);
  } else if (name.find('.') != std::string_view::npos) {
    // A dotted plain name is cut at its first '@' before it is split.
    SplitQualifiedName(name.substr(0, name.find('@')), entry);
  } else if (name[0] != '?') {
    entry.UnitName.clear();
    entry.ClassName.clear();
    entry.ProcedureName = CutEntryName(name);
    entry.EntryKind = TStackEntryKind::ProcedureOnly;
  }
  MendProcedureName(entry.ProcedureName);
}

void FillFromDebugLocation(const TVXLocationInfo& location, TVeltrixStackEntry& entry) {
  entry.EntryKind = TStackEntryKind::LineKnown;
  entry.Address = location.Address;
  entry.UnitName = CutEntryName(FileNamePart(location.UnitName.empty() ? location.SourceName : location.UnitName));
  const auto [first, rest] = SplitAtFirstDot(location.ProcedureName);
  const auto [second, third] = SplitAtFirstDot(rest);
  // With three parts, the first is dropped: "A.B.C" gives class "B" and procedure "C". Any further
  // parts stay in the procedure, so "A.B.C.D" gives procedure "C.D".
  if (!first.empty() && !second.empty() && !third.empty()) {
    entry.ClassName = CutEntryName(second);
    entry.ProcedureName = CutEntryName(third);
  } else if (!first.empty() && !second.empty()) {
    // With two parts, the first becomes the class unless it matches the unit's file name without
    // its extension. So "Main.Run" in unit "main.pas" has no class.
    const bool unitPart = SameTextIgnoringCase(first, WithoutExtension(entry.UnitName));
    entry.ClassName = unitPart ? std::string() : CutEntryName(first);
    entry.ProcedureName = CutEntryName(second);
  } else {
    entry.ClassName.clear();
    entry.ProcedureName = CutEntryName(first);
  }
  MendProcedureName(entry.ProcedureName);
  entry.LineNumber = location.LineNumber;
  entry.LineOffset = location.LineOffset;
  entry.EntryKind = KindFromNames(entry);
}

int FindFunctionByAddress(const TVeltrixFunctionsList& functions, uint32_t address) {
  int lo = 0;
  int hi = functions.Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = static_cast<int>((static_cast<unsigned>(lo) + static_cast<unsigned>(hi)) / 2);
    const TVeltrixFunctionInfo& function = *functions.Items(mid);
    const bool inside = function.Address <= address && address <= function.Address + function.Size;
    // A function that holds the address counts as 0; otherwise the signed distance to the
    // function's start decides the side. Example: start 0x1000, size 0x10 and address 0x1020 give
    // -0x20, so the search moves right.
    const int32_t diff = inside ? 0 : static_cast<int32_t>(function.Address - address);
    if (diff < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      // A probe at 0 or above moves left, so lo ends at the first index whose function holds the
      // address or starts after it. found only records that some probe held it.
      found = found || diff == 0;
    }
  }
  return found ? lo : -1;
}
