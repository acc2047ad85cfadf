/*
 * Keeps an owned list of filter copies and tells the owning options object about each change.
 */
#include "options/VeltrixExceptionsFilters.h"

#include <stdexcept>

#include "options/VeltrixModuleOptions.h"

TVeltrixExceptionsFilters::~TVeltrixExceptionsFilters() { Clear(); }

int TVeltrixExceptionsFilters::Add(const TVeltrixExceptionFilter& filter) {
  items_.push_back(std::make_unique<TVeltrixExceptionFilter>(filter));
  owner_.NotifyChange();
  return Count() - 1;
}

void TVeltrixExceptionsFilters::Delete(int index) {
  items_.erase(items_.begin() + CheckedIndex(index));
  owner_.NotifyChange();
}

int TVeltrixExceptionsFilters::CheckedIndex(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("Filter index out of bounds");
  return index;
}

void TVeltrixExceptionsFilters::Clear() {
  // Deletes from the last index down, so each index is still valid when it is checked. Each Delete
  // and the final step notify the owner.
  for (int index = Count() - 1; index >= 0; --index) Delete(index);
  items_.clear();
  owner_.NotifyChange();
}

void TVeltrixExceptionsFilters::Assign(const TVeltrixExceptionsFilters& other) {
  // Without this check, Clear would empty the source before anything is copied.
  if (&other == this) return;
  Clear();
  for (const auto& filter : other.items_) Add(*filter);
}
