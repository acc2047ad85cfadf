#pragma once
#include <string>
#include <string_view>

// Text routines the capture, handling and report code share.

std::string IfThenText(bool condition, std::string_view text, std::string_view elseText = {});

// Each run of characters below 32 becomes one blank.
std::string CollapseControlChars(std::string_view text);

// The text followed by blanks up to `width` characters; a longer text unchanged.
std::string PadRight(std::string_view text, size_t width);

// The word, with "s" added when the value's whole part is greater than 1.
std::string PluralText(std::string_view word, double value);

// A duration given in days as "1 day, 12 hours, 0 second": days, hours and minutes only
// when their whole part is not 0, seconds always.
std::string ElapsedTimeText(double days);

// Characters with a meaning in HTML replaced by entities, runs of two blanks by two
// non-breaking spaces, and line breaks by "<br>" before them.
std::string HtmlEncode(std::string_view text);
