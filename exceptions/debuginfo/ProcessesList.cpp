/*
 * Builds the system's process list. Process ids come from the process-status library's enumeration
 * on NT below version 5, and from a Toolhelp snapshot otherwise. Each process is then opened to
 * read its file name, version data, priority class and working set. The list is sorted by id, and
 * a thread snapshot adds each thread to its owner's count. The process-status entries are looked
 * up at run time and any of them may be absent, so each use checks it first.
 */
#include "debuginfo/ProcessesList.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "debuginfo/ModuleImage.h"

namespace {

using TGetProcessMemoryInfo = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
using TGetModuleFileNameEx = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
using TEnumProcesses = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);

// Null when the library did not load or lacks the name; the cast through void* turns the FARPROC
// into the wanted function type.
template <class Function>
Function Entry(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// The process-status library's entries; each may be missing.
struct TProcessStatus {
  // Members initialise in declaration order, so Library is loaded before the entries below are
  // looked up in it.
  HMODULE Library = LoadLibraryA("PSAPI.dll");
  TGetProcessMemoryInfo MemoryInfo = Entry<TGetProcessMemoryInfo>(Library, "GetProcessMemoryInfo");
  TGetModuleFileNameEx FileName = Entry<TGetModuleFileNameEx>(Library, "GetModuleFileNameExA");
  TEnumProcesses Enumerate = Entry<TEnumProcesses>(Library, "EnumProcesses");
  ~TProcessStatus() {
    if (Library) FreeLibrary(Library);
  }
};

struct TFoundProcess {
  DWORD ID;
  std::string ExecutableName;
};

// True only on the NT platform below major version 5; a failing GetVersionEx counts as not early.
bool IsEarlyNT() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5;
}

std::vector<TFoundProcess> FoundProcesses(const TProcessStatus& status) {
  std::vector<TFoundProcess> found;
  // This path gives ids with empty executable names, so DescribeProcess must get each name from
  // GetModuleFileNameEx. The snapshot path supplies names itself.
  if (IsEarlyNT() && status.Enumerate) {
    DWORD ids[1025];
    DWORD bytes = 0;
    // The byte count is turned into an id count, e.g. 40 bytes gives ten ids.
    if (status.Enumerate(ids, sizeof ids, &bytes))
      for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) found.push_back({ids[i], ""});
    return found;
  }
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  // dwSize has to be set before Process32First, which fails otherwise.
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    found.push_back({entry.th32ProcessID, entry.szExeFile});
  CloseHandle(snapshot);
  return found;
}

std::unique_ptr<TVeltrixProcessInfo> DescribeProcess(const TFoundProcess& found, const TProcessStatus& status) {
  // A process that refuses query and read access is left out of the list.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, found.ID);
  if (!process) return nullptr;
  auto info = std::make_unique<TVeltrixProcessInfo>();
  info->ProcessID = found.ID;
  char name[MAX_PATH];
  if (status.FileName && status.FileName(process, nullptr, name, sizeof name)) info->FileName = name;
  // Falls back to the snapshot's bare executable name when the module file name cannot be read.
  if (info->FileName.empty()) info->FileName = found.ExecutableName;
  if (!info->FileName.empty()) {
    ReadFileVersionInfo(info->FileName, info->Description, info->Version);
    info->PriorityClass = GetPriorityClass(process);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (status.MemoryInfo && status.MemoryInfo(process, &counters, sizeof counters))
      info->WorkingSetSize = static_cast<uint32_t>(counters.WorkingSetSize);
  }
  CloseHandle(process);
  // A process with no name at all is dropped; its handle is closed either way.
  return info->FileName.empty() ? nullptr : std::move(info);
}

// Adds each thread of the system to its process's count; the owner is found by binary
// search, the previous thread's owner tried first.
void CountThreads(TVeltrixProcessesList& processes) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int previous = -1;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    const DWORD owner = entry.th32OwnerProcessID;
    // Consecutive threads of one process reuse the last found index without searching again.
    if (previous < 0 || processes.Items(previous)->ProcessID != owner) {
      // The binary search needs the list sorted by ascending ProcessID, which BuildProcessesList
      // does before calling.
      int lo = 0, hi = processes.Count() - 1;
      previous = -1;
      while (lo <= hi && previous < 0) {
        const int mid = (lo + hi) / 2;
        const DWORD id = processes.Items(mid)->ProcessID;
        if (id == owner) previous = mid;
        else if (id < owner) lo = mid + 1;
        else hi = mid - 1;
      }
    }
    // Threads whose owner is not in the list, such as processes that could not be opened, are
    // counted nowhere.
    if (previous >= 0) ++processes.Items(previous)->ThreadCount;
  }
  CloseHandle(snapshot);
}

}  // namespace

void BuildProcessesList(TVeltrixProcessesList& processes) {
  // Cleared first so a repeated build does not add to an earlier one.
  processes.Clear();
  // The library stays loaded while its entries are called and is freed when status goes out of
  // scope at return.
  const TProcessStatus status;
  for (const TFoundProcess& found : FoundProcesses(status))
    if (auto info = DescribeProcess(found, status)) processes.Add(std::move(info));
  // Must come before CountThreads, whose search relies on this order.
  processes.Sort([](const TVeltrixProcessInfo& a, const TVeltrixProcessInfo& b) { return a.ProcessID < b.ProcessID; });
  CountThreads(processes);
}
