/*
 * Checks how the error page is built from a report and a layout template. Markup in the report and
 * in the customized title is escaped. The content replaces the first content tag, a title is added
 * when the layout has none, and a comment holding the page id ends the page. Each case makes new
 * options with its own layout set, because the layout is read from the options.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "options/VeltrixModuleOptions.h"
#include "webhost/HtmlErrorPage.h"

namespace {

// The report holds every character that must be escaped: double and single quotes, angle brackets,
// an ampersand, and a CR LF.
const std::string kHostileReport = "Access violation in \"Save\" <script>alert('x')</script> & more\r\nline 2";

std::unique_ptr<TVeltrixModuleOptions> OptionsWithLayout(const std::string& layout) {
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetHTMLLayout(layout);
  return options;
}

}  // namespace

TEST(HtmlErrorPage, EscapesTheReportAndTheTitleAndEndsWithItsId) {
  auto options = OptionsWithLayout(DefaultHTMLLayout);
  options->SetCustomizedText(3, "Failure <b>here</b>");
  const std::string page = BuildHtmlErrorPage(*options, kHostileReport, false);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // The single quote becomes &#039;, and the line break keeps its CR LF after an added <br>.
  EXPECT_NE(page.find("&lt;script&gt;alert(&#039;x&#039;)&lt;/script&gt; &amp; more<br>\r\nline 2"), std::string::npos);
  // Customized text 3 supplies the title; the default layout has none, so the title is put in
  // front of <html>.
  EXPECT_EQ(page.rfind("<title>Failure &lt;b&gt;here&lt;/b&gt;</title><html>", 0), 0u);
  EXPECT_TRUE(std::regex_search(page, std::regex("</html><!-- Veltrix ID: [0-9A-F]{8} -->$")));
  // HtmlPageId holds the closing id comment, so the page ends exactly with it.
  EXPECT_EQ(page.substr(page.size() - HtmlPageId.size()), HtmlPageId);
  EXPECT_EQ(page.find("<%HTML_TAG%>"), std::string::npos);
  // For the Python oracle: the page as a browser would parse it.
  std::ofstream(HTML_PAGE_OUTPUT, std::ios::binary) << BuildHtmlErrorPage(*options, kHostileReport, true);
}

TEST(HtmlErrorPage, TemplatesTagsAndTitles) {
  struct Case {
    const char* layout;
    const char* expectedStart;
  };
  const Case cases[] = {
      // the first tag in any letter case is the content's place; a later one stays text
      {"<title>T</title><p><%Html_Tag%></p><%html_tag%>", "<title>T</title><p>a&lt;b</p><%html_tag%><!--"},
      // a closing title before the opening one is no title
      {"</title><title><%HTML_TAG%>", "<title>Error occurred</title></title><title>a&lt;b<!--"},
      {"<TITLE>x</Title><%HTML_TAG%><%HTML_TAG%>", "<TITLE>x</Title>a&lt;ba&lt;b<!--"},
      // a template of blanks and control characters only is no template
      {" \r\n\t ", "<title>Error occurred</title><html>\r\n"},
  };
  for (const Case& c : cases) {
    const std::string page = BuildHtmlErrorPage(*OptionsWithLayout(c.layout), "a<b", false);
    // Only the start of each page is compared; every expected start runs up to the id comment that
    // follows the layout.
    EXPECT_EQ(page.substr(0, std::string(c.expectedStart).size()), c.expectedStart) << c.layout;
  }
}

TEST(HtmlErrorPage, OkButtonFollowsTheContent) {
  // Passing true adds an Ok button that goes back one page, placed straight after the content and
  // so inside the layout's brackets.
  const std::string page = BuildHtmlErrorPage(*OptionsWithLayout("<title></title>[<%HTML_TAG%>]"), "r", true);
  EXPECT_EQ(page.rfind("<title></title>[r<br><input type=button value=\"Ok\" OnClick=\"history.go(-1)\" "
                       "style=\"width:75;height:25;z-index:100;font-style:normal;font-size:10pt;"
                       "text-decoration:none;\">]<!-- Veltrix ID: ",
                       0),
            0u);
}
