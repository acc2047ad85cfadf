#pragma once
#include <string>

// Packs files into a new zip archive: each entry deflated at level 9, stamped with the
// source file's last-write time, and, when a password is given, protected with the
// traditional zip encryption.
class TZipWriter {
 public:
  // Replaces any existing file of that name. An empty password stores entries unencrypted.
  TZipWriter(const std::string& archiveFileName, const std::string& password);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // True when the whole file was read and stored under `nameInArchive`. A missing or
  // unreadable file, or an archive that cannot be written, gives false; the archive stays
  // open for further files.
  bool AddFile(const std::string& sourcePath, const std::string& nameInArchive);

 private:
  void* zip_;  // minizip's handle; null when the archive could not be created
  std::string password_;
};
