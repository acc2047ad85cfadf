/*
 * Checks a JDBG block's header and optional checksum, then answers offset queries from four tables
 * that are decoded into row vectors on the first query. Each table is reached through a 32-bit
 * position in the header and holds rows of packed, delta-coded columns. Names are numbers into a
 * name area, stored either XOR-coded or as 6-bit packed characters. A query takes the last row at
 * or below the offset and drops it when it starts below the offset's unit, so a source, procedure
 * or line of an earlier unit is not reported.
 */
#include "debuginfo/VXBinDebugScanner.h"

#include <algorithm>
#include <cstring>

namespace {
// A first-column delta with this value ends a table instead of starting a row.
constexpr uint32_t kTableEnd = 0x7FFFFFFF;
// Header positions: signature at 0, version byte at 4, table positions from 5, name area position
// at 21, stored checksum at 29 and checksum flag byte at 33, so 35 bytes is the shortest block
// accepted.
constexpr size_t kMinimumSize = 35;
constexpr size_t kVersion = 4;
constexpr size_t kNameArea = 21;
constexpr size_t kCheckSum = 29;
constexpr size_t kCheckSumPresent = 33;
// Tags in a name's first byte that choose how the rest is stored; any other first byte is itself
// the start of packed characters.
constexpr uint8_t kXoredName = 1;
constexpr uint8_t kAtPrefixedName = 2;
constexpr uint8_t kNameXorKey = 0xAA;
constexpr size_t kMaxPackedChars = 254;

uint32_t RotateRight8(uint32_t value) { return (value >> 8) | (value << 24); }

// Maps a 6-bit code: 1..10 give '0'..'9', 11..36 give 'A'..'Z', 37..62 give 'a'..'z' and 63 gives
// '_', so code 11 gives 'A'; code 0 ends a name before reaching here.
char PackedChar(uint32_t code) {
  if (code <= 10) return static_cast<char>('0' + code - 1);
  if (code <= 36) return static_cast<char>('A' + code - 11);
  if (code <= 62) return static_cast<char>('a' + code - 37);
  return '_';
}
}  // namespace

TVXBinDebugScanner::TVXBinDebugScanner(const uint8_t* data, size_t size) : data_(data, size) {
  // A null pointer or a failed check leaves the scanner invalid; DecodeTables then decodes nothing
  // and every query answers empty.
  validFormat_ = data != nullptr && CheckFormat();
}

bool TVXBinDebugScanner::CheckFormat() const {
  size_t size = data_.Size();
  // The checksum adds whole 32-bit words, so the size must be a multiple of 4.
  if (size < kMinimumSize || size % 4 != 0) return false;
  if (std::memcmp(data_.Data(), "JDBG", 4) != 0 || data_.U8(kVersion) != 1) return false;
  // A zero flag means no checksum is stored and the header alone decides.
  if (data_.U8(kCheckSumPresent) == 0) return true;
  uint32_t stored = data_.U32(kCheckSum);
  uint32_t sum = 0;
  // The sum includes the stored field itself; subtracting it leaves the sum of every other word,
  // which rotated right by 8 bits must equal the stored value.
  for (size_t i = 0; i < size; i += 4) sum += data_.U32(i);
  return RotateRight8(sum - stored) == stored;
}

// A packed integer: 7 bits per byte, low group first, bit 7 set while more follow. False
// when it runs past the data; bits beyond 32 are dropped.
bool TVXBinDebugScanner::ReadPacked(size_t& position, uint32_t& value) const {
  value = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (position >= data_.Size()) return false;
    uint8_t byte = data_.Data()[position++];
    // Groups from the fifth byte on would shift past 32 bits and are dropped, but bytes are still
    // consumed until one has bit 7 clear.
    if (shift < 32) value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
}

template <typename TVisit>
void TVXBinDebugScanner::ForEachRow(TTable table, int columns, TVisit visit) const {
  // Each column keeps a running sum, so a row holds the totals of all deltas so far: deltas (10,3)
  // then (5,1) give rows (10,3) and (15,4). Only the first delta is tested against the end value,
  // before it is added.
  size_t position = data_.U32(table);
  uint32_t sums[3] = {0, 0, 0};
  for (;;) {
    uint32_t delta = 0;
    if (!ReadPacked(position, delta) || delta == kTableEnd) return;
    sums[0] += delta;
    for (int column = 1; column < columns; ++column) {
      if (!ReadPacked(position, delta)) return;
      sums[column] += delta;
    }
    // A visitor returning false stops the walk early.
    if (!visit(TRow{sums[0], sums[1], sums[2]})) return;
  }
}

int64_t TVXBinDebugScanner::UnitStart(uint32_t offset) const {
  DecodeTables();
  const TRow* unit = LastItemAtOrBelow(units_, unitsSorted_, offset);
  return unit ? static_cast<int64_t>(unit->Start) : -1;
}

std::string TVXBinDebugScanner::UnitName(uint32_t offset) const {
  DecodeTables();
  const TRow* unit = LastItemAtOrBelow(units_, unitsSorted_, offset);
  return unit ? Name(unit->Second) : std::string();
}

std::string TVXBinDebugScanner::SourceName(uint32_t offset) const {
  DecodeTables();
  const TRow* source = LastItemAtOrBelow(sources_, sourcesSorted_, offset);
  // A source starting below the offset's unit belongs to an earlier unit; when no unit holds the
  // offset UnitStart is -1 and nothing is rejected.
  if (!source || source->Start < UnitStart(offset)) return {};
  return Name(source->Second);
}

std::string TVXBinDebugScanner::ProcName(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  DecodeTables();
  const TRow* procedure = LastItemAtOrBelow(procedures_, proceduresSorted_, offset);
  if (!procedure || procedure->Start < UnitStart(offset)) return {};
  distance = offset - procedure->Start;
  std::string name = Name(procedure->Second);
  // A nonzero third column names a second part joined with a dot: names A and B give A.B.
  std::string secondName = procedure->Third != 0 ? Name(procedure->Third) : std::string();
  return secondName.empty() ? name : name + "." + secondName;
}

int32_t TVXBinDebugScanner::LineNumber(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  DecodeTables();
  const TRow* line = LastItemAtOrBelow(lines_, linesSorted_, offset);
  if (!line || line->Start < UnitStart(offset)) return 0;
  distance = offset - line->Start;
  return static_cast<int32_t>(line->Second);
}

// Each table's rows in table order, and whether their starts never fall, which lets a
// binary search find the last row at or below an offset.
void TVXBinDebugScanner::DecodeTables() const {
  // decoded_ is set before decoding so later calls return at once; for invalid data the tables
  // stay empty.
  if (decoded_ || !validFormat_) return;
  decoded_ = true;
  Decode(kUnits, 2, units_, unitsSorted_);
  Decode(kSources, 2, sources_, sourcesSorted_);
  Decode(kProcedures, 3, procedures_, proceduresSorted_);
  Decode(kLines, 2, lines_, linesSorted_);
}

void TVXBinDebugScanner::Decode(TTable table, int columns, std::vector<TRow>& rows, bool& sorted) const {
  rows.reserve(64);
  ForEachRow(table, columns, [&](const TRow& row) {
    // A single row starting below the previous one clears the flag for good, switching lookups to
    // a backward scan.
    sorted = sorted && (rows.empty() || rows.back().Start <= row.Start);
    rows.push_back(row);
    return true;
  });
  rows.shrink_to_fit();
}

// The last item in table order whose start is not above `offset`.
const TVXBinDebugScanner::TRow* TVXBinDebugScanner::LastItemAtOrBelow(const std::vector<TRow>& items, bool sorted,
                                                                       uint32_t offset) {
  if (sorted) {
    auto above = std::upper_bound(items.begin(), items.end(), offset,
                                  [](uint32_t key, const TRow& item) { return key < item.Start; });
    // upper_bound finds the first row starting above the offset, so the row before it is the
    // answer; among equal starts it is the last one, as in the scan below.
    return above == items.begin() ? nullptr : &*(above - 1);
  }
  // Unsorted tables are scanned from the end so the last matching row in table order wins, not the
  // one with the greatest start.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->Start <= offset) return &*it;
  return nullptr;
}

// A name value n addresses the name at the name area's offset + n - 1; 0 is no name.
std::string TVXBinDebugScanner::Name(uint32_t nameValue) const {
  if (nameValue == 0) return {};
  // Widened to 64 bits so a large area position plus the name value cannot wrap below the data's
  // size; value 1 addresses the area's first byte.
  uint64_t at = static_cast<uint64_t>(data_.U32(kNameArea)) + nameValue - 1;
  if (at >= data_.Size()) return {};
  size_t position = static_cast<size_t>(at);
  switch (data_.Data()[position]) {
    case kXoredName:
      return XoredName(position + 1);
    case kAtPrefixedName:
      return "@" + PackedName(position + 1);
    default:
      return PackedName(position);
  }
}

std::string TVXBinDebugScanner::XoredName(size_t position) const {
  std::string name;
  for (; position < data_.Size() && data_.Data()[position] != 0; ++position) {
    uint8_t byte = data_.Data()[position];
    // A byte equal to the key is kept as is, since XORing it would give 0, the terminator.
    name += static_cast<char>(byte == kNameXorKey ? byte : byte ^ kNameXorKey);
  }
  return name;
}

// 6-bit character codes laid end to end, low bits first; code 0 ends the name.
std::string TVXBinDebugScanner::PackedName(size_t position) const {
  std::string name;
  for (size_t bit = position * 8; name.size() < kMaxPackedChars; bit += 6) {
    // Stops when the next 6 bits would reach past the data's last byte.
    if (bit + 6 > data_.Size() * 8) break;
    size_t byte = bit / 8;
    uint32_t bits = data_.Data()[byte];
    // A code starting at bit 3 or later of a byte spills into the next byte, which the size check
    // above guarantees exists; bit 12 reads byte 1 from its bit 4 plus 2 bits of byte 2.
    if (bit % 8 > 2) bits |= static_cast<uint32_t>(data_.Data()[byte + 1]) << 8;
    uint32_t code = (bits >> (bit % 8)) & 0x3F;
    if (code == 0) break;
    name += PackedChar(code);
  }
  return name;
}
