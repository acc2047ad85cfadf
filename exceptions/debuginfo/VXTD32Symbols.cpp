/*
 * Turns one symbol record into a typed object chosen by its type code, reading fields at fixed
 * offsets from the record start. The record's own length and type fill its first four bytes. Kinds
 * not listed give null, which the parser does not keep.
 */
#include "debuginfo/VXTD32Symbols.h"

namespace {
template <typename TData>
std::unique_ptr<TVXSymbolInfo> DataSymbol(const TVXByteView& view, size_t record, uint16_t type) {
  auto symbol = std::make_unique<TData>(type);
  symbol->Offset = view.U32(record + 4);
  symbol->TypeIndex = view.U32(record + 12);
  symbol->NameIndex = view.U32(record + 16);
  return symbol;
}

template <typename TProc>
std::unique_ptr<TVXSymbolInfo> ProcSymbol(const TVXByteView& view, size_t record, uint16_t type) {
  auto symbol = std::make_unique<TProc>(type);
  // Both procedure kinds derive from TVXProcSymbolInfo, which is what the scanner collects for
  // location lookups.
  symbol->Size = view.U32(record + 16);
  symbol->Offset = view.U32(record + 28);
  symbol->NameIndex = view.U32(record + 40);
  return symbol;
}
}  // namespace

std::unique_ptr<TVXSymbolInfo> ReadSymbolRecord(const TVXByteView& view, size_t record, uint16_t type) {
  switch (type) {
    case 0x0003: {
      auto symbol = std::make_unique<TVXConstantSymbolInfo>(type);
      symbol->TypeIndex = view.U32(record + 4);
      symbol->NameIndex = view.U32(record + 8);
      symbol->Value = view.U32(record + 16);
      return symbol;
    }
    case 0x0004: {
      auto symbol = std::make_unique<TVXUdtSymbolInfo>(type);
      // Properties is 2 bytes wide, so the name index starts at +10.
      symbol->TypeIndex = view.U32(record + 4);
      symbol->Properties = view.U16(record + 8);
      symbol->NameIndex = view.U32(record + 10);
      return symbol;
    }
    case 0x0009: {
      auto symbol = std::make_unique<TVXObjNameSymbolInfo>(type);
      symbol->Signature = view.U32(record + 4);
      symbol->NameIndex = view.U32(record + 8);
      return symbol;
    }
    case 0x0201: return DataSymbol<TVXLDataSymbolInfo>(view, record, type);
    case 0x0202: return DataSymbol<TVXGDataSymbolInfo>(view, record, type);
    case 0x0203: return DataSymbol<TVXPublicSymbolInfo>(view, record, type);
    case 0x0204: return ProcSymbol<TVXLocalProcSymbolInfo>(view, record, type);
    case 0x0205: return ProcSymbol<TVXGlobalProcSymbolInfo>(view, record, type);
    // A with-record has size, offset and name like a procedure but is not a TVXProcSymbolInfo, so
    // location lookups never return it.
    case 0x0208: {
      auto symbol = std::make_unique<TVXWithSymbolInfo>(type);
      symbol->Size = view.U32(record + 12);
      symbol->Offset = view.U32(record + 16);
      symbol->NameIndex = view.U32(record + 24);
      return symbol;
    }
    case 0x0209: {
      auto symbol = std::make_unique<TVXLabelSymbolInfo>(type);
      symbol->Offset = view.U32(record + 4);
      symbol->NameIndex = view.U32(record + 12);
      return symbol;
    }
    case 0x020B: {
      auto symbol = std::make_unique<TVXVftPathSymbolInfo>(type);
      symbol->Offset = view.U32(record + 4);
      symbol->RootIndex = view.U32(record + 12);
      symbol->PathIndex = view.U32(record + 16);
      return symbol;
    }
    default:
      return nullptr;
  }
}
