#pragma once
#include <cstdint>
#include <string>

#include "options/FileNameParts.h"

// What a debug-information source reads of a loaded module: its file name and the bytes
// of its image in memory. The Windows build reads the live module; tests and tools lay a
// module file out in a buffer the way the loader would.
class TVXModuleImage {
 public:
  virtual ~TVXModuleImage() = default;
  virtual uint32_t Handle() const = 0;
  // The module's file name; empty when it cannot be had.
  virtual std::string FileName() const = 0;
  // The `size` bytes at `address` when every one of them is readable, else nullptr.
  virtual const uint8_t* Readable(uint32_t address, uint32_t size) const = 0;
};


// The whole content of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& fileName, std::string& content);
