/*
 * Creates or opens named paging-file mappings, one per process, module and suffix, and hands out
 * the data that sits behind a leading size dword. The running module's options block lives in a
 * single static. Opening or publishing it always closes the previous view and handle first and
 * then maps the block again, so the static never holds two mappings.
 */
#include "capture/SharedOptionsBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSizeField = 4;
const char* const kModuleSuffix = "MODULE";

TSharedBlock moduleBlock;

std::string BlockName(HMODULE module, const std::string& suffix) {
  // Room for two eight-digit hexadecimal fields plus the terminating null.
  char prefix[17];
  std::snprintf(prefix, sizeof prefix, "%08lX%08lX", GetCurrentProcessId(),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(module)));
  return prefix + suffix;
}

HMODULE ThisModule() {
  HMODULE module = nullptr;
  // Looking up the address of this function gives the module that contains this code, whether that
  // is an executable or a library; the unchanged reference count means nothing needs to be freed
  // afterwards.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&ThisModule), &module);
  return module;
}

// The size a view really spans: the recorded total is trusted only as far as the
// mapped pages reach.
uint32_t MappedTotalSize(const uint8_t* view) {
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(view, &region, sizeof region)) return kSizeField;
  uint32_t recorded;
  std::memcpy(&recorded, view, sizeof recorded);
  // The clamp keeps DataSize from going below zero and keeps it within the pages. A recorded 10000
  // in a 4096-byte region gives 4096, so DataSize is 4092; a recorded 2 gives 4, so DataSize is 0.
  return std::clamp<uint32_t>(recorded, kSizeField, static_cast<uint32_t>(region.RegionSize));
}

}  // namespace

TSharedBlock OpenSharedBlock(HMODULE module, const std::string& suffix, uint32_t dataSize) {
  const std::string name = BlockName(module, suffix);
  TSharedBlock block;
  bool existed = true;
  // Size 0 only opens. `existed` stays true, so the size is read from the view.
  if (dataSize == 0) {
    block.Mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  } else {
    block.Mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, dataSize + kSizeField, name.c_str());
    // The system returns the existing mapping with its creator's size, so that size has to be read
    // from the view rather than taken from `dataSize`.
    existed = GetLastError() == ERROR_ALREADY_EXISTS;
  }
  if (!block.Mapping) return {};
  auto* view = static_cast<uint8_t*>(MapViewOfFile(block.Mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) {
    CloseHandle(block.Mapping);
    return {};
  }
  const uint32_t total = existed ? MappedTotalSize(view) : dataSize + kSizeField;
  std::memcpy(view, &total, sizeof total);
  block.Data = view + kSizeField;
  block.DataSize = total - kSizeField;
  return block;
}

void CloseSharedBlock(TSharedBlock& block) {
  // Data points 4 bytes past the start of the view, and only the start of the view can be
  // unmapped.
  if (block.Data) UnmapViewOfFile(block.Data - kSizeField);
  if (block.Mapping) CloseHandle(block.Mapping);
  block = {};
}

void OpenModuleOptionsBlock() {
  CloseSharedBlock(moduleBlock);
  moduleBlock = OpenSharedBlock(ThisModule(), kModuleSuffix, 1);
  if (moduleBlock.Data) moduleBlock.Data[0] = 0;
}

void PublishModuleOptions(const std::vector<uint8_t>& data) {
  CloseSharedBlock(moduleBlock);
  moduleBlock = OpenSharedBlock(ThisModule(), kModuleSuffix, static_cast<uint32_t>(data.size()));
  // Data is copied only when the block, which may be an existing one, is at least as large as the
  // data.
  if (moduleBlock.Data && moduleBlock.DataSize >= data.size()) std::memcpy(moduleBlock.Data, data.data(), data.size());
}

void CloseModuleOptionsBlock() { CloseSharedBlock(moduleBlock); }
