#pragma once
#include <cstdint>
#include <memory>

#include "debuginfo/VXByteView.h"

// The symbol records of TD32 data that the parser keeps; only procedures take part in
// location lookups.
struct TVXSymbolInfo {
  explicit TVXSymbolInfo(uint16_t symbolType) : SymbolType(symbolType) {}
  virtual ~TVXSymbolInfo() = default;
  uint16_t SymbolType;
};

struct TVXConstantSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t TypeIndex = 0, NameIndex = 0, Value = 0;
};

struct TVXUdtSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t TypeIndex = 0;
  uint16_t Properties = 0;
  uint32_t NameIndex = 0;
};

struct TVXObjNameSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t Signature = 0, NameIndex = 0;
};

struct TVXDataSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t Offset = 0, TypeIndex = 0, NameIndex = 0;
};
struct TVXLDataSymbolInfo : TVXDataSymbolInfo { using TVXDataSymbolInfo::TVXDataSymbolInfo; };
struct TVXGDataSymbolInfo : TVXDataSymbolInfo { using TVXDataSymbolInfo::TVXDataSymbolInfo; };
struct TVXPublicSymbolInfo : TVXDataSymbolInfo { using TVXDataSymbolInfo::TVXDataSymbolInfo; };

struct TVXProcSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t Size = 0, Offset = 0, NameIndex = 0;
};
struct TVXLocalProcSymbolInfo : TVXProcSymbolInfo { using TVXProcSymbolInfo::TVXProcSymbolInfo; };
struct TVXGlobalProcSymbolInfo : TVXProcSymbolInfo { using TVXProcSymbolInfo::TVXProcSymbolInfo; };

struct TVXWithSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t Size = 0, Offset = 0, NameIndex = 0;
};

struct TVXLabelSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t Offset = 0, NameIndex = 0;
};

struct TVXVftPathSymbolInfo : TVXSymbolInfo {
  using TVXSymbolInfo::TVXSymbolInfo;
  uint32_t Offset = 0, RootIndex = 0, PathIndex = 0;
};

// The symbol of the record at `record` in `view` when its type is one of the kinds kept;
// none otherwise. Fields beyond the view mark it as failed.
std::unique_ptr<TVXSymbolInfo> ReadSymbolRecord(const TVXByteView& view, size_t record, uint16_t type);
