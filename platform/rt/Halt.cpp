#include <cstdio>
#include <cstdlib>
#include <exception>

#include "rt/ModuleTable.h"
#include "rt/ProcessEnding.h"

void Halt(int exitCode) {
  BeginHalt();
  try {
    ProgramModules().Finalize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  std::fflush(nullptr);
  // Called while exit runs the destructors (an exception no handler takes in one of
  // them): exit must not begin again.
  if (ExitRunning()) std::_Exit(exitCode);
  std::exit(exitCode);
}
