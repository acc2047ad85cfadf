#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debuginfo/VXTD32InfoParser.h"

// Answers location questions from parsed TD32 data.
class TVXTD32InfoScanner : public TVXTD32InfoParser {
 public:
  TVXTD32InfoScanner(const uint8_t* data, size_t size);

  std::string ModuleName(uint32_t offset) const;
  std::string ProcName(uint32_t offset, uint32_t& distance) const;
  int32_t LineNumber(uint32_t offset, uint32_t& distance) const;
  std::string SourceName(uint32_t offset) const;

  // A decorated procedure name made readable: "@Unit@TClass@Method$qqrv" in unit "Unit"
  // becomes "TClass.Method". Names without a leading "@" stay as they are.
  static std::string CleanProcName(const std::string& name, const std::string& unitName);

 private:
  const TVXSourceModuleInfo* SourceModuleOf(uint32_t offset) const;
  const TVXProcSymbolInfo* ProcedureAt(uint32_t offset) const;
  const TVXLineInfo* LineAt(const TVXSourceModuleInfo& source, uint32_t offset) const;

  // The procedure symbols in file order; when they follow each other without overlap,
  // the first that holds an offset is found by binary search.
  std::vector<const TVXProcSymbolInfo*> procedures_;
  bool proceduresOrdered_ = true;
  // Per source module: whether its lines rise strictly, so that a binary search finds
  // what the scan in file order finds.
  std::vector<bool> linesRising_;
};
