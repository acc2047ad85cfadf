#include "rt/LocalePattern.h"

#include <algorithm>
#include <cctype>

namespace {

struct TPicture {
  char letter;      // picture letter as the system writes it (case-sensitive)
  size_t count;     // run length it applies to (the longest not above the run)
  const char* out;  // the same field in the run-time dialect
};

const TPicture kDatePictures[] = {
    {'d', 4, "dddd"}, {'d', 3, "ddd"}, {'d', 2, "dd"},   {'d', 1, "d"},  {'M', 4, "mmmm"}, {'M', 3, "mmm"},
    {'M', 2, "mm"},   {'M', 1, "m"},   {'y', 3, "yyyy"}, {'y', 1, "yy"}, {'g', 1, ""},
};

const TPicture kTimePictures[] = {
    {'h', 2, "hh"}, {'h', 1, "h"}, {'H', 2, "hh"}, {'H', 1, "h"},   {'m', 2, "nn"},  {'m', 1, "n"},
    {'s', 2, "ss"}, {'s', 1, "s"}, {'t', 2, "ampm"}, {'t', 1, "A/P"},
};

bool NeedsQuotes(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '/' || c == ':' || c == '"' || c == '\'';
}

// Literal text, quoted when it holds characters with a meaning in the run-time dialect.
void AppendLiteral(const std::string& text, std::string& out) {
  if (std::none_of(text.begin(), text.end(), NeedsQuotes)) {
    out += text;
    return;
  }
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
  quoted += "'";
  // Drop the empty quotes left around a quote character at either end.
  if (quoted.starts_with("''")) quoted.erase(0, 2);
  if (quoted.ends_with("''")) quoted.erase(quoted.size() - 2);
  out += quoted;
}

template <size_t N>
std::string Convert(std::string_view picture, const TPicture (&table)[N]) {
  std::string out, literal;
  size_t pos = 0;
  while (pos < picture.size()) {
    const char c = picture[pos];
    if (c == '\'' && picture.substr(pos, 2) == "''") {
      literal += '\'';
      pos += 2;
      continue;
    }
    if (c == '\'') {  // quoted text; '' stands for one quote, inside quotes too
      for (++pos; pos < picture.size(); ++pos) {
        if (picture[pos] != '\'') {
          literal += picture[pos];
        } else if (pos + 1 < picture.size() && picture[pos + 1] == '\'') {
          literal += '\'';
          ++pos;
        } else {
          break;
        }
      }
      ++pos;
      continue;
    }
    size_t run = 1;
    while (pos + run < picture.size() && picture[pos + run] == c) ++run;
    const TPicture* match = nullptr;
    for (const TPicture& entry : table)
      if (entry.letter == c && entry.count <= run) {
        match = &entry;
        break;
      }
    if (!match) {
      literal += c;
      ++pos;
      continue;
    }
    AppendLiteral(literal, out);
    literal.clear();
    out += match->out;
    pos += c == 'd' || c == 'M' || c == 'y' || c == 'g' ? run : match->count;
  }
  AppendLiteral(literal, out);
  return out;
}

}  // namespace

std::string ConvertLocaleDatePattern(std::string_view picture) { return Convert(picture, kDatePictures); }

std::string ConvertLocaleTimePattern(std::string_view picture) { return Convert(picture, kTimePictures); }
