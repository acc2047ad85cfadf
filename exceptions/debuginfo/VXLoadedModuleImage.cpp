/*
 * Reads a module of the running process straight from memory, its handle serving as the image's
 * base address.
 */
#include "debuginfo/VXLoadedModuleImage.h"

#include <windows.h>

#include "options/MemoryAccess.h"

namespace {
class TVXLoadedModuleImage : public TVXModuleImage {
 public:
  explicit TVXLoadedModuleImage(uint32_t handle) : handle_(handle) {}

  uint32_t Handle() const override { return handle_; }

  std::string FileName() const override {
    char name[MAX_PATH];
    DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(handle_)), name, MAX_PATH);
    // A result of 0 is a failure and MAX_PATH or more means the name was cut short; either gives
    // an empty name.
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(name, length);
  }

  const uint8_t* Readable(uint32_t address, uint32_t size) const override {
    const auto* at = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    // The pointer is the address itself, returned only when IsValidBlockAddr accepts all `size`
    // bytes.
    return IsValidBlockAddr(at, size) ? at : nullptr;
  }

 private:
  uint32_t handle_;
};
}  // namespace

std::unique_ptr<TVXModuleImage> LoadedModuleImage(uint32_t handle) {
  return std::make_unique<TVXLoadedModuleImage>(handle);
}
