/*
 * Checks whether a memory range is committed and plainly readable by walking the regions
 * VirtualQuery reports. On top of that, it finds the readable end of a range's last page and
 * follows an indirect jump through its address slot.
 */
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "options/MemoryAccess.h"

namespace {

// Guarded and no-access pages, and any protection carrying modifier bits such as PAGE_GUARD, match
// no case and count as unreadable.
bool IsPlainReadable(DWORD protection) {
  switch (protection) {
    case PAGE_READONLY:
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsValidBlockAddr(const void* address, size_t size) {
  auto position = reinterpret_cast<uintptr_t>(address);
  const uintptr_t end = position + size;
  // A range that wraps around the end of the address space is rejected.
  if (end < position) return false;
  // The do-while runs at least once, so even a size of zero checks the region holding the address
  // itself.
  do {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(position), &region, sizeof region) != sizeof region) return false;
    if (region.State != MEM_COMMIT || !IsPlainReadable(region.Protect)) return false;
    const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    // Stops on a region that does not advance past the position, which would otherwise loop
    // forever.
    if (regionEnd <= position) return false;
    position = regionEnd;
  } while (position < end);
  return true;
}

const uint8_t* ReadableToPageEnd(const void* address, size_t size) {
  constexpr uintptr_t kPageSize = 4096;
  const auto start = reinterpret_cast<uintptr_t>(address);
  // Example: address 0x1FF0 with size 0x20 gives last 0x200F and pageEnd 0x3000. Bytes 0x1FF0 to
  // 0x2FFF must be readable, and 0x3000 is returned.
  const uintptr_t last = start + (size ? size - 1 : 0);
  const uintptr_t pageEnd = (last | (kPageSize - 1)) + 1;
  // pageEnd <= last catches a page end that wraps past the top of the address space.
  if (last < start || pageEnd <= last || !IsValidBlockAddr(address, pageEnd - start)) return nullptr;
  return reinterpret_cast<const uint8_t*>(pageEnd);
}

const void* ResolveJumpThunk(const void* address) {
  const auto* code = static_cast<const uint8_t*>(address);
  // FF 25 is the x86 jmp through a 32-bit absolute memory operand; 8 readable bytes are required
  // before the opcode and slot are read.
  if (!IsValidBlockAddr(code, 8) || code[0] != 0xFF || code[1] != 0x25) return address;
  uint32_t slot;
  std::memcpy(&slot, code + 2, sizeof slot);
  const auto* slotAddress = reinterpret_cast<const void* const*>(static_cast<uintptr_t>(slot));
  if (!IsValidBlockAddr(slotAddress, sizeof(void*))) return address;
  // Follows one level only: the slot's target is returned without checking whether it is itself
  // such a jump.
  return *slotAddress;
}
