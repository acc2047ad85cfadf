/*
 * Fills the assembler and CPU sections of a report for a faulting address. The listing comes from
 * BuildAssemblerSection. Registers are copied only from a context whose register area can be read,
 * and the stack and memory bytes are copied only after IsValidBlockAddr accepts the whole block,
 * so no unreadable address is touched. CPUSectionTextOf gets null registers when there is no
 * readable context, and an empty dump when either block cannot be read.
 */
#include "reports/MachineSections.h"

#include <cstring>

#include "options/MemoryAccess.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/AssemblerSection.h"
#include "reports/CpuSection.h"

namespace {

template <size_t Size>
bool CopyReadable(uint32_t address, uint8_t (&bytes)[Size]) {
  const void* source = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
  if (!IsValidBlockAddr(source, Size)) return false;
  std::memcpy(bytes, source, Size);
  return true;
}

// A context whose first 204 bytes (the registers the report shows) cannot be read counts
// as none.
bool IsReadableContext(const CONTEXT* context) { return context && IsValidBlockAddr(context, 204); }

}  // namespace

TMachineSections BuildMachineSections(const TVeltrixModuleOptions& options, uint32_t address, uint32_t stackPointer,
                                      const CONTEXT* context, uint32_t stackAddress) {
  TMachineSections sections;
  const TAssemblerListing listing = BuildAssemblerSection(address, options.GetExpandedText(14));
  sections.AssemblerTitle = listing.Title;
  sections.AssemblerListing = listing.Listing;

  TCpuRegisters registers;
  if (IsReadableContext(context))
    registers = {context->Eax, context->Ebx, context->Ecx, context->Edx,
                 context->Esi, context->Edi, context->Esp, context->Eip};
  uint8_t stack[64], memory[256];
  std::string dump;
  // Both blocks must be readable, otherwise no dump is made at all.
  if (CopyReadable(stackPointer, stack) && CopyReadable(address, memory))
    dump = MemoryDumpText(stackAddress ? stackAddress : stackPointer, stack, address, memory);
  sections.CPU = CPUSectionTextOf(options, IsReadableContext(context) ? &registers : nullptr, dump);
  return sections;
}
