/*
 * Implements TIniFile on the Win32 private-profile functions. ReadProfile and WriteProfile wrap
 * the two system calls. Typed reads go through ReadString and ParseIniInteger, and list reads
 * split a NUL-separated buffer into a TStringList. A null section or key selects name lists when
 * reading and erasure when writing.
 */
#include "io/IniFile.h"

#include <windows.h>

#include <vector>

#include "io/IniFileSnapshot.h"
#include "io/StringList.h"
#include "io/SystemErrorText.h"

namespace {

constexpr DWORD kFirstBufferSize = 2048;

// Splits a list of NUL-terminated names as the profile functions return it.
void SplitNames(const std::string& names, TStringList& list) {
  list.Clear();
  // Each NUL ends one name: "a\0b\0" gives "a" and "b". A last name without a NUL runs to the end,
  // and an empty buffer leaves the list empty.
  for (size_t start = 0; start < names.size();) {
    const size_t end = names.find('\0', start);
    list.Add(names.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::string TIniFile::ReadProfile(const char* section, const char* ident, const char* defaultValue) const {
  // A name list ends in two NULs, a single value in one; a result that fills the buffer
  // up to them may have been cut, so the read is repeated with a larger buffer.
  const DWORD reserve = section && ident ? 1 : 2;
  std::vector<char> buffer(kFirstBufferSize);
  for (;;) {
    const DWORD length = GetPrivateProfileStringA(section, ident, defaultValue, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), fileName_.c_str());
    // With 2048 bytes, a single value of 2047 characters gives 2047 + 1 = 2048, which is not below
    // the size. So the buffer grows to 4096 and the read runs again.
    if (length + reserve < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

void TIniFile::WriteProfile(const char* section, const char* ident, const char* value) {
  if (!WritePrivateProfileStringA(section, ident, value, fileName_.c_str()))
    throw EIniFileException("Unable to write to \"" + fileName_ + "\". " + SystemErrorText(GetLastError()));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  return ReadProfile(section.c_str(), ident.c_str(), defaultValue.c_str());
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  WriteProfile(section.c_str(), ident.c_str(), value.c_str());
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const {
  int32_t value;
  // An empty default makes a missing key fail to parse, so the caller's default is returned.
  return ParseIniInteger(ReadString(section, ident, ""), value) ? value : defaultValue;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
  // A value such as "yes" is not an integer and gives the default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSections(TStringList& sections) const { SplitNames(ReadProfile(nullptr, nullptr, ""), sections); }

void TIniFile::ReadSection(const std::string& section, TStringList& keys) const {
  SplitNames(ReadProfile(section.c_str(), nullptr, ""), keys);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& lines) const {
  TStringList keys;
  ReadSection(section, keys);
  lines.Clear();
  // Each key's value is fetched with its own ReadString call.
  for (int i = 0; i < keys.Count(); ++i) lines.Add(keys[i] + "=" + ReadString(section, keys[i], ""));
}

bool TIniFile::SectionExists(const std::string& section) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

// A null key makes the system remove the whole section.
void TIniFile::EraseSection(const std::string& section) { WriteProfile(section.c_str(), nullptr, nullptr); }

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  // A null value makes the system remove only this key.
  WriteProfile(section.c_str(), ident.c_str(), nullptr);
}

// All-null arguments ask the system to flush its cached copy of the file; the result is not
// checked.
void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str()); }
