/*
 * Pulls the input, textarea and select elements out of a page's HTML by plain text search, then
 * answers questions about their names, values and options. Searches run over an ASCII lower-cased
 * copy of the page whose positions match the original, so each match is cut from the original
 * text. The constructor stores every element found, trimmed, with blanks around "=" removed and
 * character references decoded. Find then picks a stored element by kind and "name" attribute, and
 * the other methods read its value, content or options. Free helpers decode references, read
 * attribute values, extract the text after a marker and raise a title counter.
 */
#include "delivery/HtmlForm.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The highest counter RaiseTitleCounter still raises; a title already at or above it yields no
// value.
constexpr int CounterLimit = 9999;

// Only A to Z are changed, byte for byte, so the copy has the input's length and a position found
// in it points at the same character in the original; bytes above 127 stay as they are.
std::string Lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return result;
}

// Drops every byte up to and including the blank from both ends, so tabs, line ends and other
// control bytes go too.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// DecodeCharacterReferences searches these in this order and case-sensitively, replacing each name
// with its single byte.
const std::array<std::pair<std::string_view, char>, 66> NamedReferences = {{
    {"&Aacute;", '\xC1'}, {"&aacute;", '\xE1'}, {"&Eacute;", '\xC9'}, {"&eacute;", '\xE9'}, {"&Iacute;", '\xCD'},
    {"&iacute;", '\xED'}, {"&Oacute;", '\xD3'}, {"&oacute;", '\xF3'}, {"&Uacute;", '\xDA'}, {"&uacute;", '\xFA'},
    {"&Yacute;", '\xDD'}, {"&yacute;", '\xFD'}, {"&Acirc;", '\xC2'},  {"&acirc;", '\xE2'},  {"&Ecirc;", '\xCA'},
    {"&ecirc;", '\xEA'},  {"&Icirc;", '\xCE'},  {"&icirc;", '\xEE'},  {"&Ocirc;", '\xD4'},  {"&ocirc;", '\xF4'},
    {"&Ucirc;", '\xDB'},  {"&ucirc;", '\xFB'},  {"&Agrave;", '\xC0'}, {"&agrave;", '\xE0'}, {"&Egrave;", '\xC8'},
    {"&egrave;", '\xE8'}, {"&Igrave;", '\xCC'}, {"&igrave;", '\xEC'}, {"&Ograve;", '\xD2'}, {"&ograve;", '\xF2'},
    {"&Ugrave;", '\xD9'}, {"&ugrave;", '\xF9'}, {"&Auml;", '\xC4'},   {"&auml;", '\xE4'},   {"&Euml;", '\xCB'},
    {"&euml;", '\xEB'},   {"&Iuml;", '\xCF'},   {"&iuml;", '\xEF'},   {"&Ouml;", '\xD6'},   {"&ouml;", '\xF6'},
    {"&uuml;", '\xFC'},   {"&Yuml;", '\x9F'},   {"&yuml;", '\xFF'},   {"&Atilde;", '\xC3'}, {"&atilde;", '\xE3'},
    {"&Otilde;", '\xD5'}, {"&otilde;", '\xF5'}, {"&Aring;", '\xC5'},  {"&aring;", '\xE5'},  {"&Oslash;", '\xD8'},
    {"&oslash;", '\xF8'}, {"&AElig;", '\xC6'},  {"&aelig;", '\xE6'},  {"&Ntilde;", '\xD1'}, {"&ntilde;", '\xF1'},
    {"&Ccedil;", '\xC7'}, {"&ccedil;", '\xE7'}, {"&szlig;", '\xDF'},  {"&THORN;", '\xDE'},  {"&thorn;", '\xFE'},
    {"&ETH;", '\xD0'},    {"&eth;", '\xF0'},    {"&amp;", '&'},       {"&quot;", '"'},      {"&lt;", '<'},
    {"&gt;", '>'},
}};

// The next search starts after the inserted text, so a replacement is never searched again:
// "&amp;amp;" with pattern "&amp;" and replacement "&" gives "&amp;", not "&".
std::string ReplaceAllOf(std::string text, std::string_view pattern, std::string_view replacement) {
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + replacement.size()))
    text.replace(at, pattern.size(), replacement);
  return text;
}

// Decodes "&#" followed by one to four digits and ";" when the value is at most 255: "&#65;"
// becomes "A". Anything else, such as "&#x41;", "&#;", "&#12345;" or "&#300;", is copied unchanged
// byte by byte.
std::string DecodeNumericReferences(const std::string& text) {
  std::string result;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '&' && at + 2 < text.size() && text[at + 1] == '#') {
      size_t end = at + 2;
      int value = 0;
      while (end < text.size() && end - at < 6 && text[end] >= '0' && text[end] <= '9') value = value * 10 + (text[end++] - '0');
      if (end > at + 2 && end < text.size() && text[end] == ';' && value <= 255) {
        result += static_cast<char>(value);
        // at is moved onto the ";" so that the loop's increment continues after the reference.
        at = end;
        continue;
      }
    }
    result += text[at];
  }
  return result;
}

// Blanks next to "=" go; what remains is read attribute by attribute.
std::string Normalised(std::string_view element) {
  std::string text(Trimmed(element));
  std::string result;
  for (size_t at = 0; at < text.size(); ++at) {
    // Each whitespace byte is tested on its own: it is dropped when the next non-blank byte is "="
    // or the text kept so far ends with "=". So `name = "q"` becomes `name="q"`, the form
    // AttributeValue reads. Other blanks stay, runs included.
    if (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n') {
      size_t next = at;
      while (next < text.size() && static_cast<unsigned char>(text[next]) <= ' ') ++next;
      if (next < text.size() && text[next] == '=') continue;
      if (!result.empty() && result.back() == '=') continue;
    }
    result += text[at];
  }
  // Decoding comes after the blanks are handled, so an encoded blank such as "&nbsp;" next to "="
  // survives as a blank.
  return DecodeCharacterReferences(result);
}

// The end of an element begun at `start`: the first end text outside quotes inside tags.
size_t ElementEnd(std::string_view html, std::string_view lower, size_t start,
                  std::initializer_list<std::string_view> ends) {
  // inTag starts true because the scan begins inside the opening tag; a ">" leaves a tag and a "<"
  // enters one. Quotes are tracked only inside tags, and no end text is matched within them, so
  // `<input value="a>b">` ends after its last ">". Quotes in a textarea's content are ignored.
  bool inTag = true;
  char quote = 0;
  for (size_t at = start; at < html.size(); ++at) {
    const char c = html[at];
    if (inTag) {
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
    }
    for (std::string_view end : ends)
      if (lower.compare(at, end.size(), end) == 0) return at + end.size();
    if (c == '>') inTag = false;
    else if (c == '<') inTag = true;
  }
  // When no end text is found, the element runs to the end of the page.
  return html.size();
}

// The text after the opening tag of an element, up to its closing text.
std::string ContentOf(std::string_view element, std::string_view closing) {
  // Without a ">" there is no content and the result is empty.
  const size_t open = element.find('>');
  if (open == std::string_view::npos) return {};
  std::string_view content = element.substr(open + 1);
  const std::string lower = Lower(content);
  // The last closing text, found in the lower-cased copy, ends the content; without one the
  // content runs to the end. For example "<textarea name=a>Hi</TEXTAREA>" gives "Hi".
  if (const size_t close = lower.rfind(closing); close != std::string::npos) content = content.substr(0, close);
  return std::string(content);
}

std::string OptionDisplayText(std::string_view option) {
  std::string text = ContentOf(option, "</option>");
  // Each "&" is erased together with everything after it up to the next blank, or to the end when
  // no blank follows. "Bug &x; fix" becomes "Bug  fix", and only the ends are trimmed afterwards.
  for (size_t at; (at = text.find('&')) != std::string::npos;) {
    const size_t blank = text.find(' ', at);
    text.erase(at, blank == std::string::npos ? std::string::npos : blank - at);
  }
  return std::string(Trimmed(text));
}

std::vector<std::string> Options(std::string_view select) {
  std::vector<std::string> options;
  const std::string lower = Lower(select);
  // Only "<option " with a blank after it is found, so a bare "<option>" is not listed. Each
  // option runs from its "<" to just after "</option>", or to the end of the select's text when it
  // has none.
  for (size_t at = lower.find("<option "); at != std::string::npos; at = lower.find("<option ", at + 1))
    options.emplace_back(select.substr(at, ElementEnd(select, lower, at + 1, {"</option>"}) - at));
  return options;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
  std::string result(text);
  // A text without "&" is returned as it is.
  if (result.find('&') == std::string::npos) return result;
  // Named references go first, then "&nbsp;", then numeric ones; each named pattern is a full pass
  // over the text.
  for (const auto& [reference, byte] : NamedReferences) result = ReplaceAllOf(result, reference, std::string(1, byte));
  result = ReplaceAllOf(result, "&nbsp;", " ");
  return DecodeNumericReferences(result);
}

std::string AttributeValue(std::string_view element, std::string_view attribute) {
  // Both the element and the attribute name are lower-cased. The key "name=" relies on Normalised
  // having removed the blanks around "=".
  const std::string lower = Lower(element), key = Lower(attribute) + "=";
  size_t at = 0;
  // A match counts only when the byte before it is whitespace or a quote, so "name=" does not
  // match inside "username="; a match at position 0 is never taken.
  for (at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1))
    if (at > 0 && (static_cast<unsigned char>(lower[at - 1]) <= ' ' || lower[at - 1] == '"' || lower[at - 1] == '\'')) break;
  if (at == std::string::npos) return {};
  size_t start = at + key.size(), end = start;
  char quote = 0;
  // A quote opens only as the value's first byte. An unquoted value, or whatever follows a closing
  // quote, ends at whitespace, ">" or "/>".
  for (; end < element.size(); ++end) {
    const char c = element[end];
    if (quote == 0 && (c == '"' || c == '\'') && end == start) quote = c;
    else if (quote != 0 && c == quote) quote = 0;
    else if (quote == 0 && (static_cast<unsigned char>(c) <= ' ' || c == '>' || element.compare(end, 2, "/>") == 0)) break;
  }
  std::string_view value = element.substr(start, end - start);
  // One quote is removed from each end: `value='a b'` gives "a b" and `value=x>` gives "x". A
  // missing attribute gives "".
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
  if (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
  return std::string(value);
}

THtmlForm::THtmlForm(std::string_view html) {
  const std::string lower = Lower(html);
  struct TKind {
    std::string_view Start, Kind;
    std::initializer_list<std::string_view> Ends;
  };
  // The kinds are searched one after another, so elements_ holds all inputs, then all textareas,
  // then all selects, each group in page order. Each start text ends with a blank, so "<input>"
  // with no attributes is not taken.
  static const TKind kinds[] = {{"<input ", "input", {"/>", ">"}},
                                {"<textarea ", "textarea", {"</textarea>", "/>"}},
                                {"<select ", "select", {"</select>"}}};
  for (const TKind& kind : kinds) {
    for (size_t at = lower.find(kind.Start); at != std::string::npos; at = lower.find(kind.Start, at + 1)) {
      // The scan starts after the element's own "<", and the stored text runs from that "<" to
      // just past the matched end text.
      const size_t end = ElementEnd(html, lower, at + 1, kind.Ends);
      elements_.push_back({std::string(kind.Kind), Normalised(html.substr(at, end - at))});
    }
  }
}

const THtmlForm::TElement* THtmlForm::Find(std::string_view kind, std::string_view name) const {
  for (const TElement& element : elements_) {
    if (element.Kind != kind) continue;
    // Only the opening tag, up to its first ">", is searched for "name", so a "name=" inside
    // textarea content or an option is not matched. When names repeat, the first element of the
    // kind in page order wins, and the name is compared exactly.
    const size_t open = element.Text.find('>');
    if (AttributeValue(std::string_view(element.Text).substr(0, open), "name") == name) return &element;
  }
  return nullptr;
}

std::optional<std::string> THtmlForm::InputValue(std::string_view name) const {
  const TElement* element = Find("input", name);
  if (!element) return std::nullopt;
  // An input without a "value" attribute gives "", not no value.
  return AttributeValue(element->Text, "value");
}

std::optional<std::string> THtmlForm::TextareaText(std::string_view name) const {
  const TElement* element = Find("textarea", name);
  if (!element) return std::nullopt;
  return ContentOf(element->Text, "</textarea>");
}

std::optional<std::string> THtmlForm::SelectedValue(std::string_view name) const {
  const TElement* element = Find("select", name);
  if (!element) return std::nullopt;
  for (const std::string& option : Options(element->Text)) {
    const std::string_view tag = std::string_view(option).substr(0, option.find('>'));
    // The first option whose lower-cased opening tag contains "selected" anywhere is taken, and
    // its "value" attribute is read from that tag alone.
    if (Lower(tag).find("selected") != std::string::npos) return AttributeValue(tag, "value");
  }
  // The select exists but no option is selected, so the result is "" rather than no value.
  return std::string();
}

std::optional<std::string> THtmlForm::OptionValueByText(std::string_view name, std::string_view text) const {
  const TElement* element = Find("select", name);
  if (!element) return std::nullopt;
  // Display texts are compared ignoring the case of A to Z only, and the first matching option
  // wins.
  for (const std::string& option : Options(element->Text))
    if (Lower(OptionDisplayText(option)) == Lower(text))
      return AttributeValue(std::string_view(option).substr(0, option.find('>')), "value");
  return std::string();
}

std::string ExtractAfter(std::string_view html, std::string_view marker, int occurrence) {
  const std::string lower = Lower(html), key = Lower(marker);
  // An empty marker gives "".
  if (key.empty()) return {};
  size_t at = std::string::npos;
  // occurrence counts from 1, and each search starts one byte past the previous match, so
  // overlapping markers count too. For "id=12&id=34" with marker "ID=", occurrence 1 gives "12"
  // and occurrence 2 gives "34".
  for (int count = 0; count < occurrence; ++count) {
    at = lower.find(key, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  const size_t start = at + key.size();
  // The result is cut from the original page, so it keeps its case.
  const size_t end = html.find_first_of(" \"&'<>\\", start);
  return std::string(html.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::optional<std::string> RaiseTitleCounter(const std::string& title) {
  const size_t dash = title.find(" - ");
  // A title without " - " comes back unchanged.
  if (dash == std::string::npos) return title;
  const size_t start = dash + 3;
  // The digits run from after " - " to the first "]" or to the end of the title.
  const size_t end = std::min(title.find(']', start), title.size());
  const std::string digits = title.substr(start, end - start);
  // At most nine digits are accepted, which keeps std::stoi within int.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return title;
  const int counter = std::stoi(digits);
  if (counter >= CounterLimit) return std::nullopt;
  // For "[v1.0 - 41]: crash", the dash is at 5 and the digits "41" sit at 8 and 9, so the result
  // is "[v1.0 - 42]: crash". Leading zeros are lost: "007" becomes "8".
  return title.substr(0, start) + std::to_string(counter + 1) + title.substr(end);
}
