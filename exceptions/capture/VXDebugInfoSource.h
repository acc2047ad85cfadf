#pragma once
#include <cstdint>
#include <string>

class TVXDebugInfoSource;

// Where a debug-information source places a code address.
struct TVXLocationInfo {
  uint32_t Address = 0;  // the address asked about, not its code offset
  std::string UnitName;
  std::string ProcedureName;  // may be qualified with dots
  int32_t LineOffset = 0;     // lines below the first line of the procedure
  int32_t LineNumber = 0;
  std::string SourceName;
  const TVXDebugInfoSource* Source = nullptr;  // the source that answered
};

// The debug information of one module (a detailed map file, TD32 or JDBG data); the
// module's record owns it. Each kind opens its data when it is made.
class TVXDebugInfoSource {
 public:
  explicit TVXDebugInfoSource(uint32_t moduleHandle) : moduleHandle_(moduleHandle) {}
  virtual ~TVXDebugInfoSource() = default;
  TVXDebugInfoSource(const TVXDebugInfoSource&) = delete;
  TVXDebugInfoSource& operator=(const TVXDebugInfoSource&) = delete;

  uint32_t ModuleHandle() const { return moduleHandle_; }
  // The offset into the module's first code section, as the debug data counts it.
  virtual uint32_t GetCodeOffset(uint32_t address) const { return address - moduleHandle_ - 4096; }
  virtual bool HasData() const = 0;
  virtual bool LocateAddress(uint32_t address, TVXLocationInfo& location) const = 0;

 private:
  uint32_t moduleHandle_;
};
