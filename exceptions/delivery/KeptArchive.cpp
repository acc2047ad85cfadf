/*
 * Moves a report archive into a keep folder under a name that no existing file has, names the
 * transcript kept beside it, and trims the folder to its newest archives. KeepArchive and
 * PruneKeptArchives share the "BugReport" prefix and ".zip" extension. PruneKeptArchives uses
 * KeptTranscriptName to delete each archive's transcript along with it.
 */
#include "delivery/KeptArchive.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "delivery/FileBytes.h"

namespace {

constexpr char KeptPrefix[] = "BugReport";
constexpr char KeptExtension[] = ".zip";

std::string WithBackslash(const std::string& folder) {
  return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
}

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return text;
}

// Tries base.zip, then base plus "__" and the time stamp unless the decoration already holds the
// stamp, then "_2", "_3" and so on. With decoration "X" and stamp T the names are
// "BugReportX.zip", "BugReportX__T.zip", then "BugReportX__T_2.zip"; the loop runs until a name is
// free.
std::string FreeName(const std::string& folder, const std::string& decoration, const std::string& timeStamp) {
  std::string base = folder + KeptPrefix + decoration;
  if (!FileExists(base + KeptExtension)) return base + KeptExtension;
  if (decoration.find(timeStamp) == std::string::npos) {
    base += "__" + timeStamp;
    if (!FileExists(base + KeptExtension)) return base + KeptExtension;
  }
  for (int number = 2;; ++number) {
    const std::string name = base + "_" + std::to_string(number) + KeptExtension;
    if (!FileExists(name)) return name;
  }
}

}  // namespace

std::string KeepArchive(const std::string& archive, const std::string& folder, const std::string& decoration,
                        const std::string& timeStamp) {
  // The folder may already exist, so the result is not checked; a real failure shows up when
  // MoveFileA fails.
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string kept = FreeName(WithBackslash(folder), decoration, timeStamp);
  return MoveFileA(archive.c_str(), kept.c_str()) ? kept : std::string();
}

std::string KeptTranscriptName(const std::string& keptArchive) {
  // std::size counts the terminating zero, 5, so four characters are cut: "BugReport_2.zip"
  // becomes "BugReport_2.txt". The path must end in ".zip".
  return keptArchive.substr(0, keptArchive.size() - std::size(KeptExtension) + 1) + ".txt";
}

void PruneKeptArchives(const std::string& folder, int keep) {
  const std::string path = WithBackslash(folder);
  struct TKept {
    uint64_t Written;
    std::string Name;
  };
  std::vector<TKept> archives;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((path + KeptPrefix + "*" + KeptExtension).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = LowerCase(found.cFileName);
    // The pattern also matches longer extensions (".zip1") through short names.
    const bool kept = name.rfind(LowerCase(KeptPrefix), 0) == 0 && name.ends_with(KeptExtension);
    // Directories whose names fit the pattern are skipped.
    if (kept && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      archives.push_back({uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32 | found.ftLastWriteTime.dwLowDateTime,
                          found.cFileName});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // Nothing is deleted while the folder holds at most keep archives.
  if (static_cast<int>(archives.size()) <= keep) return;
  // The oldest come first; equal write times are ordered by lower-cased name.
  std::sort(archives.begin(), archives.end(), [](const TKept& a, const TKept& b) {
    return a.Written != b.Written ? a.Written < b.Written : LowerCase(a.Name) < LowerCase(b.Name);
  });
  // With 12 archives and keep 10, indexes 0 and 1 are deleted, each with its ".txt" transcript.
  for (size_t index = 0; index + keep < archives.size(); ++index) {
    DeleteFileA((path + archives[index].Name).c_str());
    DeleteFileA(KeptTranscriptName(path + archives[index].Name).c_str());
  }
}
