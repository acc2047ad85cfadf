/*
 * Turns the text of a report section into RTF. The text is escaped and split into CRLF lines, and
 * each line gets colour and bold control words placed by its fixed columns or its first
 * characters. Document then wraps the lines in a header with one font and a fixed colour table.
 * Colour numbers index that table, whose empty first entry makes \cf1 its first listed colour.
 */
#include "dialogs/RichTextRendering.h"

#include <vector>

#include "rt/Format.h"

namespace {

using TLines = std::vector<std::string>;

TLines SplitLines(const std::string& text) {
  TLines lines;
  std::string::size_type start = 0;
  // An empty text gives one empty line; every line but the last keeps the \par that RtfEscape put
  // before its CRLF.
  for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string JoinLines(const TLines& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// Inserts before the 1-based position; past the end means at the end.
void InsertAt(std::string& line, size_t position, const std::string& text) {
  line.insert(std::min(position - 1, line.size()), text);
}

void DeleteAt(std::string& line, size_t position, size_t count) {
  if (position - 1 < line.size()) line.erase(position - 1, count);
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Document(const TLines& lines, const TRtfFont& font) {
  // \fs counts half-points, so an 8-point font gives \fs16.
  return Format("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset%d %s;}}\r\n",
                {font.Charset, font.Face}) +
         "{\\colortbl ;\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
         "\\red0\\green0\\blue160;\\red160\\green0\\blue0;\\red80\\green80\\blue80;\\red0\\green100\\blue0;}\r\n" +
         "\\f0\\fs" + std::to_string(font.PointSize * 2) + "\r\n" + JoinLines(lines) + "}";
}

// "n.n Label : value": the number in dark red, the label in black, the value in dark blue.
std::string ColouredItemLine(const std::string& line, size_t colon) {
  std::string coloured = "\\cf5 " + line.substr(0, colon + 1) + "\\cf4 " + line.substr(colon + 1);
  const auto blank = line.find(' ', 2);
  // blank + 5 accounts for the five characters of the leading "\cf5 ", so the label's colour
  // starts at the first blank after the number.
  if (blank != std::string::npos && blank < colon) coloured.insert(blank + 5, "\\cf2 ");
  return coloured;
}

std::string GeneralLine(const std::string& line) {
  const auto colon = line.find(':');
  // A title line ends with its colon (and the escaped line break).
  if (colon != std::string::npos && line.size() == colon + 1 + 4) return "\\cf3\\b " + line + "\\b0";
  if (!line.empty() && line[0] == '-') return "\\cf3 " + line;
  const auto item = line.find(": ");
  if (item != std::string::npos) return ColouredItemLine(line, item);
  return line;
}

std::string AssemblerLine(std::string line) {
  if (line.empty() || line[0] != ';') {
    line = "\\cf5 " + line;
    // With "\cf5 " in front, position 15 falls before original column 9 (0-based). After the
    // 7-character bold word, search index 22 is original column 10, so bold runs from column 9 to
    // the first blank from column 10 on, and colour 7 follows.
    InsertAt(line, 15, "\\cf4\\b ");
    const auto blank = line.size() >= 23 ? line.find(' ', 22) : std::string::npos;
    if (blank == std::string::npos) line += "\\b0";
    else line.insert(blank, "\\b0\\cf7 ");
  }
  const auto comment = line.find(';');
  if (comment != std::string::npos) line.insert(comment, "\\cf6 ");
  return line;
}

}  // namespace

std::string RtfEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == '{' || c == '}') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      escaped += "\\par\r\n";
      ++i;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string GeneralTextToRtf(const std::string& text, const TRtfFont& font) {
  TLines lines = SplitLines(RtfEscape(text));
  for (size_t i = 0; i < lines.size(); ++i)
    lines[i] = i == 0 ? "\\cf1\\b " + lines[i] + "\\b0" : GeneralLine(lines[i]);
  return Document(lines, font);
}

std::string AssemblerTextToRtf(const std::string& text, const TRtfFont& font) {
  TLines lines = SplitLines(RtfEscape(text));
  for (std::string& line : lines) line = AssemblerLine(line);
  return Document(lines, font);
}

std::string CpuTextToRtf(const std::string& text, const TRtfFont& font, int dashWidth) {
  TLines lines = SplitLines(RtfEscape(text));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    const size_t number = i + 1;
    if (number == 1) {
      line = "\\cf3\\b " + line + "\\cf2\\b0";
    } else if (number == 2) {
      line = "\\cf3 " + line + "\\cf2";
    } else if (number <= 6) {  // the register lines
      // Each insertion shifts the rest of the line, so each later position also counts the
      // 5-character words inserted before it: the colours change before original 0-based columns
      // 5, 13, 21 and 29.
      for (size_t at : {6, 19, 32, 45}) InsertAt(line, at, at == 6 || at == 32 ? "\\cf4 " : "\\cf2 ");
    } else if (number == 8) {
      const std::string a = Trimmed(line.substr(0, 21));
      const std::string b = Trimmed(line.size() > 21 ? line.substr(21) : "");
      // \tx takes twips, and 15 twips per pixel holds at 96 dots per inch, so the tab stop falls
      // at the dashes' width.
      line = "\\pard\\tx" + std::to_string(dashWidth * 15) + "\\cf3\\b " + a + "\\tab " + b + "\\cf2\\b0";
    } else if (number == 9) {
      // The three characters at 0-based columns 18 to 20 give way to a tab.
      DeleteAt(line, 19, 3);
      InsertAt(line, 19, "\\tab ");
      line = "\\cf3 " + line + "\\cf2";
    } else if (number >= 10) {  // the stack and memory lines
      // These positions also include the words inserted before them, so the deletion at 29 removes
      // original columns 18 to 20.
      InsertAt(line, 11, "\\cf4 ");
      InsertAt(line, 24, "\\cf2 ");
      DeleteAt(line, 29, 3);
      InsertAt(line, 29, "\\tab ");
      InsertAt(line, 44, "\\cf4 ");
      InsertAt(line, 96, "\\cf5 ");
      line += "\\cf2 ";
    }
  }
  return Document(lines, font);
}
