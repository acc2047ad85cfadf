#pragma once
#include <string>
#include <vector>

#include "HolidayRule.h"
#include "io/IniFile.h"
#include "io/IniFileSnapshot.h"

// One change of the holiday file made on the file as it is when it is written: other
// Quillory processes wait for it to end, the file is read afresh, and no section is
// written over unless it still holds what the one asking for the change has read.
class THolidayFileChange {
 public:
  using TSectionEntries = std::vector<TIniFileSnapshot::TEntry>;

  // Waits until no other process changes the file and reads it; raises EIniFileException
  // with the system's reason when it cannot be read.
  explicit THolidayFileChange(const std::string& path);

  // Writes a new holiday into the preferred section when the file has none of that name,
  // else into the highest free "Holiday k" (k = 1 .. sections + 1); returns the section.
  std::string Add(THolidayRule rule, const std::string& preferred);
  // Writes the holiday over its section when that still holds `read`, or is gone; false
  // (and nothing written) when another program changed it.
  bool Replace(const THolidayRule& rule, const TSectionEntries& read);
  // Erases the section when it still holds `read`; false when another program changed it.
  bool Erase(const std::string& section, const TSectionEntries& read);

 private:
  bool Unchanged(const std::string& section, const TSectionEntries& read) const;

  // A mutex of the session named after the file, held from the read to the last write.
  class TLock {
   public:
    explicit TLock(const std::string& path);
    ~TLock();
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

   private:
    void* mutex_;
  };

  TLock lock_;
  TIniFile ini_;
  TIniFileSnapshot file_;
};
