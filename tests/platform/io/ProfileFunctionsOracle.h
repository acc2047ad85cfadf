#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/FileText.h"
#include "support/TempPath.h"

// The system's profile functions as the oracle of what a change of an INI file leaves in
// it, and the comparisons of a file's lines before and after a change.

inline std::string ProfileString(const std::string& file, const char* section, const char* key) {
  char value[256] = {};
  GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, file.c_str());
  return value;
}

inline std::string Utf16Bytes(std::wstring_view text, bool bigEndian) {
  std::string bytes;
  for (const wchar_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xff);
    bytes.append({bigEndian ? high : low, bigEndian ? low : high});
  }
  return bytes;
}

// The text's lines, each with its line end; a byte-order mark is none of them.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t mark = 0;
  for (const std::string_view bom : {"\xef\xbb\xbf", "\xff\xfe", "\xfe\xff"})
    if (text.starts_with(bom)) mark = bom.size();
  for (size_t start = mark; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    end = end == std::string::npos ? text.size() : end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Every line of the old text is in the new one as it was, in order, but at most `changed`.
inline bool KeepsAllLinesButAtMost(size_t changed, const std::string& before, const std::string& after) {
  const std::vector<std::string> old = LinesOf(before), now = LinesOf(after);
  size_t next = 0, missing = 0;
  for (const std::string& line : old) {
    const auto at = std::find(now.begin() + static_cast<std::ptrdiff_t>(next), now.end(), line);
    if (at == now.end())
      ++missing;
    else
      next = static_cast<size_t>(at - now.begin()) + 1;
  }
  return missing <= changed;
}

// The new text is the old one without one run of whole lines (or all of it).
inline bool IsWithoutOneRunOfLines(const std::string& before, const std::string& after) {
  const std::vector<std::string> old = LinesOf(before), now = LinesOf(after);
  size_t head = 0, tail = 0;
  while (head < now.size() && head < old.size() && old[head] == now[head]) ++head;
  while (tail < now.size() - head && tail < old.size() - head && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  return head + tail == now.size();
}

// The file as the profile functions leave it once they have read and written it: every line
// as they keep it, in their line ends, without what they drop (blank lines, blanks around
// names and values). A section added and erased again makes them write the whole file.
inline std::string AsTheProfileFunctionsWriteIt(const std::string& bytes) {
  static int copies = 0;
  const std::string path = UniqueTempPath("normalised-" + std::to_string(++copies) + ".ini").string();
  WriteFileText(path, bytes);
  WritePrivateProfileStringA("\x01", "k", "1", path.c_str());
  WritePrivateProfileStringA("\x01", nullptr, nullptr, path.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  std::string written = ReadFileText(path);
  DeleteFileA(path.c_str());
  return written;
}
