#pragma once
#include <string>

// After a failed send the report archive may be kept in a folder, where only the last
// archives by name stay.
constexpr int KeptArchiveCount = 10;

// Moves the archive into the folder as "BugReport" + `decoration` + ".zip". An existing
// archive of that name is never replaced: the time stamp "__yyyymmddhhnnss" and then a
// number are added until the name is free. Returns the kept archive's path; empty when the
// move failed.
std::string KeepArchive(const std::string& archive, const std::string& folder, const std::string& decoration,
                        const std::string& timeStamp);

// The text kept beside a kept archive: the transcript of the connection that failed.
std::string KeptTranscriptName(const std::string& keptArchive);

// Deletes the oldest of the folder's kept archives ("BugReport*.zip"; by last write, then by
// name), each with its transcript, so that the newest `keep` remain; other files, other
// archives among them, stay.
void PruneKeptArchives(const std::string& folder, int keep = KeptArchiveCount);
