#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Named shared memory through which the modules of one process read each other's data.
// A block is a paging-file mapping named by the process id and the module handle (eight
// hexadecimal digits each) and a suffix; its first dword holds the mapping's total size
// (the data plus 4), the data follows.

struct TSharedBlock {
  HANDLE Mapping = nullptr;
  uint8_t* Data = nullptr;
  uint32_t DataSize = 0;  // what the mapping holds behind the size dword
};

// Opens the module's block, creating it with room for `dataSize` bytes. A block that
// exists already keeps the size its creator gave it, which may be smaller than asked:
// check DataSize before writing. With `dataSize` 0 only an existing block is opened.
// An empty result (no mapping) when the system refuses or, for size 0, when none exists.
TSharedBlock OpenSharedBlock(HMODULE module, const std::string& suffix, uint32_t dataSize);
// Unmaps and closes the block and clears it.
void CloseSharedBlock(TSharedBlock& block);

// The running module's options block "MODULE": its data is a version byte (0: nothing
// published yet, 1: the options stream follows).
void OpenModuleOptionsBlock();
// Replaces the block by one holding the data (version 1 and the stream). When another module still
// holds the previous block open, the name keeps that block's size: a stream that does not
// fit is not written and the block keeps what was last published into it.
void PublishModuleOptions(const std::vector<uint8_t>& data);
void CloseModuleOptionsBlock();
