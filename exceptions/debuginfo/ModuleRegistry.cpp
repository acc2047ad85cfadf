/*
 * Keeps one process-wide list of module records and a second list of retired records, both made by
 * CreateModulesRegistry and deleted by FreeModulesRegistry; the functions that touch the lists
 * return early or give null before creation. Lookups by handle or address search the list linearly
 * and register the module on a miss, appending the new record at the end. RefreshModulesList
 * retires the records of unloaded modules, then registers the remaining loaded modules with the
 * shared refreshing flag set, so that RegisterModule makes light records, and sorts the list by
 * handle last. A record whose kind is still NotExamined, found outside a refresh, is retired and
 * the module registered again in full.
 */
#include "capture/EngineSystem.h"
#include "debuginfo/ModuleRegistry.h"

#include <tlhelp32.h>

#include <memory>
#include <vector>

#include "debuginfo/DebugInfoSources.h"
#include "debuginfo/ModuleImage.h"
#include "debuginfo/ModuleOptionData.h"
#include "options/FileAccess.h"
#include "options/OptionsStream.h"

namespace {

// Deleted only by FreeModulesRegistry.
TVeltrixModulesList* registry = nullptr;
TVeltrixModulesList* retired = nullptr;
// Set only while RefreshModulesList registers modules: RegisterModule then skips exports, kind and
// debug sources, and ModuleRecordByHandle hands back NotExamined records as they are.
bool refreshing = false;

// Requires the registry to exist; -1 when no record has the handle.
int IndexOfHandle(uint32_t handle) {
  for (int i = 0; i < registry->Count(); ++i)
    if (registry->Items(i)->Handle == handle) return i;
  return -1;
}

// Indices after the retired record shift down by one, so the callers that retire in a loop walk
// from the end.
void Retire(int index) { retired->Add(registry->Extract(index)); }

// The process's modules by the process-status library on the NT family, else by the
// tool-help snapshot.
std::vector<HMODULE> LoadedModules() {
  std::vector<HMODULE> modules;
  using TEnumProcessModules = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
  // The high bit of GetVersion is set on the Windows 9x family, where the library is not loaded
  // and the tool-help snapshot is used instead.
  HMODULE psapi = (GetVersion() & 0x80000000u) ? nullptr : LoadLibraryA("PSAPI.DLL");
  auto enumerate = psapi ? reinterpret_cast<TEnumProcessModules>(
                               reinterpret_cast<void*>(GetProcAddress(psapi, "EnumProcessModules")))
                         : nullptr;
  if (enumerate) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    DWORD needed = 0;
    // The first call, with no buffer, only yields the number of bytes needed.
    if (process && enumerate(process, nullptr, 0, &needed) && needed) {
      // Sixteen spare slots allow for modules loaded between the two calls: 400 bytes needed gives
      // 100 + 16 = 116 slots, trimmed afterwards to the count the second call reports.
      modules.resize(needed / sizeof(HMODULE) + 16);
      if (enumerate(process, modules.data(), modules.size() * sizeof(HMODULE), &needed))
        modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
      else
        modules.clear();
    }
    if (process) CloseHandle(process);
  } else {
    // Process ID 0 takes the snapshot of the current process.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
      MODULEENTRY32 entry;
      entry.dwSize = sizeof entry;
      for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        modules.push_back(entry.hModule);
      CloseHandle(snapshot);
    }
  }
  if (psapi) FreeLibrary(psapi);
  return modules;
}

// A handle counts as loaded while the loader can still give a file name for it.
bool IsLoadedModule(uint32_t handle) {
  char name[MAX_PATH];
  return GetModuleFileNameA(reinterpret_cast<HMODULE>(handle), name, sizeof name) != 0;
}

}  // namespace

// A second call while the registry exists does nothing.
void CreateModulesRegistry() {
  if (registry) return;
  registry = new TVeltrixModulesList;
  retired = new TVeltrixModulesList;
}

void FreeModulesRegistry() {
  delete registry;
  delete retired;
  registry = retired = nullptr;
}

TVeltrixModulesList* ModulesRegistry() { return registry; }

TVeltrixModuleInfo* ModuleRecordByHandle(HMODULE module) {
  if (!module || !registry) return nullptr;
  const int index = IndexOfHandle(reinterpret_cast<uint32_t>(module));
  if (index >= 0) {
    TVeltrixModuleInfo* record = registry->Items(index);
    // Outside a refresh a NotExamined record is retired and the module registered again, so the
    // full record replaces the light one.
    if (record->Kind != TModuleKind::NotExamined || refreshing) return record;
    Retire(index);
  }
  if (!RegisterModule(module)) return nullptr;
  // RegisterModule appends, so the new record is the last one.
  return registry->Items(registry->Count() - 1);
}

HMODULE ModuleOfAddress(uint32_t address) {
  HMODULE module = nullptr;
  // The reference count is left unchanged, so this lookup does not keep the module loaded.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(address), &module))
    return nullptr;
  return module;
}

TVeltrixModuleInfo* ModuleRecordByAddress(uint32_t address) { return ModuleRecordByHandle(ModuleOfAddress(address)); }

bool RegisterModule(HMODULE module) {
  if (!registry) return false;
  const std::string path = ModuleFileName(module);
  // An empty path means the handle is not a loaded module.
  if (path.empty()) return false;
  auto record = std::make_unique<TVeltrixModuleInfo>();
  record->Handle = reinterpret_cast<uint32_t>(module);
  record->FileName = path;
  record->DataReadable = true;
  record->FileDateTime = GetFileDateTime(path);
  ReadFileVersionInfo(path, record->Description, record->Version);
  record->FileSize = GetFileSizeByName(path);
  // During a refresh the exports and kind are left out; the main executable's exports are never
  // read.
  if (!refreshing) {
    if (module != GetModuleHandleA(nullptr)) ReadModuleExports(module, record->Functions);
    record->Kind = ModuleKind(module);
  }
  record->Options = TVeltrixModuleOptions::Create(path, true);
  // With no readable option block the record gets the current stream version, no date-time and no
  // own tables, and outside a refresh a debug-information source is made for it instead.
  if (!LoadModuleOptionData(*record, refreshing)) {
    record->OptionDataVersion = CurrentOptionsStreamVersion;
    record->OptionDataDateTime = 0;
    record->OwnDebugRecords.reset();
    if (!refreshing) CreateDebugInfoSource(record->Handle, record->DebugInfoSource);
  }
  registry->Add(std::move(record));
  return true;
}

// Compares each record's stored file date-time with the file's present one, walking from the end
// because Retire shifts indices.
void RetireReplacedModules() {
  if (!registry) return;
  for (int i = registry->Count() - 1; i >= 0; --i)
    if (GetFileDateTime(registry->Items(i)->FileName) != registry->Items(i)->FileDateTime) Retire(i);
}

// Unloaded records are retired first, so a handle reused by a newly loaded module finds no record
// and is registered afresh.
void RefreshModulesList() {
  if (!registry) return;
  for (int i = registry->Count() - 1; i >= 0; --i)
    if (!IsLoadedModule(registry->Items(i)->Handle)) Retire(i);
  refreshing = true;
  // Refreshing is cleared before any exception is rethrown, so it never stays set after the call.
  try {
    for (HMODULE module : LoadedModules())
      if (IndexOfHandle(reinterpret_cast<uint32_t>(module)) < 0) RegisterModule(module);
  } catch (...) {
    refreshing = false;
    throw;
  }
  refreshing = false;
  // Sorting comes after every append, so indices taken before the call no longer hold.
  registry->Sort([](const TVeltrixModuleInfo& a, const TVeltrixModuleInfo& b) { return a.Handle < b.Handle; });
}
