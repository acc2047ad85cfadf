#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "capture/VeltrixModulesList.h"

// Reads a module's option block into its record: the options, the format version and
// date-time, whether the enciphered part opens with the password, and the own debug
// tables. Pure logic; the password comes from a callback.

// The option block's magic, first in the resource and last in an appended block.
constexpr uint32_t kOptionDataMagic = 0x000FAB10;

// Asks for the password of the record's module: the text found, or nothing when nobody
// answers (the record's password stays as it is).
using TPasswordRequest = std::function<bool(TVeltrixModuleInfo& record, std::string& password)>;

struct TOptionBlockSources {
  TPasswordRequest FromModule;     // the module's own exported request
  TPasswordRequest FromComponent;  // the component's handlers, when the module's failed
  bool Refreshing = false;         // an enumeration: no password, no debug tables
};

// The resource form: magic, version (600 to 602 stand for 6000 to 6002), date-time, and
// the data area. False for a block that is not one or is damaged; the record may then
// hold part of what was read, and the caller resets it.
bool ReadResourceOptionData(const uint8_t* block, size_t size, TVeltrixModuleInfo& record,
                            const TOptionBlockSources& sources);
// The form appended to a module file: `tail` holds the file's last bytes, which end in
// the block's length and the magic. The block is bounded by what the tail holds.
bool ReadAppendedOptionData(const uint8_t* tail, size_t size, TVeltrixModuleInfo& record, bool refreshing);

// The format version of a block in either form; 0 when there is none.
uint16_t ResourceOptionDataVersion(const uint8_t* block, size_t size);
uint16_t AppendedOptionDataVersion(const uint8_t* tail, size_t size);
