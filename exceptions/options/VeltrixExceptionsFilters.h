#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TVeltrixModuleOptions;

// One exception filter: for exceptions of a class (or derived from it), who handles
// them, with which dialog and message, and what happens afterwards.
struct TVeltrixExceptionFilter {
  bool IsActive = false;
  std::string ExceptionClassName;
  std::string ExceptionMessage;  // replaces the exception's message when not empty
  uint8_t HandledState = 0;      // 0 any, 1 handled only, 2 unhandled only
  uint8_t DialogChoice = 0;      // 0 none, 1 options' dialog, 2 message box, 3 classic, 4 detailed
  uint8_t HandlerKind = 0;       // 0 drop, 1 standard handler, 2 the component
  uint8_t AfterAction = 0;       // 0 nothing, 1 terminate, 2 restart

  bool operator==(const TVeltrixExceptionFilter&) const = default;
};

// The filter list of one options object; every change notifies its owner.
class TVeltrixExceptionsFilters {
 public:
  explicit TVeltrixExceptionsFilters(TVeltrixModuleOptions& owner) : owner_(owner) {}
  ~TVeltrixExceptionsFilters();
  TVeltrixExceptionsFilters(const TVeltrixExceptionsFilters&) = delete;
  TVeltrixExceptionsFilters& operator=(const TVeltrixExceptionsFilters&) = delete;

  int Add(const TVeltrixExceptionFilter& filter);
  void Delete(int index);
  void Clear();
  void Assign(const TVeltrixExceptionsFilters& other);

  int Count() const { return static_cast<int>(items_.size()); }
  TVeltrixExceptionFilter& Items(int index) { return *items_.at(index); }
  const TVeltrixExceptionFilter& Items(int index) const { return *items_.at(index); }
  TVeltrixModuleOptions& Owner() const { return owner_; }

 private:
  int CheckedIndex(int index) const;

  TVeltrixModuleOptions& owner_;
  std::vector<std::unique_ptr<TVeltrixExceptionFilter>> items_;
};
