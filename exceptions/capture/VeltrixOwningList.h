#pragma once
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

// A list that owns its records: Delete, Clear and the list's own destruction free each
// record together with everything the record owns.
template <class Record>
class TVeltrixOwningList {
 public:
  TVeltrixOwningList() = default;
  TVeltrixOwningList(const TVeltrixOwningList&) = delete;
  TVeltrixOwningList& operator=(const TVeltrixOwningList&) = delete;
  TVeltrixOwningList(TVeltrixOwningList&&) = default;
  TVeltrixOwningList& operator=(TVeltrixOwningList&&) = default;

  int Count() const { return static_cast<int>(records_.size()); }
  // Throws std::out_of_range for an index outside the list.
  Record* Items(int index) const { return records_.at(Checked(index)).get(); }

  Record* Add(std::unique_ptr<Record> record) {
    records_.push_back(std::move(record));
    return records_.back().get();
  }
  void Delete(int index) { records_.erase(records_.begin() + Checked(index)); }
  // Takes the record out of the list without freeing it.
  std::unique_ptr<Record> Extract(int index) {
    std::unique_ptr<Record> record = std::move(records_.at(Checked(index)));
    records_.erase(records_.begin() + index);
    return record;
  }
  // Orders the records by `less` (records that compare equal keep their order).
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(records_.begin(), records_.end(),
                     [&less](const std::unique_ptr<Record>& a, const std::unique_ptr<Record>& b) { return less(*a, *b); });
  }
  void Clear() { records_.clear(); }

 private:
  size_t Checked(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("list index out of bounds");
    return static_cast<size_t>(index);
  }

  std::vector<std::unique_ptr<Record>> records_;
};
