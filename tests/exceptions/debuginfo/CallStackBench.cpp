// Building call stacks of other threads: 20 threads, each waiting 60 calls deep, are
// suspended one after the other and their stacks built from their stack pointer to
// their stack top, with the addresses resolved through this program's own tables, and
// again without resolving. Run by hand under Wine.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "debuginfo/ModuleRegistry.h"
#include "support/WaitingThreads.h"

namespace {

constexpr int kThreads = 20;
constexpr int kDepth = 60;

double BuildAll(TWaitingThreads& threads, bool lookUp, size_t& entries) {
  const auto start = std::chrono::steady_clock::now();
  TVeltrixStackList list;
  threads.BuildStacks(list, lookUp);
  entries = list.Count();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  CreateModulesRegistry();
  TWaitingThreads threads(kThreads, kDepth);
  size_t entries = 0;
  BuildAll(threads, true, entries);  // registers the modules once
  const double resolved = BuildAll(threads, true, entries);
  const size_t resolvedEntries = entries;
  const double bare = BuildAll(threads, false, entries);
  std::printf("%d threads, %d calls deep\n", kThreads, kDepth);
  std::printf("resolved      %8.2f ms  %6.2f ms per stack  %zu entries\n", resolved * 1e3, resolved * 1e3 / kThreads,
              resolvedEntries);
  std::printf("not resolved  %8.2f ms  %6.2f ms per stack  %zu entries\n", bare * 1e3, bare * 1e3 / kThreads, entries);
  FreeModulesRegistry();
  return 0;
}
