/*
 * Builds an HTML error page by putting the encoded report text into a layout template at its
 * content tag. A random ID comment is appended to the page and kept in HtmlPageId.
 */
#include "webhost/HtmlErrorPage.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "capture/EngineText.h"
#include "options/TextHelpers.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/NumberText.h"
#include "rt/RemadeAfterExit.h"

std::string HtmlPageId;
const TRemadeAfterExit htmlPageIdRemade(HtmlPageId);

namespace {

constexpr char kContentTag[] = "<%HTML_TAG%>";
constexpr int kTitleText = 3;

const char* const kOkButton =
    "<br><input type=button value=\"Ok\" OnClick=\"history.go(-1)\" "
    "style=\"width:75;height:25;z-index:100;font-style:normal;font-size:10pt;text-decoration:none;\">";

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string PageTemplate(const std::string& layout) {
  // A layout that is blank once controls are collapsed and trimmed falls back to
  // DefaultHTMLLayout.
  std::string result = Trim(CollapseControlChars(layout)).empty() ? std::string(DefaultHTMLLayout) : layout;
  const size_t tag = LowerCase(result).find(LowerCase(kContentTag));
  // The first tag found case-insensitively is rewritten in kContentTag's exact spelling, so the
  // later ReplaceAll with kContentTag finds it.
  if (tag != std::string::npos) result.replace(tag, sizeof kContentTag - 1, kContentTag);
  return result;
}

bool HasTitle(const std::string& page) {
  const std::string lower = LowerCase(page);
  const size_t open = lower.find("<title>");
  // The match is case-insensitive, and a closing tag must follow the opening one.
  return open != std::string::npos && lower.find("</title>", open) != std::string::npos;
}

std::string RandomPageId() {
  // Seeded once per process from random_device.
  static std::mt19937 generator{std::random_device{}()};
  return "<!-- Veltrix ID: " + IntToHex(static_cast<uint32_t>(generator()), 8) + " -->";
}

}  // namespace

std::string BuildHtmlErrorPage(const TVeltrixModuleOptions& options, const std::string& reportText, bool withOkButton) {
  std::string content = HtmlEncode(reportText);
  if (withOkButton) content += kOkButton;
  std::string page = PageTemplate(options.HTMLLayout());
  // Without a title, the localised text 3 becomes one and is placed before the whole page.
  if (!HasTitle(page)) page = "<title>" + HtmlEncode(options.GetExpandedText(kTitleText)) + "</title>" + page;
  HtmlPageId = RandomPageId();
  return ReplaceAll(page, kContentTag, content) + HtmlPageId;
}
