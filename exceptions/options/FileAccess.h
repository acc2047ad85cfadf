#pragma once
#include <string>

#include "rt/DateTime.h"

// File and folder helpers of the component (Windows).

std::string GetWindowsFolder();
std::string GetEnvVar(const std::string& name);  // empty when the variable is absent
std::string GetProfileFolder();                  // %UserProfile%, or "\" when empty
std::string GetTemporaryFolder();                // the system's, with its closing "\"
bool DirectoryExists(const std::string& path);

// The file's last-write time as local time, to two seconds; 0 when it cannot be read.
TDateTime GetFileDateTime(const std::string& fileName);
// A path holding short ("~") names rebuilt from the names the file system reports for
// each component; from the first component that does not exist on, the rest is kept.
std::string GetLongFileName(const std::string& path);

// Opens the file for reading and writing (creating it when missing, and deleting it
// again afterwards when it did not exist before).
bool CanOpenForWriting(const std::string& fileName);
// Opens an existing file for reading.
bool CanOpenForReading(const std::string& fileName);

// Makes sure the file can be opened as asked; when it cannot, tries the same name in the
// profile folder's "Veltrix" sub-folder (and, with `perProgramFolder`, in a sub-folder of
// that named after the program). On success `fileName` names the usable file.
bool EnsureAccessibleFile(std::string& fileName, bool perProgramFolder, bool readOnly);
