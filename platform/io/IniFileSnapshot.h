#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/IniFile.h"

// An INI file's integer: decimal with an optional sign, or hexadecimal after "0x".
bool ParseIniInteger(const std::string& text, int32_t& value);

// How an INI file's bytes hold its text. A file that starts with a byte-order mark is kept
// as UTF-8, and the names and values the caller gives and asks for, which are in the ANSI
// code page, pass through the conversions; any other file is kept as its bytes are.
struct TIniTextForm {
  enum TEncoding : uint8_t { Ansi, Utf8, Utf16LE, Utf16BE };
  TEncoding encoding = Ansi;
  std::string (*fromAnsi)(std::string_view) = nullptr;  // none: the text is ANSI
  std::string (*toAnsi)(std::string_view) = nullptr;
};

// The text of an INI file, read whole, looked up as the system's profile functions look it
// up and changed as they change it key by key: section and key names without ASCII case
// and surrounding blanks, the first of sections or keys of one name (lines before the first
// header form a section without a name), a value without the quotes around it. A change
// touches only the lines it must: every other line, blank lines, comments and line ends
// included, stays as it was, and a new line ends as the file's first line ends (CR LF in a
// file without a line end). Parsing, each look-up and each change are linear in the file's
// or its section's size, where asking the profile functions key by key searches the whole
// file each time.
class TIniFileSnapshot {
 public:
  // One line of a section: "name=value", or a line without "=" (no value).
  struct TEntry {
    std::string name;
    std::string value;  // as written, quotes included
    bool hasValue = false;
    bool operator==(const TEntry&) const = default;
  };

  explicit TIniFileSnapshot(std::string_view text, std::string fileName = {}, TIniTextForm form = {});
  // Reads the whole file; a missing file or folder reads as an empty file. Raises
  // EIniFileException with the system's reason when the file is there but cannot be read
  // (held open by another program without sharing, no access).
  static TIniFileSnapshot Read(const std::string& fileName);
  // Writes the text, in the file's encoding, in place of the file in one step: a reader
  // finds the old file or the new one, whole, and a failure leaves the old one as it was.
  // Raises EIniFileException with the system's reason when that fails.
  void Write() const;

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
  // The lines of the section (of the first of that name) but blank ones; empty when there
  // is none.
  const std::vector<TEntry>& SectionEntries(const std::string& section) const;

  // As WritePrivateProfileString(section, ident, value): the first line of the key in the
  // first section of the name becomes "key=value" (unless it holds that value already); a
  // key the section lacks follows its last line that is not blank; a section the file
  // lacks follows the last line of the file.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  // As WritePrivateProfileString(section, NULL, NULL): the first section of the name goes,
  // its header and every line up to the next header.
  void EraseSection(const std::string& section);
  // The text as it now stands.
  std::string Text() const;

 private:
  enum TLineEnd : uint8_t { NoEnd, Lf, Cr, CrLf };
  struct TLine {
    std::string text;  // without its line end
    TLineEnd end = NoEnd;
  };
  struct TSection {
    std::string name;
    std::vector<TLine> lines;     // the header first (but in the section before any header)
    std::vector<TEntry> entries;  // of the lines that are neither the header nor blank
    std::vector<size_t> entryLines;
  };

  void AddLine(TLine line);
  TSection& AddSection(const std::string& name);
  // Inserts the line after the section's last line that is not blank.
  void AppendEntry(TSection& section, std::string text);
  TSection* Find(std::string_view section);
  const TSection* Find(std::string_view section) const;
  void IndexSections();
  std::string InText(std::string_view ansi) const;
  std::string InAnsi(std::string_view text) const;

  std::string fileName_;
  TIniTextForm form_;
  TLineEnd newLine_ = CrLf;
  std::vector<TSection> sections_;
  std::unordered_map<std::string, size_t> firstOfName_;  // folded name -> index in sections_
};
