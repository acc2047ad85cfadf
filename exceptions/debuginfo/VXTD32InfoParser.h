#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debuginfo/VXByteView.h"
#include "debuginfo/VXTD32Symbols.h"

struct TVXSegmentItem {
  uint16_t Segment = 0;
  uint16_t Flags = 0;
  uint32_t Offset = 0;
  uint32_t Size = 0;
};

struct TVXModuleInfo {
  uint32_t NameIndex = 0;
  std::vector<TVXSegmentItem> Segments;
};

struct TVXLineInfo {
  int32_t LineNumber = 0;
  uint32_t Offset = 0;
};

struct TVXSegmentRange {
  uint32_t Start = 0;
  uint32_t End = 0;  // exclusive
};

// One source file of a source-module subsection, with its lines in file order.
struct TVXSourceModuleInfo {
  uint32_t NameIndex = 0;
  std::vector<TVXLineInfo> Lines;
  std::vector<TVXSegmentRange> Ranges;
};

// Parses TD32 data once into names, modules, source modules and symbols by walking its
// chain of subsection directories. Damaged data (a read past its end, a directory entry
// size other than 12, a directory chain that loops) leaves the data invalid.
class TVXTD32InfoParser {
 public:
  // `data` is not owned and must outlive the parser.
  TVXTD32InfoParser(const uint8_t* data, size_t size);
  virtual ~TVXTD32InfoParser() = default;
  TVXTD32InfoParser(const TVXTD32InfoParser&) = delete;
  TVXTD32InfoParser& operator=(const TVXTD32InfoParser&) = delete;

  // Whether the data ends in a TD32 trailer that points back at a leading signature.
  static bool HasTD32Trailer(const uint8_t* data, size_t size);
  bool ValidData() const { return validData_; }
  // The global name numbered `index` (from 1); empty for 0 or an unknown number.
  std::string Name(uint32_t index) const;

 protected:
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<TVXSymbolInfo>> symbols_;
  std::vector<TVXModuleInfo> modules_;
  std::vector<TVXSourceModuleInfo> sourceModules_;

 private:
  bool ParseDirectories();
  bool ParseSubsection(uint16_t type, const TVXByteView& subsection);
  void ReadNames(const TVXByteView& subsection);
  void ReadModule(const TVXByteView& subsection);
  void ReadSourceModule(const TVXByteView& subsection);
  void ReadSourceFile(const TVXByteView& subsection, size_t file);
  void ReadSymbols(const TVXByteView& subsection);
  bool Spend(const TVXByteView& subsection);

  TVXByteView data_;
  size_t base_ = 0;  // the leading signature
  bool validData_ = false;
  size_t itemBudget_;
};
