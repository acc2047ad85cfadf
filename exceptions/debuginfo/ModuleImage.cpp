/*
 * Reads facts about loaded Windows modules from their in-memory PE headers, their version
 * resources and their files. ImageHeaders checks readability and signatures before any header
 * field is used. ModuleIsDll, ModuleKind and ReadModuleExports all start from it, and each either
 * falls back or gives up when it returns null. Export reading walks the export directory's name
 * table, resolves each name, measures each function up to its return and sorts the list.
 */
#include "debuginfo/ModuleImage.h"

#include <cstring>
#include <memory>
#include <vector>

#include "capture/CodeHooking.h"
#include "capture/EngineSystem.h"
#include "options/HostEnvironment.h"
#include "options/MemoryAccess.h"

namespace {

// The PE headers of a loaded image, when they are readable.
const IMAGE_NT_HEADERS32* ImageHeaders(HMODULE module) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  // 64 bytes is the size of the DOS header. An e_lfanew of 0 would point the NT headers back at
  // the DOS header.
  if (!module || !IsValidBlockAddr(dos, 64) || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew == 0)
    return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
  // 248 bytes covers the signature, the file header and a full 32-bit optional header.
  if (!IsValidBlockAddr(nt, 248) || nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  return nt;
}

const IMAGE_SECTION_HEADER* SectionTable(const IMAGE_NT_HEADERS32* nt) {
  // The section table is taken at a fixed 248 bytes past the NT headers and is returned only when
  // every entry in it is readable.
  const auto* table = reinterpret_cast<const IMAGE_SECTION_HEADER*>(reinterpret_cast<const uint8_t*>(nt) + 248);
  return IsValidBlockAddr(table, sizeof(IMAGE_SECTION_HEADER) * nt->FileHeader.NumberOfSections) ? table : nullptr;
}

// GetVersion sets its high bit on the Windows 95 family.
bool IsWindows9x() { return (GetVersion() & 0x80000000u) != 0; }

// Resource type 10 is RT_RCDATA.
bool HasRcData(HMODULE module, const char* name) { return FindResourceA(module, name, MAKEINTRESOURCEA(10)) != nullptr; }

// On the Windows 95 family an export of a system library may be a stub that pushes the
// real address and jumps on.
uint32_t UnwrapPushJumpStub(uint32_t address) {
  const auto* code = reinterpret_cast<const uint8_t*>(address);
  // 0x68 is push imm32 and 0xE9 is a relative jump; the stub is recognised only on the Windows 95
  // family and only when all six bytes are readable.
  if (!IsWindows9x() || !IsValidBlockAddr(code, 6) || code[0] != 0x68 || code[5] != 0xE9) return address;
  uint32_t pushed;
  std::memcpy(&pushed, code + 1, sizeof pushed);
  return pushed;
}

// Up to the first unreadable byte; one query per page, not per character.
std::string ZeroTerminated(const char* text, size_t limit) {
  std::string name;
  const uint8_t* readableEnd = reinterpret_cast<const uint8_t*>(text);
  for (const char* at = text; at < text + limit; ++at) {
    // When the pointer reaches the end of the range last reported readable, the range is asked for
    // again from that point; a null answer ends the text.
    if (reinterpret_cast<const uint8_t*>(at) >= readableEnd && !(readableEnd = ReadableToPageEnd(at, 1))) break;
    if (!*at) break;
    name += *at;
  }
  return name;
}

}  // namespace

void ReadFileVersionInfo(const std::string& fileName, std::string& description, std::string& version) {
  description.clear();
  version.clear();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
  // Every early return leaves both outputs empty, as cleared above.
  if (size == 0) return;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(fileName.c_str(), 0, size, data.data())) return;
  struct TTranslation {
    WORD Language;
    WORD CodePage;
  };
  TTranslation* translation = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
      length >= sizeof(TTranslation)) {
    char path[64];
    wsprintfA(path, "\\StringFileInfo\\%04x%04x\\FileDescription", translation->Language, translation->CodePage);
    char* text = nullptr;
    if (VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&text), &length) && text) {
      // The text is bounded by the length VerQueryValueA reported, so a missing terminator cannot
      // run past the value.
      const std::string found(text, strnlen(text, length));
      if (found.size() > 1) description = found;
    }
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    const std::string text = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                             std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                             std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                             std::to_string(LOWORD(fixed->dwFileVersionLS));
    if (text != "0.0.0.0") version = text;
  }
}

void MainModuleVersionText(std::string& version, std::string& description) {
  ReadFileVersionInfo(ModuleFileName(GetModuleHandleA(nullptr)), description, version);
}

uint32_t GetFileSizeByName(const std::string& fileName) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(fileName.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return found.nFileSizeLow;
}

bool ModuleIsDll(HMODULE module) {
  if (const IMAGE_NT_HEADERS32* nt = ImageHeaders(module))
    return (nt->FileHeader.Characteristics & IMAGE_FILE_DLL) != 0;
  HMODULE own = nullptr;
  // Looks up the module holding this function's own code, without changing its reference count,
  // and compares it with the executable.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ModuleIsDll), &own);
  return own != GetModuleHandleA(nullptr);
}

TModuleKind ModuleKind(HMODULE module) {
  const IMAGE_NT_HEADERS32* nt = ImageHeaders(module);
  if (!nt) return TModuleKind::NotExamined;
  if (!(nt->FileHeader.Characteristics & IMAGE_FILE_DLL)) return TModuleKind::Executable;
  // Loading as a data file maps the resources without running the library's entry point; the
  // mapping is freed before returning.
  HMODULE data = LoadLibraryExA(ModuleFileName(module).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!data) return TModuleKind::OtherLibrary;
  const bool package = HasRcData(data, "PACKAGEINFO") && HasRcData(data, "PACKAGEOPTIONS");
  FreeLibrary(data);
  return package ? TModuleKind::PackageLibrary : TModuleKind::OtherLibrary;
}

bool ReadModuleExports(HMODULE module, TVeltrixFunctionsList& functions) {
  const IMAGE_NT_HEADERS32* nt = ImageHeaders(module);
  if (!nt) return false;
  const auto base = reinterpret_cast<uintptr_t>(module);
  const uint32_t codeStart = base + nt->OptionalHeader.BaseOfCode;
  const uint32_t codeSize = nt->OptionalHeader.SizeOfCode;
  // The whole code range must be readable, or no export is read.
  if (codeSize == 0 || !IsValidBlockAddr(reinterpret_cast<const void*>(codeStart), codeSize)) return false;
  // codeEnd is inclusive: 0x1000 bytes of code at 0x401000 end at 0x401FFF.
  const uint32_t codeEnd = codeStart + codeSize - 1;
  const IMAGE_SECTION_HEADER* sections = SectionTable(nt);
  const uint32_t exportRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
  if (!sections || exportRva == 0) return false;
  bool inSection = false;
  // The export directory is read only when it lies inside some section's virtual range and its
  // Characteristics field is 0.
  for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i)
    inSection = inSection || (sections[i].VirtualAddress <= exportRva &&
                              exportRva < sections[i].VirtualAddress + sections[i].Misc.VirtualSize);
  const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + exportRva);
  if (!inSection || !IsValidBlockAddr(directory, sizeof *directory) || directory->Characteristics != 0) return false;
  // Only entries that have a name can be looked up, so the loop walks the smaller of the two
  // counts.
  const uint32_t count = std::min(directory->NumberOfFunctions, directory->NumberOfNames);
  const auto* names = reinterpret_cast<const uint32_t*>(base + directory->AddressOfNames);
  if (!IsValidBlockAddr(names, count * sizeof(uint32_t))) return false;
  const int before = functions.Count();
  for (uint32_t i = 0; i < count; ++i) {
    // Each name is read up to 256 bytes or up to its first unreadable byte.
    const std::string name = ZeroTerminated(reinterpret_cast<const char*>(base + names[i]), 256);
    if (name.empty()) continue;
    // The address comes from GetProcAddress by name, not from the export address table.
    const auto procedure = reinterpret_cast<uintptr_t>(GetProcAddress(module, name.c_str()));
    if (!procedure) continue;
    const uint32_t address = UnwrapPushJumpStub(procedure);
    uint32_t size = 1;
    // Sizing is skipped inside the host IDE, and an export above the code range keeps size 1.
    // Example: with codeEnd 0x401FFF, an export at 0x401F00 is scanned over at most 0x100 bytes.
    if (!IsHostIDE() && address >= codeStart)
      size = address > codeEnd ? 1 : CodeSizeToReturn(reinterpret_cast<const void*>(address), codeEnd - address + 1);
    functions.Add(std::make_unique<TVeltrixFunctionInfo>(TVeltrixFunctionInfo{name, address, size}));
  }
  // The sort also covers entries that were already in the list, so the whole list stays ordered by
  // start address.
  functions.Sort([](const TVeltrixFunctionInfo& a, const TVeltrixFunctionInfo& b) { return a.Address < b.Address; });
  // Success means the count grew, so a list that already held entries still needs at least one new
  // export.
  return functions.Count() > before;
}
