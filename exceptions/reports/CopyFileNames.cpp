/*
 * Builds the names of file copies and splits delimited text into lists. DecorateCopyFileName keeps
 * only the file-name part and appends computer and time suffixes according to SendOptions bits;
 * SplitToList breaks text into trimmed pieces.
 */
#include "reports/CopyFileNames.h"

#include "io/StringList.h"
#include "options/FileNameParts.h"
#include "options/OptionBits.h"
#include "options/TextHelpers.h"
#include "rt/FormatDateTime.h"

namespace {

// Inserts "__" and the suffix before the extension: "report.txt" with "PC1" gives
// "report__PC1.txt".
std::string WithSuffix(const std::string& name, const std::string& suffix) {
  return ChangeFileExt(name, "") + "__" + suffix + ExtractFileExt(name);
}

}  // namespace

std::string DecorateCopyFileName(const std::string& fileName, uint16_t sendOptions, const std::string& computerName,
                                 TDateTime handlingStart) {
  std::string name = ExtractFileName(fileName);
  // The computer suffix is added first, so with both bits the name reads name__computer__time.ext.
  if (sendOptions & soFileNamesWithComputer) name = WithSuffix(name, computerName);
  if (sendOptions & soFileNamesWithTime) name = WithSuffix(name, FormatDateTime("yyyymmddhhnnss", handlingStart));
  return name;
}

// The loop runs while start <= size, so the piece after the last separator is still taken; empty
// pieces are dropped, so "a; ;b" with ";" gives "a" and "b".
void SplitToList(std::string_view text, TStringList& list, std::string_view separators) {
  const std::string trimmed = Trim(text);
  size_t start = 0;
  while (start <= trimmed.size()) {
    size_t end = trimmed.find_first_of(separators, start);
    if (end == std::string::npos) end = trimmed.size();
    const std::string piece = Trim(std::string_view(trimmed).substr(start, end - start));
    if (!piece.empty()) list.Add(piece);
    start = end + 1;
  }
}
