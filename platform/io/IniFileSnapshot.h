#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/IniFile.h"

// An INI file's integer: decimal with an optional sign, or hexadecimal after "0x".
bool ParseIniInteger(const std::string& text, int32_t& value);

// What an INI file held when it was read once, looked up as the system's profile
// functions look it up: section and key names without ASCII case and surrounding blanks,
// the first of sections of one name (lines before the first header form one without a
// name), a value without the quotes around it. Parsing and
// every look-up of a key are linear in the file's or its section's size, where asking the
// profile functions key by key searches the whole file each time.
class TIniFileSnapshot {
 public:
  // One line of a section: "name=value", or a line without "=" (no value).
  struct TEntry {
    std::string name;
    std::string value;  // as written, quotes included
    bool hasValue = false;
    bool operator==(const TEntry&) const = default;
  };

  explicit TIniFileSnapshot(std::string_view text, std::string fileName = {});
  // Reads the whole file; a missing file or folder reads as an empty file. Raises
  // EIniFileException with the system's reason when the file is there but cannot be read
  // (held open by another program without sharing, no access).
  static TIniFileSnapshot Read(const std::string& fileName);

  // The file it was read from; empty for a text.
  const std::string& FileName() const { return fileName_; }
  // Every section name in file order, as the profile functions list them.
  std::vector<std::string> Sections() const;
  // A section counts as present when its header is in the file.
  bool SectionExists(const std::string& section) const;
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
  // As TIniFile reads them: decimal or "0x" hexadecimal; a boolean is any integer but 0.
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
  // The lines of the section (of the first of that name); empty when there is none.
  const std::vector<TEntry>& SectionEntries(const std::string& section) const;
  // The section's "key=value" lines with the values given put in: a key the section has
  // keeps its place, a new one follows the others. Lines without "=" are left out.
  std::vector<std::string> SectionLinesWith(const std::string& section,
                                            const std::vector<std::pair<std::string, std::string>>& values) const;

 private:
  struct TSection {
    std::string name;
    std::vector<TEntry> entries;
  };
  const TSection* Find(const std::string& section) const;

  std::string fileName_;
  std::vector<TSection> sections_;
  std::unordered_map<std::string, size_t> firstOfName_;  // folded name -> index in sections_
};
