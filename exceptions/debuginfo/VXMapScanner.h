#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debuginfo/VXAbstractMapParser.h"

// Answers location questions from a detailed map file: the code segment's units, public
// procedures, line numbers and source files, kept as sorted tables of code offsets whose
// names stay in the file text.
class TVXMapScanner : public TVXAbstractMapParser {
 public:
  // `text` is the map file's content; none when there is no file (all tables empty).
  explicit TVXMapScanner(std::optional<std::string> text);

  // Whether the map names at least one code unit and one procedure: anything less
  // answers no lookup.
  bool HasLocations() const;
  std::string UnitNameFromOffset(uint32_t offset) const;
  int64_t UnitStartFromOffset(uint32_t offset) const;  // -1 when no unit holds the offset
  std::string ProcNameFromOffset(uint32_t offset, uint32_t& distance) const;
  int32_t LineNumberFromOffset(uint32_t offset, uint32_t& distance) const;
  std::string SourceNameFromOffset(uint32_t offset) const;

 protected:
  void SegmentRow(TVXMapAddress start, uint32_t length, size_t className, size_t unitName) override;
  void PublicsByValueRow(TVXMapAddress address, size_t name) override;
  void LineNumberRow(int32_t lineNumber, TVXMapAddress address) override;
  void LineNumbersUnit(size_t unitName, size_t sourceName) override;

 private:
  struct TSegment {
    uint32_t Start;
    uint32_t End;  // start + length, inclusive
    size_t UnitName;
  };
  struct TNamedOffset {
    uint32_t Offset;
    size_t Name;
  };
  struct TLineOffset {
    uint32_t Offset;
    int32_t LineNumber;
  };

  const TSegment* SegmentOf(uint32_t offset) const;
  template <typename TItem>
  const TItem* NearestBelowInUnit(const std::vector<TItem>& table, uint32_t offset) const;

  std::vector<TSegment> segments_;
  std::vector<TNamedOffset> procedures_;
  std::vector<TLineOffset> lines_;
  std::vector<TNamedOffset> sources_;
  uint32_t topValidOffset_ = 0;
  bool lineAccepted_ = false;
  uint32_t lastLineOffset_ = 0;
  size_t pendingSource_ = kNoName;
  bool sourcePending_ = false;
};
