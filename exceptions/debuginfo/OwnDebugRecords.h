#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "capture/VeltrixStackList.h"
#include "io/MemoryStream.h"

// The reader of a module's own line and procedure tables: units with their code ranges,
// and per unit a sequence of tag-encoded line steps that also mark where procedures
// start. Pure logic; the few questions about the running process come in as callbacks.
struct TOwnRecordsReader {
  uint32_t ModuleHandle = 0;
  uint16_t Version = 0;       // the option data's format version
  bool DataReadable = true;   // enciphered names can be opened with Password
  std::string Password;
  // Whether the procedure starting at the address begins with a frame set-up or a push
  // of EBX; a procedure that does neither has its first line one lower.
  std::function<bool(uint32_t address)> StartsWithFrame;
  // The component's own units, whose frames are shown with the module only; none while
  // they are shown. A fixed answer per name: the tables keep it for each unit.
  bool (*IsHiddenUnit)(const std::string& unitName) = nullptr;
};

class TOwnTablesIndex;

// A module's own tables in memory, with an index made on first use: the units by code
// range and, for each unit once it is looked into, its rows decoded, so that a lookup
// is a binary search instead of a walk of the unit's tags from their start. The answers
// are those of reading the tables from their start.
class TOwnDebugTables : public TCustomMemoryStream {
 public:
  // The tables are the `length` bytes at `offset` in `block`, which they keep: a block
  // inflated from the option data is not copied again.
  TOwnDebugTables(std::vector<uint8_t> block, size_t offset, size_t length);
  explicit TOwnDebugTables(std::vector<uint8_t> tables);

  // The index for the tables' format version; made by the first call.
  TOwnTablesIndex& Index(uint16_t version);

  // Names deciphered so far, by their place in the tables, for the password they were
  // deciphered with.
  std::mutex NamesLock;
  std::unordered_map<size_t, std::string> Names;
  std::string NamesPassword;
  bool NamesReadable = true;

 private:
  std::vector<uint8_t> block_;
  std::once_flag indexed_;
  std::shared_ptr<TOwnTablesIndex> index_;
};

// Resolves the address through the tables read from the stream's start. On a match the
// entry gets kind 4, unit, class, procedure, line and line offset, and the result is
// true; a match in a hidden unit leaves the entry at kind 1 with no names and answers
// false. A malformed or short stream answers false.
bool LookupOwnDebugRecords(TCustomMemoryStream& records, const TOwnRecordsReader& reader, uint32_t address,
                           TVeltrixStackEntry& entry);

// One decoded tag step: how far the line and the code offset move to the next row, and
// whether a procedure starts at the next row. Exposed for the writer of the tables.
struct TLineStep {
  int32_t LineDelta = 0;
  uint32_t CodeDelta = 0;
  bool NewProcedure = false;
};
// Decodes the step at `bytes` (1, 2, 4 or 8 of the `available` bytes; `used` tells how
// many). A step cut short raises EReadError.
TLineStep DecodeLineStep(const uint8_t* bytes, size_t available, uint16_t version, size_t& used);
