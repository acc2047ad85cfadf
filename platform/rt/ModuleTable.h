#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "rt/Exception.h"

// A module whose initialiser raised (start-up stops there), or whose finaliser raised.
QUILLORY_EXCEPTION_CLASS(EModuleError, Exception)

using TModuleProc = void (*)();

// The program's module initialisation table: named modules with an initialiser and a
// finaliser (either may be null). Initialize runs the initialisers in table order;
// Finalize runs the finalisers of the modules that were initialised, from the last to
// the first, except that a finaliser moved late (MoveFinalizerLate) runs after all others
// but the first (core) module's.
class TModuleTable {
 public:
  void Add(std::string name, TModuleProc initialize, TModuleProc finalize);

  // Runs every initialiser in order. When one raises, the modules after it are not
  // initialised and EModuleError names the module and carries the cause's message;
  // Finalize then finalises the modules initialised so far.
  void Initialize();
  // Runs the finalisers of the initialised modules (each at most once). Every finaliser
  // runs even when one raises; the first failure is raised afterwards as EModuleError.
  void Finalize();

  // Makes the named module's finaliser run after all others but the first module's.
  // Raises EModuleError for an unknown name or for the first module.
  void MoveFinalizerLate(const std::string& name);

  bool IsInitializing() const { return initializing_; }
  bool IsFinalizing() const { return finalizing_; }
  // The calling thread runs Initialize or Finalize and is inside an initialiser or a
  // finaliser (IsInitializing or IsFinalizing); other threads meanwhile are not.
  bool RunsOnCallingThread() const {
    return runner_ == std::this_thread::get_id() && (initializing_ || finalizing_);
  }
  size_t Count() const { return modules_.size(); }
  const std::string& Name(size_t index) const { return modules_[index].Name; }

  // The order in which Finalize will run the finalisers of all modules (indices).
  std::vector<size_t> FinalizationOrder() const;

 private:
  struct TModule {
    std::string Name;
    TModuleProc Initialize;
    TModuleProc Finalize;
  };
  size_t IndexOf(const std::string& name) const;

  std::vector<TModule> modules_;
  size_t initializedCount_ = 0;
  size_t lateFinalizer_ = 0;  // 0: none (the first module can never be moved)
  bool initializing_ = false;
  bool finalizing_ = false;
  std::atomic<std::thread::id> runner_;
};

// The table of this program, filled by the program's main before it runs it.
TModuleTable& ProgramModules();

// Ends the program with the exit code (Windows run-time): finalises the program's modules
// (a failing finaliser is written to the standard error), then exits the process; called
// while exit already runs, it ends the process at once after the finalisers.
[[noreturn]] void Halt(int exitCode);
