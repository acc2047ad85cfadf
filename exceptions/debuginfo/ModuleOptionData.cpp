/*
 * Finds and loads a module's option data. It looks first in a "VXDATA" RCDATA resource of the
 * loaded image, then in a block appended to the module's file, found from a length and a magic
 * word in the file's last eight bytes. Resource reading gets password sources: the module's own
 * exported request handlers and, for modules other than this component, the component's handlers.
 * After another module loads successfully, options a running instance published in a named file
 * mapping are read into its record.
 */
#include "debuginfo/ModuleOptionData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture/Dispatcher.h"
#include "capture/EventReceivers.h"
#include "capture/VeltrixEvents.h"
#include "debuginfo/OptionBlockReader.h"
#include "io/MemoryStream.h"
#include "options/OptionsStream.h"

namespace {

struct TResourceBlock {
  const uint8_t* Data = nullptr;
  uint32_t Size = 0;
};

TResourceBlock ResourceBlock(HMODULE module) {
  HRSRC resource = FindResourceA(module, "VXDATA", MAKEINTRESOURCEA(10));
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  // Any failed step gives an empty block, which callers treat as having no resource.
  return data ? TResourceBlock{static_cast<const uint8_t*>(data), SizeofResource(module, resource)} : TResourceBlock{};
}

// The last bytes of the module's file that hold an appended block: its length, checked
// against the file, decides how many. Empty when the file ends otherwise.
std::vector<uint8_t> AppendedBlock(const std::string& fileName) {
  std::vector<uint8_t> tail;
  HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return tail;
  LARGE_INTEGER size;
  uint32_t ending[2];
  DWORD read = 0;
  // The last eight bytes hold the block length and the magic word, and the length must fit in the
  // file ahead of them. Example: in a 1000-byte file, a length of 100 passes (100 <= 992) and the
  // last 108 bytes are read, trailer included.
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 8 && size.QuadPart < 0x7FFFFFFF &&
      SetFilePointer(file, -8, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
      ReadFile(file, ending, 8, &read, nullptr) && read == 8 && ending[1] == kOptionDataMagic &&
      ending[0] <= size.QuadPart - 8) {
    tail.resize(ending[0] + 8);
    // The size limit checked above keeps this negative offset within a LONG.
    SetFilePointer(file, -static_cast<LONG>(tail.size()), nullptr, FILE_END);
    if (!ReadFile(file, tail.data(), static_cast<DWORD>(tail.size()), &read, nullptr) || read != tail.size())
      tail.clear();
  }
  CloseHandle(file);
  return tail;
}

HMODULE ComponentModule() {
  HMODULE module = nullptr;
  // Finds the module holding this code from the address of one of its functions, without changing
  // its reference count.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&LoadModuleOptionData), &module);
  return module;
}

// The password asked of the module itself, in the raising thread: its exported request
// receives a length-prefixed buffer of up to 255 characters with the current password.
bool PasswordFromModule(TVeltrixModuleInfo& record, std::string& password) {
  auto module = reinterpret_cast<HMODULE>(record.Handle);
  // The Ex form is preferred; it also receives the current exception record.
  auto requestEx = reinterpret_cast<TReceivePasswordEx>(
      reinterpret_cast<void*>(GetProcAddress(module, "Veltrix_PasswordRequestEventEx")));
  auto request =
      reinterpret_cast<TReceivePassword>(reinterpret_cast<void*>(GetProcAddress(module, "Veltrix_PasswordRequestEvent")));
  if (!requestEx && !request) return false;
  uint8_t buffer[256] = {};
  // The password is cut to 255 characters so that its length fits the length byte.
  buffer[0] = static_cast<uint8_t>(std::min<size_t>(password.size(), 255));
  std::copy_n(password.begin(), buffer[0], buffer + 1);
  RunInRaisingThread([&] {
    if (requestEx) {
      requestEx(&CurrentExceptionRecord(), buffer, 255);
    } else {
      request(buffer, 255);
    }
  });
  // The handler's answer is read back using the length byte it left.
  password.assign(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  return true;
}

// When the module's own handlers did not open its data: this component's password
// handlers, in the raising thread, starting from what the module left.
bool PasswordFromComponent(TVeltrixModuleInfo&, std::string& password) {
  // The password goes to the handlers and comes back through the shared CurrentPassword, so the
  // handlers see what the module left.
  CurrentPassword() = password;
  RunInRaisingThread(RunPasswordRequestHandlers);
  password = CurrentPassword();
  return true;
}

// The options a running instance published in the process-wide block of the module.
void LoadPublishedOptions(TVeltrixModuleInfo& record) {
  char name[32];
  // Example: process 0x1A4 and handle 0x400000 give "000001A400400000MODULE".
  std::snprintf(name, sizeof name, "%08lX%08XMODULE", GetCurrentProcessId(), record.Handle);
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (!mapping) return;
  const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (view) {
    uint32_t total;
    std::memcpy(&total, view, sizeof total);
    // Layout: a 4-byte total size, then a flag byte that must be nonzero, then the options stream
    // from byte 5 up to the total.
    if (total > 5 && view[4] != 0) {
      TMemoryStream stream(std::vector<uint8_t>(view + 5, view + total));
      // The stream version is set before loading, so the reader expects the current layout.
      OptionsStreamVersion = CurrentOptionsStreamVersion;
      try {
        // An exception from loading is caught and ignored; the view is still unmapped and the
        // mapping closed.
        record.Options->LoadFromStream(stream);
      } catch (const std::exception&) {
      }
    }
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
}

}  // namespace

bool ModuleHasOptionData(HMODULE module) { return ModuleOptionDataVersion(module) != 0; }

uint16_t ModuleOptionDataVersion(HMODULE module) {
  const TResourceBlock block = ResourceBlock(module);
  // A resource takes precedence; the appended block is checked only when the module has no
  // resource.
  if (block.Data) return ResourceOptionDataVersion(block.Data, block.Size);
  char path[MAX_PATH];
  if (!GetModuleFileNameA(module, path, sizeof path)) return 0;
  const std::vector<uint8_t> tail = AppendedBlock(path);
  return AppendedOptionDataVersion(tail.data(), tail.size());
}

bool ModuleOptionDataCurrent(HMODULE module) { return ModuleOptionDataVersion(module) >= CurrentOptionsStreamVersion; }

bool LoadModuleOptionData(TVeltrixModuleInfo& record, bool refreshing) {
  auto module = reinterpret_cast<HMODULE>(record.Handle);
  TOptionBlockSources sources;
  sources.Refreshing = refreshing;
  sources.FromModule = PasswordFromModule;
  // This component's own password handlers are offered only for other modules.
  if (module != ComponentModule()) sources.FromComponent = PasswordFromComponent;
  const TResourceBlock block = ResourceBlock(module);
  bool read = block.Data && ReadResourceOptionData(block.Data, block.Size, record, sources);
  if (!read) {
    const std::vector<uint8_t> tail = AppendedBlock(record.FileName);
    // The appended reader gets only the refresh flag and no password sources.
    read = !tail.empty() && ReadAppendedOptionData(tail.data(), tail.size(), record, refreshing);
  }
  // Published options are read only after option data was found, and only for modules other than
  // this component.
  if (read && module != ComponentModule()) LoadPublishedOptions(record);
  return read;
}
