#include "rt/LocalePattern.h"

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

// Characters with a meaning in the run-time dialect are quoted to stay literal.
void AppendLiteral(char c, std::string& out) {
  if (c == '\'')
    out += "\"'\"";
  else if (std::isalpha(static_cast<unsigned char>(c)) || c == '/' || c == ':' || c == '"')
    out += std::string("'") + c + "'";
  else
    out += c;
}

template <size_t N>
std::string Convert(std::string_view picture, const TPicture (&table)[N]) {
  std::string out;
  size_t pos = 0;
  while (pos < picture.size()) {
    const char c = picture[pos];
    if (c == '\'') {  // quoted text; '' stands for one quote
      if (pos + 1 < picture.size() && picture[pos + 1] == '\'') {
        AppendLiteral('\'', out);
        pos += 2;
        continue;
      }
      const size_t close = picture.find('\'', pos + 1);
      const size_t end = close == std::string_view::npos ? picture.size() : close;
      for (size_t i = pos + 1; i < end; ++i) AppendLiteral(picture[i], out);
      pos = end + 1;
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
    if (match) {
      out += match->out;
      pos += c == 'd' || c == 'M' || c == 'y' || c == 'g' ? run : match->count;
    } else {
      AppendLiteral(c, out);
      ++pos;
    }
  }
  return out;
}

}  // namespace

std::string ConvertLocaleDatePattern(std::string_view picture) { return Convert(picture, kDatePictures); }

std::string ConvertLocaleTimePattern(std::string_view picture) { return Convert(picture, kTimePictures); }
