/*
 * Windows file helpers. Folder lookups use fixed-size buffers and give an empty string when the
 * value does not fit. The file also holds open probes, last-write time and short-to-long name
 * expansion. EnsureAccessibleFile probes the given file and otherwise falls back to the same name
 * under the profile folder's Veltrix sub-folder, optionally in a per-program folder below it,
 * creating the folders on demand.
 */
#include <windows.h>

#include <algorithm>

#include "options/FileAccess.h"

namespace {

// Example: "C:\App\x.log" and "D:x.log" both give "x.log"; a bare name comes back unchanged.
std::string NamePart(const std::string& fileName) {
  const size_t delimiter = fileName.find_last_of("\\:");
  return delimiter == std::string::npos ? fileName : fileName.substr(delimiter + 1);
}

std::string ProgramNameWithoutExtension() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string name = NamePart(path);
  // "app.exe" gives "app". Without a dot, find_last_of returns npos and the whole name is kept.
  return name.substr(0, name.find_last_of('.'));
}

bool MakeFolder(const std::string& folder) {
  // Only the last level is created: CreateDirectoryA fails when the parent folder is missing.
  return DirectoryExists(folder) || CreateDirectoryA(folder.c_str(), nullptr);
}

bool CanOpen(const std::string& fileName, bool readOnly) {
  return readOnly ? CanOpenForReading(fileName) : CanOpenForWriting(fileName);
}

}  // namespace

std::string GetWindowsFolder() {
  char buffer[256] = {};
  const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  // When the buffer is too small, GetWindowsDirectoryA returns the size it needs, so a length of
  // 256 or more yields an empty string.
  return length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string GetEnvVar(const std::string& name) {
  char buffer[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
  // An absent variable returns 0 and gives an empty string. A value of 1024 characters or more
  // also gives an empty string, because the needed size comes back.
  return length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string GetProfileFolder() {
  const std::string profile = GetEnvVar("UserProfile");
  return profile.empty() ? "\\" : profile;
}

std::string GetTemporaryFolder() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  // A return above MAX_PATH is the size needed, so a path that does not fit gives an empty string.
  return length > 0 && length <= MAX_PATH ? std::string(folder, length) : std::string();
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TDateTime GetFileDateTime(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  WORD dosDate, dosTime;
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &dosDate, &dosTime))
    return 0;
  TDateTime date, time;
  // The DOS date holds year minus 1980 in bits 9-15, month in 5-8 and day in 0-4. The DOS time
  // holds hours in 11-15, minutes in 5-10 and seconds halved in 0-4. Example: dosTime 0x6A4F
  // decodes to 13:18:30.
  if (!TryEncodeDate(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F, date) ||
      !TryEncodeTime(dosTime >> 11, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2, 0, time))
    return 0;
  return ComposeDateTime(date, time);
}

std::string GetLongFileName(const std::string& path) {
  // A path without "~" is returned exactly as given, not even made absolute.
  if (path.find('~') == std::string::npos) return path;
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return path;
  const std::string expanded(full, length);
  // The result starts with the first two characters, such as "C:". A following backslash is
  // skipped, because each component is appended below with its own separator.
  std::string result = expanded.substr(0, 2);
  size_t start = expanded.size() > 2 && expanded[2] == '\\' ? 3 : 2;
  while (start < expanded.size()) {
    const size_t end = std::min(expanded.find('\\', start), expanded.size());
    WIN32_FIND_DATAA found;
    // FindFirstFileA on the rebuilt prefix plus the next component reports that component's long
    // name in cFileName.
    const HANDLE search = FindFirstFileA((result + "\\" + expanded.substr(start, end - start)).c_str(), &found);
    // From the first component that cannot be found, the remaining text is appended unchanged.
    if (search == INVALID_HANDLE_VALUE) return result + "\\" + expanded.substr(start);
    FindClose(search);
    result += "\\";
    result += found.cFileName;
    // After the last component, end equals the size, so start passes it and the loop ends.
    start = end + 1;
  }
  return result;
}

bool CanOpenForWriting(const std::string& fileName) {
  // Existence is recorded before the OPEN_ALWAYS probe, so that a file the probe itself created
  // can be deleted afterwards.
  const bool existed = GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  if (!existed) DeleteFileA(fileName.c_str());
  return true;
}

bool CanOpenForReading(const std::string& fileName) {
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool EnsureAccessibleFile(std::string& fileName, bool perProgramFolder, bool readOnly) {
  // The given name is kept when it already opens as asked. Only otherwise is the fallback folder
  // tried.
  if (CanOpen(fileName, readOnly)) return true;
  std::string folder = GetProfileFolder() + "\\Veltrix";
  if (!MakeFolder(folder)) return false;
  if (perProgramFolder) {
    folder += "\\" + ProgramNameWithoutExtension();
    if (!MakeFolder(folder)) return false;
  }
  const std::string candidate = folder + "\\" + NamePart(fileName);
  // fileName changes only on success. On failure it stays as given, although the fallback folders
  // may already have been created.
  if (!CanOpen(candidate, readOnly)) return false;
  fileName = candidate;
  return true;
}
