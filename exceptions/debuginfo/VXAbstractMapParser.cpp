/*
 * Walks the text of a map file with a single cursor, pos_. It looks for each section header in a
 * fixed order: class table, detailed segments, publics by name, publics by value, then the
 * line-number sections. Every row goes to the matching row method. Names are passed as offsets
 * into the text, or kNoName when absent, and TokenAt turns such an offset back into the name. A
 * section's rows are the lines that start with a digit; numbers are hex with an optional H suffix,
 * and addresses are segment:offset.
 */
#include "debuginfo/VXAbstractMapParser.h"

#include "debuginfo/VXModuleImage.h"

namespace {
// Space, or any of the control characters from tab through carriage return.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each word must be found after the end of the previous one, as a plain substring. For example,
// "Address Publics by Value" fails for the words Address, Publics, by, Name.
bool HasWordsInOrder(std::string_view line, std::initializer_list<std::string_view> words) {
  size_t from = 0;
  for (std::string_view word : words) {
    size_t at = line.find(word, from);
    if (at == std::string_view::npos) return false;
    from = at + word.size();
  }
  return true;
}

constexpr std::string_view kLineNumbersFor = "Line numbers for";
}  // namespace

// No text gives an empty text with loaded_ false, which keeps a missing file apart from an empty
// one.
TVXAbstractMapParser::TVXAbstractMapParser(std::optional<std::string> text)
    : text_(text ? std::move(*text) : std::string()), loaded_(text.has_value()) {}

std::optional<std::string> TVXAbstractMapParser::LoadFile(const std::string& fileName) {
  std::string content;
  if (!ReadWholeFile(fileName, content)) return std::nullopt;
  return content;
}

// At '(' the token is the text inside, up to ')' or the line end, without the parentheses;
// otherwise it runs to white space or '('. For example, "(CODE) x" gives CODE and "Main(x)" gives
// Main.
std::string_view TVXAbstractMapParser::TokenAt(size_t position) const {
  if (position >= text_.size()) return {};
  std::string_view rest = std::string_view(text_).substr(position);
  if (rest.front() == '(') {
    rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && rest[end] != ')' && !IsLineBreak(rest[end])) ++end;
    return rest.substr(0, end);
  }
  size_t end = 0;
  while (end < rest.size() && !IsWhiteSpace(rest[end]) && rest[end] != '(') ++end;
  return rest.substr(0, end);
}

void TVXAbstractMapParser::Parse() {
  pos_ = 0;
  // Each section is optional: a header that is missing leaves the cursor where it was,
  // so the later sections are still found.
  if (FindHeader({"Start", "Length", "Name", "Class"})) ParseRows(TRowKind::ClassTable);
  if (FindHeader({"Detailed", "map", "of", "segments"})) ParseRows(TRowKind::Segments);
  // Each search starts where the previous section ended, so a header that lies earlier in the text
  // is not found.
  if (FindHeader({"Address", "Publics", "by", "Name"})) ParseRows(TRowKind::PublicsByName);
  if (FindHeader({"Address", "Publics", "by", "Value"})) ParseRows(TRowKind::PublicsByValue);
  ParseLineNumberSections();
}

// Moves the cursor past the first line that holds every word in order; a search that
// finds none leaves the cursor where it was.
bool TVXAbstractMapParser::FindHeader(std::initializer_list<std::string_view> words) {
  size_t saved = pos_;
  while (pos_ < text_.size()) {
    size_t lineStart = pos_;
    std::string_view line = std::string_view(text_).substr(lineStart, LineEnd(lineStart) - lineStart);
    SkipLine();
    if (HasWordsInOrder(line, words)) return true;
  }
  pos_ = saved;
  return false;
}

void TVXAbstractMapParser::ParseRows(TRowKind kind) {
  // AtDigit skips line breaks, so blank lines inside a section do not end it. The first line not
  // starting with a digit does.
  while (AtDigit()) {
    ParseRow(kind);
    SkipLine();
  }
}

void TVXAbstractMapParser::ParseRow(TRowKind kind) {
  // Every row kind begins with an address.
  TVXMapAddress address = Address();
  SkipBlanks();
  switch (kind) {
    case TRowKind::ClassTable: {
      uint32_t length = HexNumber();
      size_t name = TokenHere();
      size_t className = TokenHere();
      ClassTableRow(address, length, name, className);
      break;
    }
    case TRowKind::Segments: {
      uint32_t length = HexNumber();
      // Class and unit come from C= and M= markers later on the line; the unit search begins after
      // the class token.
      size_t className = TokenAfter("C=");
      size_t unitName = TokenAfter("M=");
      SegmentRow(address, length, className, unitName);
      break;
    }
    case TRowKind::PublicsByName:
      PublicsByNameRow(address, TokenHere());
      break;
    case TRowKind::PublicsByValue:
      PublicsByValueRow(address, TokenHere());
      break;
  }
}

void TVXAbstractMapParser::ParseLineNumberSections() {
  for (;;) {
    SkipWhiteSpace();
    // Line-number sections must follow one another with only white space between; any other text
    // ends the parse.
    if (std::string_view(text_).substr(pos_, kLineNumbersFor.size()) != kLineNumbersFor) return;
    pos_ += kLineNumbersFor.size();
    SkipBlanks();
    size_t unitName = pos_;
    size_t lineEnd = LineEnd(pos_);
    // The parenthesised name is passed only if its '(' lies on this header line. For example,
    // "Line numbers for Main(Main.pas)" passes the offsets of Main and of "(Main.pas".
    size_t paren = text_.find('(', pos_);
    LineNumbersUnit(unitName, paren < lineEnd ? paren : kNoName);
    SkipLine();
    // A line holds several number and address pairs; reading goes on across line breaks until a
    // non-digit.
    while (AtDigit()) {
      int32_t lineNumber = static_cast<int32_t>(DecimalNumber());
      SkipBlanks();
      LineNumberRow(lineNumber, Address());
    }
  }
}

bool TVXAbstractMapParser::AtDigit() {
  SkipWhiteSpace();
  return pos_ < text_.size() && IsDigit(text_[pos_]);
}

void TVXAbstractMapParser::SkipWhiteSpace() {
  while (pos_ < text_.size() && IsWhiteSpace(text_[pos_])) ++pos_;
}

void TVXAbstractMapParser::SkipBlanks() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

// Moves past the current line and its line break.
void TVXAbstractMapParser::SkipLine() {
  pos_ = LineEnd(pos_);
  // Accepts CRLF, a lone LF or a lone CR.
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
}

size_t TVXAbstractMapParser::LineEnd(size_t from) const {
  while (from < text_.size() && !IsLineBreak(text_[from])) ++from;
  return from;
}

uint32_t TVXAbstractMapParser::HexNumber() {
  uint32_t value = 0;
  // For example, "1A2H" gives 418 and also consumes the H.
  for (int digit; pos_ < text_.size() && (digit = HexDigit(text_[pos_])) >= 0; ++pos_) value = value * 16 + digit;
  if (pos_ < text_.size() && (text_[pos_] == 'H' || text_[pos_] == 'h')) ++pos_;
  return value;
}

uint32_t TVXAbstractMapParser::DecimalNumber() {
  uint32_t value = 0;
  for (; pos_ < text_.size() && IsDigit(text_[pos_]); ++pos_) value = value * 10 + (text_[pos_] - '0');
  return value;
}

TVXMapAddress TVXAbstractMapParser::Address() {
  TVXMapAddress address;
  address.Segment = static_cast<uint16_t>(HexNumber());
  // Without a colon the whole number is the segment and Offset keeps its default.
  if (pos_ < text_.size() && text_[pos_] == ':') {
    ++pos_;
    address.Offset = HexNumber();
  }
  return address;
}

// The name token at the cursor (after blanks on the same line), and the cursor past it.
size_t TVXAbstractMapParser::TokenHere() {
  SkipBlanks();
  // An empty rest of line gives kNoName and leaves the cursor at the line end.
  if (pos_ >= LineEnd(pos_)) return kNoName;
  size_t start = pos_;
  // For a parenthesised token the cursor passes the '(' and the name, then the ')' if present.
  pos_ += TokenAt(start).size() + (text_[start] == '(' ? 1 : 0);
  if (text_[start] == '(' && pos_ < text_.size() && text_[pos_] == ')') ++pos_;
  return start;
}

// The name token that follows `marker` on the current line.
size_t TVXAbstractMapParser::TokenAfter(std::string_view marker) {
  size_t lineEnd = LineEnd(pos_);
  // Searching only up to the line end keeps the marker from being found on a later line.
  size_t at = std::string_view(text_).substr(0, lineEnd).find(marker, pos_);
  if (at == std::string_view::npos) return kNoName;
  pos_ = at + marker.size();
  return TokenHere();
}
