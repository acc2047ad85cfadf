#pragma once
#include <string>
#include <vector>

#include "HolidayRule.h"
#include "io/IniFileSnapshot.h"

// One change of the holiday file made on the file as it is when it is written: other
// Quillory processes wait for it to end, the file is read afresh, no section is written
// over unless it still holds what the one asking for the change has read, and the file is
// written whole in place of the old one in one step, so that a failure leaves it as it was.
class THolidayFileChange {
 public:
  using TSectionEntries = std::vector<TIniFileSnapshot::TEntry>;
  enum class TResult { Done, ChangedElsewhere, DeletedElsewhere };

  // Waits until no other process changes the file and reads it; raises EIniFileException
  // with the system's reason when it cannot be read.
  explicit THolidayFileChange(const std::string& path);

  // The changes below raise EIniFileException with the system's reason when the file
  // cannot be written.

  // Writes a new holiday into the preferred section when the file has none of that name,
  // else into the highest free "Holiday k" (k = 1 .. sections + 1); returns the section.
  std::string Add(THolidayRule rule, const std::string& preferred);
  // Writes the holiday over its section when that still holds `read`; nothing is written
  // when another program changed the section or deleted it.
  TResult Replace(const THolidayRule& rule, const TSectionEntries& read);
  // Erases the section when it still holds `read`; nothing is written when another program
  // changed it, or deleted it already.
  TResult Erase(const std::string& section, const TSectionEntries& read);

 private:
  TResult RefusalOf(const std::string& section, const TSectionEntries& read) const;

  // A mutex of the session named after the file, held from the read to the write.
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
  TIniFileSnapshot file_;
};
