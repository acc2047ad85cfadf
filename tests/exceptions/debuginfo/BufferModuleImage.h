#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debuginfo/VXModuleImage.h"

// A module image held in a buffer, laid out at `handle` as the loader would place it.
class TBufferModuleImage : public TVXModuleImage {
 public:
  TBufferModuleImage(uint32_t handle, std::vector<uint8_t> bytes, std::string fileName)
      : handle_(handle), bytes_(std::move(bytes)), fileName_(std::move(fileName)) {}

  uint32_t Handle() const override { return handle_; }
  std::string FileName() const override { return fileName_; }
  const uint8_t* Readable(uint32_t address, uint32_t size) const override {
    uint64_t offset = uint64_t{address} - handle_;
    if (address < handle_ || offset + size > bytes_.size()) return nullptr;
    return bytes_.data() + offset;
  }

 private:
  uint32_t handle_;
  std::vector<uint8_t> bytes_;
  std::string fileName_;
};

// The PE file's headers and sections copied to their virtual addresses, the way the
// loader maps it; empty when the file is no PE image.
std::vector<uint8_t> LayOutPeFile(const std::vector<uint8_t>& file);
// The address the PE file asks to be loaded at.
uint32_t ImageBaseOf(const std::vector<uint8_t>& file);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
