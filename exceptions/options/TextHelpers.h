#pragma once
#include <string>
#include <string_view>

class TStringList;

// The text without blanks and control characters at either end.
std::string Trim(std::string_view text);

// The first 1-based position at or after `start` where `pattern` occurs in `text`
// (exact comparison), 0 when there is none.
int PosFrom(std::string_view pattern, std::string_view text, int start);

// Every occurrence of `pattern` replaced by `replacement`, left to right, case-sensitive,
// without overlaps. The scan ends at a NUL character; what follows it is kept as it is.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// Splits `text` at any of the `separators` into `list`: leading separators are skipped,
// each separator ends an item (trimmed, added even when empty), and the text after the
// last separator is added, trimmed, when not empty.
void SplitByChars(std::string_view separators, std::string_view text, TStringList& list);
