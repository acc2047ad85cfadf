#include "HolidayFileChange.h"

#include <windows.h>

#include <algorithm>

#include "HolidayFile.h"

namespace {

// One name per file for every process of the session: the path without case, with no
// backslash (which would name a namespace).
std::string MutexNameOf(const std::string& path) {
  std::string name = "Quillory.HolidayFile." + path;
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c == '\\' ? '/' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return name;
}

}  // namespace

THolidayFileChange::TLock::TLock(const std::string& path) : mutex_(CreateMutexA(nullptr, FALSE, MutexNameOf(path).c_str())) {
  // Without the mutex the change still happens, only not shielded from another process's.
  if (mutex_) WaitForSingleObject(mutex_, INFINITE);
}

THolidayFileChange::TLock::~TLock() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

THolidayFileChange::THolidayFileChange(const std::string& path) : lock_(path), file_(TIniFileSnapshot::Read(path)) {}

std::string THolidayFileChange::Add(THolidayRule rule, const std::string& preferred) {
  rule.section = preferred;
  // Of the names for k = 1 .. sections + 1, one at least is free.
  for (size_t k = file_.Sections().size() + 1; file_.SectionExists(rule.section); --k)
    rule.section = "Holiday " + std::to_string(k);
  WriteHolidayRule(file_, rule);
  file_.Write();
  return rule.section;
}

// Done when the section still holds what was read: nothing refuses the change.
THolidayFileChange::TResult THolidayFileChange::RefusalOf(const std::string& section,
                                                          const TSectionEntries& read) const {
  if (!file_.SectionExists(section)) return TResult::DeletedElsewhere;
  return file_.SectionEntries(section) == read ? TResult::Done : TResult::ChangedElsewhere;
}

THolidayFileChange::TResult THolidayFileChange::Replace(const THolidayRule& rule, const TSectionEntries& read) {
  if (const TResult refusal = RefusalOf(rule.section, read); refusal != TResult::Done) return refusal;
  WriteHolidayRule(file_, rule);
  file_.Write();
  return TResult::Done;
}

THolidayFileChange::TResult THolidayFileChange::Erase(const std::string& section, const TSectionEntries& read) {
  if (const TResult refusal = RefusalOf(section, read); refusal != TResult::Done) return refusal;
  file_.EraseSection(section);
  file_.Write();
  return TResult::Done;
}
