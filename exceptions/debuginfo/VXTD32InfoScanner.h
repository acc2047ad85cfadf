#pragma once
#include <cstdint>
#include <string>

#include "debuginfo/VXTD32InfoParser.h"

// Answers location questions from parsed TD32 data.
class TVXTD32InfoScanner : public TVXTD32InfoParser {
 public:
  using TVXTD32InfoParser::TVXTD32InfoParser;

  std::string ModuleName(uint32_t offset) const;
  std::string ProcName(uint32_t offset, uint32_t& distance) const;
  int32_t LineNumber(uint32_t offset, uint32_t& distance) const;
  std::string SourceName(uint32_t offset) const;

  // A decorated procedure name made readable: "@Unit@TClass@Method$qqrv" in unit "Unit"
  // becomes "TClass.Method". Names without a leading "@" stay as they are.
  static std::string CleanProcName(const std::string& name, const std::string& unitName);

 private:
  const TVXSourceModuleInfo* SourceModuleOf(uint32_t offset) const;
};
