#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "capture/VeltrixStackList.h"

// Where an address of code lies, as the call stacks say it.
using TCodeLocationLookup = std::function<void(uint32_t address, TVeltrixStackEntry& location)>;

// The debug-information lookup of the call stacks, giving a module its debug-information
// source on first need.
void LookupCodeLocation(uint32_t address, TVeltrixStackEntry& location);

// "Unit.Class.Procedure" without the unit's extension; empty parts are left out.
std::string FormatLocationName(const TVeltrixStackEntry& location);

struct TAssemblerListing {
  std::string Title;    // title and dash line; empty when nothing could be read
  std::string Listing;  // one line per instruction or note, each ended by CR LF
};

// The disassembly around the exception address: from the start of the procedure that
// holds it (at most 10 instructions before it) to 10 instructions after it or the first
// return or far jump after it, with the source locations as notes.
TAssemblerListing BuildAssemblerSection(uint32_t exceptionAddress, const std::string& title,
                                        const TCodeLocationLookup& lookup = LookupCodeLocation);
