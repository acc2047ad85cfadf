/*
 * Small text helpers for the report: choosing, padding and pluralising text, and formatting
 * elapsed time and HTML. Each returns a new string.
 */
#include "capture/EngineText.h"

#include <cmath>

#include "options/TextHelpers.h"
#include "rt/Format.h"

std::string IfThenText(bool condition, std::string_view text, std::string_view elseText) {
  return std::string(condition ? text : elseText);
}

std::string CollapseControlChars(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 32) {
      result += text[i];
      continue;
    }
    // Each run of control characters becomes one space, so "a\r\nb" gives "a b".
    result += ' ';
    while (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 32) ++i;
  }
  return result;
}

std::string PadRight(std::string_view text, size_t width) {
  std::string result(text);
  if (width > result.size()) result.append(width - result.size(), ' ');
  return result;
}

std::string PluralText(std::string_view word, double value) {
  std::string result(word);
  // Only the whole part counts: 1.9 stays singular, and 2 gets the s.
  if (std::trunc(value) > 1) result += 's';
  return result;
}

std::string ElapsedTimeText(double days) {
  // Each smaller unit comes from the fraction of the larger one, so 1.5 days gives 12 hours. Zero
  // days, hours or minutes are left out, but the seconds always end the text.
  const double hours = (days - std::trunc(days)) * 24;
  const double minutes = (hours - std::trunc(hours)) * 60;
  const double seconds = (minutes - std::trunc(minutes)) * 60;
  std::string text;
  const auto part = [&text](double value, const char* word) {
    if (std::trunc(value) != 0)
      text += Format("%d %s, ", {static_cast<int>(std::trunc(value)), PluralText(word, value)});
  };
  part(days, "day");
  part(hours, "hour");
  part(minutes, "minute");
  return text + Format("%d %s", {static_cast<int>(std::trunc(seconds)), PluralText("second", seconds)});
}

std::string HtmlEncode(std::string_view text) {
  // The & goes first so that the & of entities added later is not escaped again. Each pair of
  // spaces becomes two &nbsp;, which leaves an odd space plain.
  std::string result = ReplaceAll(text, "&", "&amp;");
  result = ReplaceAll(result, "\"", "&quot;");
  result = ReplaceAll(result, "'", "&#039;");
  result = ReplaceAll(result, "<", "&lt;");
  result = ReplaceAll(result, ">", "&gt;");
  result = ReplaceAll(result, "  ", "&nbsp;&nbsp;");
  return ReplaceAll(result, "\r\n", "<br>\r\n");
}
