/*
 * Collects location tables from the map parser's row callbacks and answers offset queries from
 * them. Only rows of segment 1 are kept: segments become inclusive unit ranges, publics listed by
 * value become procedures, and line rows become line numbers, with each unit's source tied to its
 * first accepted line. Queries binary-search a table for the nearest entry at or below the offset
 * and reject it when it starts below the unit holding the offset. Names stay as positions in the
 * parser's text and are cut out with TokenAt.
 */
#include "debuginfo/VXMapScanner.h"

#include <algorithm>

namespace {
constexpr uint16_t kCodeSegment = 1;
}

TVXMapScanner::TVXMapScanner(std::optional<std::string> text) : TVXAbstractMapParser(std::move(text)) {
  // Parse runs here, not in the base constructor, so the rows reach these overrides rather than
  // the base's empty ones.
  Parse();
  procedures_.shrink_to_fit();
  lines_.shrink_to_fit();
  sources_.shrink_to_fit();
}

void TVXMapScanner::SegmentRow(TVXMapAddress start, uint32_t length, size_t className, size_t unitName) {
  if (start.Segment != kCodeSegment) return;
  // Start 0x1000 and length 0x200 give end 0x1200, which SegmentOf still counts as inside.
  uint32_t end = start.Offset + length;
  segments_.push_back({start.Offset, end, unitName});
  // The highest segment end is the ceiling for accepted line offsets.
  topValidOffset_ = std::max(topValidOffset_, end);
}

void TVXMapScanner::PublicsByValueRow(TVXMapAddress address, size_t name) {
  // Rows arrive in the by-value section's order, and NearestBelowInUnit's binary search relies on
  // that ascending order.
  if (address.Segment == kCodeSegment) procedures_.push_back({address.Offset, name});
}

void TVXMapScanner::LineNumbersUnit(size_t unitName, size_t sourceName) {
  // The source waits for the unit's next accepted line row, whose offset becomes the source's
  // start; a unit with no such row has its source replaced by the next unit's.
  pendingSource_ = sourceName;
  sourcePending_ = true;
}

// Only code-segment rows count, so a first row of another segment cannot shut out the
// code segment's rows; each accepted row lies strictly above the one before.
void TVXMapScanner::LineNumberRow(int32_t lineNumber, TVXMapAddress address) {
  if (address.Segment != kCodeSegment) return;
  uint32_t offset = address.Offset;
  // The first code row is taken unconditionally; later rows need an offset above 0, at most the
  // top segment end and strictly above the last kept one, which keeps lines_ and sources_
  // ascending. Rows at 0x10, 0x10, 0x08, 0x20 keep 0x10 and 0x20.
  bool accepted = !lineAccepted_ || (offset > 0 && offset <= topValidOffset_ && offset > lastLineOffset_);
  if (!accepted) return;
  lines_.push_back({offset, lineNumber});
  lineAccepted_ = true;
  lastLineOffset_ = offset;
  if (sourcePending_) {
    sources_.push_back({offset, pendingSource_});
    sourcePending_ = false;
  }
}

bool TVXMapScanner::HasLocations() const {
  // A segment counts only when TokenAt yields nonempty text for its unit name position.
  bool namedUnit = std::any_of(segments_.begin(), segments_.end(),
                               [this](const TSegment& segment) { return !TokenAt(segment.UnitName).empty(); });
  return namedUnit && !procedures_.empty();
}

// The last listed segment that holds the offset, its bounds inclusive at both ends.
const TVXMapScanner::TSegment* TVXMapScanner::SegmentOf(uint32_t offset) const {
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it)
    if (it->Start <= offset && offset <= it->End) return &*it;
  return nullptr;
}

std::string TVXMapScanner::UnitNameFromOffset(uint32_t offset) const {
  const TSegment* segment = SegmentOf(offset);
  return segment ? std::string(TokenAt(segment->UnitName)) : std::string();
}

int64_t TVXMapScanner::UnitStartFromOffset(uint32_t offset) const {
  const TSegment* segment = SegmentOf(offset);
  return segment ? static_cast<int64_t>(segment->Start) : -1;
}

// The item with the greatest offset not above `offset`, unless it lies below the start
// of the offset's unit (it then belongs to another unit).
template <typename TItem>
const TItem* TVXMapScanner::NearestBelowInUnit(const std::vector<TItem>& table, uint32_t offset) const {
  auto above = std::upper_bound(table.begin(), table.end(), offset,
                                [](uint32_t key, const TItem& item) { return key < item.Offset; });
  if (above == table.begin()) return nullptr;
  const TItem& item = *(above - 1);
  // UnitStartFromOffset gives -1 when no segment holds the offset, and then nothing is rejected.
  if (static_cast<int64_t>(item.Offset) < UnitStartFromOffset(offset)) return nullptr;
  return &item;
}

std::string TVXMapScanner::ProcNameFromOffset(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  const TNamedOffset* procedure = NearestBelowInUnit(procedures_, offset);
  if (!procedure) return {};
  distance = offset - procedure->Offset;
  return std::string(TokenAt(procedure->Name));
}

int32_t TVXMapScanner::LineNumberFromOffset(uint32_t offset, uint32_t& distance) const {
  distance = 0;
  const TLineOffset* line = NearestBelowInUnit(lines_, offset);
  if (!line) return 0;
  distance = offset - line->Offset;
  return line->LineNumber;
}

std::string TVXMapScanner::SourceNameFromOffset(uint32_t offset) const {
  const TNamedOffset* source = NearestBelowInUnit(sources_, offset);
  return source ? std::string(TokenAt(source->Name)) : std::string();
}
