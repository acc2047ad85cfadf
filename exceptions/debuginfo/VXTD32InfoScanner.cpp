/*
 * Builds lookup indexes over parsed TD32 data and answers offset questions with them. The
 * constructor collects procedure symbols in file order and records whether they follow one another
 * without overlap. For each source module it also records whether the line offsets strictly rise.
 * These flags pick binary search or a linear scan in ProcedureAt and LineAt. Names come from the
 * parser's global names, and procedure names are cleaned against the module name found for the
 * same offset.
 */
#include "debuginfo/VXTD32InfoScanner.h"

#include <algorithm>
#include <cctype>

namespace {
std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 127 valid arguments to std::tolower.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so replacements are not scanned again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}
}  // namespace

TVXTD32InfoScanner::TVXTD32InfoScanner(const uint8_t* data, size_t size) : TVXTD32InfoParser(data, size) {
  for (const auto& symbol : symbols_)
    if (auto procedure = dynamic_cast<const TVXProcSymbolInfo*>(symbol.get())) {
      if (!procedures_.empty()) {
        const TVXProcSymbolInfo* last = procedures_.back();
        // Computed in 64 bits, so an Offset + Size beyond 32 bits cannot wrap and pass the test.
        proceduresOrdered_ = proceduresOrdered_ && uint64_t{last->Offset} + last->Size <= procedure->Offset;
      }
      procedures_.push_back(procedure);
    }
  for (const TVXSourceModuleInfo& source : sourceModules_) {
    auto falls = std::adjacent_find(source.Lines.begin(), source.Lines.end(),
                                    [](const TVXLineInfo& a, const TVXLineInfo& b) { return a.Offset >= b.Offset; });
    linesRising_.push_back(falls == source.Lines.end());
  }
}

std::string TVXTD32InfoScanner::ModuleName(uint32_t offset) const {
  for (const TVXModuleInfo& module : modules_)
    for (const TVXSegmentItem& segment : module.Segments)
      if (segment.Offset <= offset && offset - segment.Offset <= segment.Size) return Name(module.NameIndex);
  return {};
}

std::string TVXTD32InfoScanner::ProcName(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  const TVXProcSymbolInfo* procedure = ProcedureAt(offset);
  if (!procedure) return {};
  distance = offset - procedure->Offset;
  return CleanProcName(Name(procedure->NameIndex), ModuleName(offset));
}

// The first procedure symbol with start <= offset < start + size.
const TVXProcSymbolInfo* TVXTD32InfoScanner::ProcedureAt(uint32_t offset) const {
  auto holds = [offset](const TVXProcSymbolInfo* p) { return p->Offset <= offset && offset - p->Offset < p->Size; };
  if (!proceduresOrdered_) {
    auto found = std::find_if(procedures_.begin(), procedures_.end(), holds);
    return found == procedures_.end() ? nullptr : *found;
  }
  auto above = std::upper_bound(procedures_.begin(), procedures_.end(), offset,
                                [](uint32_t key, const TVXProcSymbolInfo* p) { return key < p->Offset; });
  // With procedures at 0x10 (size 0x20) and 0x30 (size 0x10), offset 0x35 makes upper_bound return
  // end and the one at 0x30 holds it; offset 0x08 returns begin, so there is no procedure.
  return above != procedures_.begin() && holds(*(above - 1)) ? *(above - 1) : nullptr;
}

const TVXSourceModuleInfo* TVXTD32InfoScanner::SourceModuleOf(uint32_t offset) const {
  for (const TVXSourceModuleInfo& source : sourceModules_)
    for (const TVXSegmentRange& range : source.Ranges)
      if (range.Start <= offset && offset < range.End) return &source;
  return nullptr;
}

int32_t TVXTD32InfoScanner::LineNumber(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  const TVXSourceModuleInfo* source = SourceModuleOf(offset);
  const TVXLineInfo* line = source ? LineAt(*source, offset) : nullptr;
  if (!line) return 0;
  distance = offset - line->Offset;
  return line->LineNumber;
}

// The line whose code starts at the offset, or the last one that starts below it before
// a line that starts above it; past the last line's start, the last line.
const TVXLineInfo* TVXTD32InfoScanner::LineAt(const TVXSourceModuleInfo& source, uint32_t offset) const {
  const std::vector<TVXLineInfo>& lines = source.Lines;
  if (lines.empty()) return nullptr;
  // The index is the position of source within sourceModules_, so source must be one of its
  // elements, as SourceModuleOf returns.
  if (linesRising_[&source - sourceModules_.data()]) {
    auto at = std::lower_bound(lines.begin(), lines.end(), offset,
                               [](const TVXLineInfo& line, uint32_t key) { return line.Offset < key; });
    if (at != lines.end() && at->Offset == offset) return &*at;
    // For lines at 0x10, 0x20 and 0x30: offset 0x25 stops at 0x30 and returns 0x20; offset 0x40
    // reaches end and returns 0x30; offset 0x05 stops at the first line and returns none.
    return at == lines.begin() ? nullptr : &*(at - 1);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].Offset == offset) return &lines[i];
    if (i > 0 && lines[i - 1].Offset < offset && offset < lines[i].Offset) return &lines[i - 1];
  }
  return lines.back().Offset < offset ? &lines.back() : nullptr;
}

std::string TVXTD32InfoScanner::SourceName(uint32_t offset) const {
  const TVXSourceModuleInfo* source = SourceModuleOf(offset);
  return source ? Name(source->NameIndex) : std::string();
}

std::string TVXTD32InfoScanner::CleanProcName(const std::string& name, const std::string& unitName) {
  if (name.empty() || name[0] != '@') return name;
  std::string clean = name.substr(1);
  size_t dollar = clean.find('$');
  // An "@" just before the "$" is cut with it: "TForm1@$bctr$qqrv" becomes "TForm1".
  if (dollar != std::string::npos) clean.erase(dollar > 0 && clean[dollar - 1] == '@' ? dollar - 1 : dollar);
  std::replace(clean.begin(), clean.end(), '@', '.');
  ReplaceAll(clean, "..", ".@");
  // The unit's own prefix goes only when a "." follows it: "Unit" is no prefix of "Units.X".
  std::string prefix = Lower(unitName) + ".";
  if (!unitName.empty() && Lower(clean).compare(0, prefix.size(), prefix) == 0) clean.erase(0, prefix.size());
  return clean;
}
