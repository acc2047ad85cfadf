#include "debuginfo/VXTD32InfoScanner.h"

#include <algorithm>
#include <cctype>

namespace {
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}
}  // namespace

std::string TVXTD32InfoScanner::ModuleName(uint32_t offset) const {
  for (const TVXModuleInfo& module : modules_)
    for (const TVXSegmentItem& segment : module.Segments)
      if (segment.Offset <= offset && offset - segment.Offset <= segment.Size) return Name(module.NameIndex);
  return {};
}

std::string TVXTD32InfoScanner::ProcName(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  for (const auto& symbol : symbols_) {
    auto procedure = dynamic_cast<const TVXProcSymbolInfo*>(symbol.get());
    if (procedure && procedure->Offset <= offset && offset - procedure->Offset < procedure->Size) {
      distance = offset - procedure->Offset;
      return CleanProcName(Name(procedure->NameIndex), ModuleName(offset));
    }
  }
  return {};
}

const TVXSourceModuleInfo* TVXTD32InfoScanner::SourceModuleOf(uint32_t offset) const {
  for (const TVXSourceModuleInfo& source : sourceModules_)
    for (const TVXSegmentRange& range : source.Ranges)
      if (range.Start <= offset && offset < range.End) return &source;
  return nullptr;
}

// The line whose code starts at the offset, or the last one that starts below it before
// a line that starts above it; past the last line's start, the last line.
int32_t TVXTD32InfoScanner::LineNumber(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  const TVXSourceModuleInfo* source = SourceModuleOf(offset);
  if (!source || source->Lines.empty()) return 0;
  const std::vector<TVXLineInfo>& lines = source->Lines;
  const TVXLineInfo* found = nullptr;
  for (size_t i = 0; i < lines.size() && !found; ++i) {
    if (lines[i].Offset == offset)
      found = &lines[i];
    else if (i > 0 && lines[i - 1].Offset < offset && offset < lines[i].Offset)
      found = &lines[i - 1];
  }
  if (!found && lines.back().Offset < offset) found = &lines.back();
  if (!found) return 0;
  distance = offset - found->Offset;
  return found->LineNumber;
}

std::string TVXTD32InfoScanner::SourceName(uint32_t offset) const {
  const TVXSourceModuleInfo* source = SourceModuleOf(offset);
  return source ? Name(source->NameIndex) : std::string();
}

std::string TVXTD32InfoScanner::CleanProcName(const std::string& name, const std::string& unitName) {
  if (name.empty() || name[0] != '@') return name;
  std::string clean = name.substr(1);
  size_t dollar = clean.find('$');
  if (dollar != std::string::npos) clean.erase(dollar > 0 && clean[dollar - 1] == '@' ? dollar - 1 : dollar);
  std::replace(clean.begin(), clean.end(), '@', '.');
  ReplaceAll(clean, "..", ".@");
  // The unit's own prefix goes only when a "." follows it: "Unit" is no prefix of "Units.X".
  std::string prefix = Lower(unitName) + ".";
  if (!unitName.empty() && Lower(clean).compare(0, prefix.size(), prefix) == 0) clean.erase(0, prefix.size());
  return clean;
}
