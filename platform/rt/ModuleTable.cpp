/*
 * Keeps the program's modules in the order they were added and runs their initialisers and
 * finalisers. Initialize advances initializedCount_ past each initialiser that returns, and
 * Finalize uses that count to skip modules that were never initialised. TRunner records the
 * running thread and the flags mark the phase, for RunsOnCallingThread.
 */
#include "rt/ModuleTable.h"

#include <exception>

namespace {

// Notes the thread that runs the table for a scope.
class TRunner {
 public:
  // exchange saves the thread id in force, and the destructor restores it, so a nested run leaves
  // the outer one's id in place.
  explicit TRunner(std::atomic<std::thread::id>& runner) : runner_(runner), outer_(runner.exchange(std::this_thread::get_id())) {}
  ~TRunner() { runner_ = outer_; }

 private:
  std::atomic<std::thread::id>& runner_;
  const std::thread::id outer_;
};

// Rethrows to reach what(); exceptions not derived from std::exception get a fixed text.
std::string MessageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

void TModuleTable::Add(std::string name, TModuleProc initialize, TModuleProc finalize) {
  modules_.push_back({std::move(name), initialize, finalize});
}

void TModuleTable::Initialize() {
  const TRunner runner(runner_);
  initializing_ = true;
  // The count is raised only after an initialiser returns, so a failing module counts as not
  // initialised and a later Initialize starts again with it.
  for (; initializedCount_ < modules_.size(); ++initializedCount_) {
    const TModule& module = modules_[initializedCount_];
    if (!module.Initialize) continue;
    try {
      module.Initialize();
    } catch (...) {
      initializing_ = false;
      throw EModuleError("Module \"" + module.Name + "\" failed to initialise: " + MessageOf(std::current_exception()));
    }
  }
  initializing_ = false;
}

std::vector<size_t> TModuleTable::FinalizationOrder() const {
  std::vector<size_t> order;
  // With five modules and lateFinalizer_ 2 this gives 4, 3, 1, then 2, then 0; the loop stops
  // before index 0.
  for (size_t i = modules_.size(); i-- > 1;)
    if (i != lateFinalizer_) order.push_back(i);
  if (lateFinalizer_) order.push_back(lateFinalizer_);
  if (!modules_.empty()) order.push_back(0);
  return order;
}

void TModuleTable::Finalize() {
  const TRunner runner(runner_);
  finalizing_ = true;
  std::exception_ptr firstFailure;
  std::string failedModule;
  for (size_t index : FinalizationOrder()) {
    if (index >= initializedCount_) continue;
    TModule& module = modules_[index];
    TModuleProc finalize = module.Finalize;
    // Cleared before the call, so each finaliser runs at most once even if Finalize is called
    // again or re-entered.
    module.Finalize = nullptr;
    if (!finalize) continue;
    try {
      finalize();
    } catch (...) {
      if (!firstFailure) {
        firstFailure = std::current_exception();
        failedModule = module.Name;
      }
    }
  }
  finalizing_ = false;
  if (firstFailure)
    throw EModuleError("Module \"" + failedModule + "\" failed to finalise: " + MessageOf(firstFailure));
}

void TModuleTable::MoveFinalizerLate(const std::string& name) {
  size_t index = IndexOf(name);
  // Index 0 is refused because lateFinalizer_ uses 0 to mean none.
  if (index == 0) throw EModuleError("The first module's finaliser always runs last");
  lateFinalizer_ = index;
}

size_t TModuleTable::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < modules_.size(); ++i)
    if (modules_[i].Name == name) return i;
  throw EModuleError("No module \"" + name + "\" in the module table");
}

TModuleTable& ProgramModules() {
  // Never destroyed: Halt may finalise the modules from within a static object's
  // destructor (an exception no handler takes while exit runs), after this function's
  // statics would have been.
  static TModuleTable& table = *new TModuleTable;
  return table;
}
