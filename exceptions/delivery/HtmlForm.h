#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the form elements of a web page the way the bug-tracker clients need them: input
// values, textarea texts and the options of select elements.
class THtmlForm {
 public:
  explicit THtmlForm(std::string_view html);

  // Each is empty (no value) when the page has no element of that name.
  std::optional<std::string> InputValue(std::string_view name) const;
  std::optional<std::string> TextareaText(std::string_view name) const;
  // The value of the selected option; "" when none is selected.
  std::optional<std::string> SelectedValue(std::string_view name) const;
  // The value of the option whose display text equals `text` (ignoring case); "" when none.
  std::optional<std::string> OptionValueByText(std::string_view name, std::string_view text) const;

 private:
  struct TElement {
    std::string Kind;  // "input", "textarea", "select"
    std::string Text;  // trimmed, blanks around "=" removed, references decoded
  };
  const TElement* Find(std::string_view kind, std::string_view name) const;

  std::vector<TElement> elements_;
};

// The 66 named references of Latin-1 letters and symbols, "&amp;", "&quot;", "&lt;", "&gt;",
// "&nbsp;" (a blank), then numeric references up to 255, replaced by their bytes.
std::string DecodeCharacterReferences(std::string_view text);

// The value of an attribute in an element's text ("" when it has none).
std::string AttributeValue(std::string_view element, std::string_view attribute);

// The text after the n-th occurrence of `marker` (both lower-cased), up to the first blank,
// double quote, "&", "'", "<", ">" or "\".
std::string ExtractAfter(std::string_view html, std::string_view marker, int occurrence);

// The occurrence counter of a title "[v1.0 - 41]: ..." raised by one; the title as it is
// when it holds no number after " - "; empty (no value) when the counter reached 9999.
std::optional<std::string> RaiseTitleCounter(const std::string& title);
