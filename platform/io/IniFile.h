#pragma once
#include <cstdint>
#include <string>

#include "rt/Exception.h"

class TStringList;

// Raised when a change cannot be written to an INI file.
QUILLORY_EXCEPTION_CLASS(EIniFileException, Exception)

// A Windows INI file read and written through the system's profile-string functions.
// The file name is used as given, so it should be a full path: the system looks for a
// bare name in the Windows folder. Values are text; integers are written in decimal,
// booleans as "1" and "0". Reads never fail: a missing file, section or key, or a value
// that is not a number where one is asked for, gives the default. Writes that fail raise
// EIniFileException naming the file and the system's reason.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  // Decimal, with an optional sign, or hexadecimal after "0x".
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  // True for any integer other than 0.
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);

  // Section names, key names of a section, and its "key=value" lines, in file order.
  void ReadSections(TStringList& sections) const;
  void ReadSection(const std::string& section, TStringList& keys) const;
  void ReadSectionValues(const std::string& section, TStringList& lines) const;
  // A section counts as present when it holds at least one key.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;

  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);
  // Writes changes the system may still hold in memory to the file.
  void UpdateFile();

 private:
  std::string ReadProfile(const char* section, const char* ident, const char* defaultValue) const;
  void WriteProfile(const char* section, const char* ident, const char* value);

  std::string fileName_;
};
