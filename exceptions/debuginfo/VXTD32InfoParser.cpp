/*
 * Parses TD32 data that ends in a trailer pointing back to a leading signature, whose header
 * points to a chain of subsection directories. The constructor checks the trailer and sets base_
 * to the leading signature. ParseDirectories then walks each directory's 12-byte entries and hands
 * each subsection to a Read method by type; unknown types are skipped. Offsets inside the data
 * count from base_, and every read goes through a TVXByteView. A failed view, or an item budget
 * that runs out, leaves validData_ false.
 */
#include "debuginfo/VXTD32InfoParser.h"

#include <cstring>
#include <set>

namespace {
constexpr size_t kTrailerSize = 8;
constexpr size_t kDirectoryHeaderSize = 16;
constexpr uint16_t kDirectoryEntrySize = 12;
constexpr uint16_t kModuleSubsection = 0x0120;
constexpr uint16_t kSymbolsSubsection = 0x0125;
constexpr uint16_t kSourceModuleSubsection = 0x0127;
constexpr uint16_t kGlobalNamesSubsection = 0x0130;
constexpr size_t kModuleSegmentItems = 28;
constexpr size_t kSegmentItemSize = 12;

bool IsSignature(const uint8_t* at) { return std::memcmp(at, "FB09", 4) == 0 || std::memcmp(at, "FB0A", 4) == 0; }

// The view of `size` bytes at `offset`, empty and failed when they do not fit.
TVXByteView SubView(const TVXByteView& view, uint64_t offset, uint64_t size) {
  // Checking size against the remaining bytes, rather than offset + size against the total, keeps
  // the test free of overflow.
  if (offset > view.Size() || size > view.Size() - offset) {
    view.Fail();
    return {};
  }
  return TVXByteView(view.Data() + offset, static_cast<size_t>(size));
}
}  // namespace

bool TVXTD32InfoParser::HasTD32Trailer(const uint8_t* data, size_t size) {
  if (data == nullptr || size <= kTrailerSize) return false;
  const uint8_t* trailer = data + size - kTrailerSize;
  uint32_t distance = TVXByteView(trailer, kTrailerSize).U32(4);
  // distance >= 4 keeps the four signature bytes at size - distance inside the data; size 1000
  // with distance 1000 puts the leading signature at offset 0.
  return IsSignature(trailer) && distance <= size && distance >= 4 && IsSignature(data + size - distance);
}

// The budget starts at the byte count, and each name, segment item, line and symbol record spends
// one.
TVXTD32InfoParser::TVXTD32InfoParser(const uint8_t* data, size_t size) : data_(data, size), itemBudget_(size) {
  if (!HasTD32Trailer(data, size)) return;
  base_ = size - TVXByteView(data + size - kTrailerSize, kTrailerSize).U32(4);
  validData_ = ParseDirectories() && !data_.Failed();
}

bool TVXTD32InfoParser::ParseDirectories() {
  TVXByteView data(data_.Data() + base_, data_.Size() - base_);
  std::set<uint32_t> seen;
  // The header at base_ holds the first directory's offset at byte 4. The seen set fails the walk
  // when the chain comes back to a directory already visited.
  for (uint32_t directory = data.U32(4); !data.Failed(); ) {
    if (!seen.insert(directory).second) return false;
    if (data.U16(directory + 2) != kDirectoryEntrySize) return false;
    uint32_t count = data.U32(static_cast<size_t>(directory) + 4);
    uint32_t next = data.U32(static_cast<size_t>(directory) + 8);
    // Entries start 16 bytes into the directory. The 64-bit product keeps a huge count from
    // wrapping before SubView rejects it.
    TVXByteView entries = SubView(data, uint64_t{directory} + kDirectoryHeaderSize, uint64_t{count} * kDirectoryEntrySize);
    for (uint32_t i = 0; i < count && !data.Failed(); ++i) {
      size_t entry = size_t{i} * kDirectoryEntrySize;
      // Each entry holds its type at 0, the subsection offset from base_ at 4 and the size at 8.
      TVXByteView subsection = SubView(data, entries.U32(entry + 4), entries.U32(entry + 8));
      if (!data.Failed() && !ParseSubsection(entries.U16(entry), subsection)) return false;
    }
    if (next == 0) break;
    directory = next;
  }
  return !data.Failed();
}

bool TVXTD32InfoParser::ParseSubsection(uint16_t type, const TVXByteView& subsection) {
  switch (type) {
    case kModuleSubsection: ReadModule(subsection); break;
    case kSymbolsSubsection: ReadSymbols(subsection); break;
    case kSourceModuleSubsection: ReadSourceModule(subsection); break;
    case kGlobalNamesSubsection: ReadNames(subsection); break;
    default: break;
  }
  return !subsection.Failed();
}

void TVXTD32InfoParser::ReadNames(const TVXByteView& subsection) {
  uint32_t count = subsection.U32(0);
  size_t position = 4;
  for (uint32_t i = 0; i < count && !subsection.Failed(); ++i) {
    uint8_t length = subsection.U8(position);
    // A name takes its length byte, its length bytes and one byte after them, so the next entry
    // starts length + 2 further on: length 5 at position 4 puts the name at 5..9 and the next
    // entry at 11.
    if (!subsection.Fits(position + 1, size_t{length} + 1)) {
      subsection.Fail();
      break;
    }
    if (!Spend(subsection)) break;
    names_.emplace_back(reinterpret_cast<const char*>(subsection.Data() + position + 1), length);
    position += size_t{length} + 2;
  }
}

void TVXTD32InfoParser::ReadModule(const TVXByteView& subsection) {
  TVXModuleInfo module;
  uint16_t segmentCount = subsection.U16(2);
  module.NameIndex = subsection.U32(8);
  // Segment items follow a 28-byte header, 12 bytes each: segment, flags, offset, size.
  for (size_t i = 0; i < segmentCount && Spend(subsection); ++i) {
    size_t item = kModuleSegmentItems + i * kSegmentItemSize;
    module.Segments.push_back({subsection.U16(item), subsection.U16(item + 2), subsection.U32(item + 4),
                               subsection.U32(item + 8)});
  }
  modules_.push_back(std::move(module));
}

void TVXTD32InfoParser::ReadSourceModule(const TVXByteView& subsection) {
  uint16_t fileCount = subsection.U16(0);
  // The 4-byte file entry offsets start at byte 4 of the subsection.
  for (size_t i = 0; i < fileCount && !subsection.Failed(); ++i) ReadSourceFile(subsection, subsection.U32(4 + i * 4));
}

// A file entry: its line tables (offsets from the subsection's start) and, after them,
// the code range each table covers.
void TVXTD32InfoParser::ReadSourceFile(const TVXByteView& subsection, size_t file) {
  uint16_t tableCount = subsection.U16(file);
  TVXSourceModuleInfo source;
  source.NameIndex = subsection.U32(file + 2);
  if (source.NameIndex == 0) return;
  // With tableCount 2 at file 0x40, the table offsets sit at 0x46 and 0x4A and the 8-byte ranges
  // at 0x4E and 0x56.
  size_t ranges = file + 6 + size_t{tableCount} * 4;
  for (size_t t = 0; t < tableCount && !subsection.Failed(); ++t) {
    size_t table = subsection.U32(file + 6 + t * 4);
    uint16_t count = subsection.U16(table + 2);
    // A table holds its line count at +2, then count 4-byte code offsets, then count 2-byte line
    // numbers.
    size_t lineNumbers = table + 4 + size_t{count} * 4;
    for (size_t i = 0; i < count && Spend(subsection); ++i)
      source.Lines.push_back({subsection.U16(lineNumbers + i * 2), subsection.U32(table + 4 + i * 4)});
    source.Ranges.push_back({subsection.U32(ranges + t * 8), subsection.U32(ranges + t * 8 + 4)});
  }
  sourceModules_.push_back(std::move(source));
}

void TVXTD32InfoParser::ReadSymbols(const TVXByteView& subsection) {
  for (size_t record = 4; record + 4 <= subsection.Size() && !subsection.Failed();) {
    uint16_t length = subsection.U16(record);
    if (!Spend(subsection)) break;
    if (auto symbol = ReadSymbolRecord(subsection, record, subsection.U16(record + 2))) symbols_.push_back(std::move(symbol));
    // The record length excludes its own 2 bytes. A zero length advances only 2 bytes, and the
    // budget still bounds how many records are read.
    record += size_t{length} + 2;
  }
}

// Damaged data may point many tables at the same bytes; no sound data holds more items
// than it has bytes.
bool TVXTD32InfoParser::Spend(const TVXByteView& subsection) {
  if (subsection.Failed()) return false;
  if (itemBudget_ == 0) {
    subsection.Fail();
    return false;
  }
  --itemBudget_;
  return true;
}

std::string TVXTD32InfoParser::Name(uint32_t index) const {
  return index == 0 || index > names_.size() ? std::string() : names_[index - 1];
}
