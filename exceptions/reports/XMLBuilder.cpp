/*
 * Renders a small tree of XML elements to indented text and escapes values byte by byte for an
 * ANSI code page.
 */
#include "reports/XMLBuilder.h"

#include <cstdio>

#include "reports/AnsiCodePage.h"

namespace {

std::string CharacterReference(uint32_t code) {
  char text[16];
  // At least three digits: 34 gives "&#034;" and 9 gives "&#009;".
  std::snprintf(text, sizeof text, "&#%03u;", static_cast<unsigned>(code));
  return text;
}

bool IsAllowedControl(uint8_t byte) { return byte == '\t' || byte == '\r' || byte == '\n'; }

}  // namespace

TXMLItem* TXMLItems::Add(const std::string& name, TXMLItem* parent) {
  items_.push_back(std::make_unique<TXMLItem>(name, parent));
  return items_.back().get();
}

void TXMLItem::AddAttribute(const std::string& name, const std::string& value) {
  attributes_ += " " + name + "=\"" + EscapeXmlText(value) + "\"";
}

std::string TXMLItem::TextAt(const std::string& indentation) const {
  std::string text = indentation + "<" + name_ + attributes_;
  // An element with neither value nor children closes itself; the closing tag is indented only
  // after children.
  if (value_.empty() && children_.Count() == 0) return text + "/>\r\n";
  text += ">" + value_;
  if (children_.Count() > 0) {
    text += "\r\n";
    for (int i = 0; i < children_.Count(); ++i) text += children_.Items(i)->TextAt(indentation + "  ");
    text += indentation;
  }
  return text + "</" + name_ + ">\r\n";
}

std::string EscapeXmlText(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // Controls other than tab, CR and LF are dropped; those three still go out as references
    // below.
    if (byte < 32 && !IsAllowedControl(byte)) continue;
    if (byte >= 128) {
      const uint32_t code = AnsiCharToUnicode(byte);
      // A byte whose code point XML cannot hold (below 0x20, a surrogate, FFFE or FFFF) is
      // dropped.
      if (code >= 0x20 && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF)
        result += CharacterReference(code);
      continue;
    }
    if (byte < 32 || byte == 127 || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>')
      result += CharacterReference(byte);
    else
      result += c;
  }
  return result;
}
