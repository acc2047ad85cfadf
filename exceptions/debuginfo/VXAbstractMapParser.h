#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// A segment-and-offset address of a detailed map file.
struct TVXMapAddress {
  uint16_t Segment = 0;
  uint32_t Offset = 0;
};

// Walks the text of a detailed map file once and hands every row to a virtual operation.
// Names are handed over as positions in the text; `TokenAt` cuts them out when needed.
class TVXAbstractMapParser {
 public:
  static constexpr size_t kNoName = std::string_view::npos;

  virtual ~TVXAbstractMapParser() = default;
  TVXAbstractMapParser(const TVXAbstractMapParser&) = delete;
  TVXAbstractMapParser& operator=(const TVXAbstractMapParser&) = delete;

  // The file's text; none when the file cannot be read.
  static std::optional<std::string> LoadFile(const std::string& fileName);
  bool Loaded() const { return loaded_; }
  // The name that starts at `position`: after "(" up to ")" or the line's end; else up
  // to white space or "(".
  std::string_view TokenAt(size_t position) const;

 protected:
  explicit TVXAbstractMapParser(std::optional<std::string> text);
  // Derived classes call it once their tables are ready for the rows.
  void Parse();

  virtual void ClassTableRow(TVXMapAddress start, uint32_t length, size_t name, size_t className) {}
  virtual void SegmentRow(TVXMapAddress start, uint32_t length, size_t className, size_t unitName) {}
  virtual void PublicsByNameRow(TVXMapAddress address, size_t name) {}
  virtual void PublicsByValueRow(TVXMapAddress address, size_t name) {}
  virtual void LineNumberRow(int32_t lineNumber, TVXMapAddress address) {}
  virtual void LineNumbersUnit(size_t unitName, size_t sourceName) {}

 private:
  enum class TRowKind { ClassTable, Segments, PublicsByName, PublicsByValue };

  bool FindHeader(std::initializer_list<std::string_view> words);
  void ParseRows(TRowKind kind);
  void ParseRow(TRowKind kind);
  void ParseLineNumberSections();
  bool AtDigit();
  void SkipWhiteSpace();
  void SkipBlanks();
  void SkipLine();
  size_t LineEnd(size_t from) const;
  uint32_t HexNumber();
  uint32_t DecimalNumber();
  TVXMapAddress Address();
  size_t TokenHere();
  size_t TokenAfter(std::string_view marker);

  std::string text_;
  bool loaded_ = false;
  size_t pos_ = 0;
};
