#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

class TVeltrixThreadsList;

// The registered threads that the behaviour options keep suspended for a whole handling
// (0x01 the class library's, the main thread excepted with 0x02; 0x04 the system's),
// other than the handling and the raising thread. Each is suspended only where it holds
// no lock the handling needs (TSafeSuspension); one that never gets there runs on.
// Suspended through duplicates of the registry's handles, so that a thread leaving the
// registry meanwhile takes no handle with it; resumed when the object goes.
class TSuspendedThreads {
 public:
  TSuspendedThreads(const TVeltrixThreadsList& snapshot, uint16_t behaviourOptions, DWORD raisingThread);
  ~TSuspendedThreads();
  TSuspendedThreads(const TSuspendedThreads&) = delete;
  TSuspendedThreads& operator=(const TSuspendedThreads&) = delete;

 private:
  std::vector<HANDLE> handles_;
};
