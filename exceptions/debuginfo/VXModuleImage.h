#pragma once
#include <cstdint>
#include <string>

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

// `fileName` with its extension (from the last "." after the last path separator) replaced
// by `extension`, which includes its dot; appended when the name has none.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);

// The whole content of a file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& fileName, std::string& content);
