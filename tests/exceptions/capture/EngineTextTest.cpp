/*
 * Checks the engine's text helpers: elapsed-time wording, collapsing control characters, right
 * padding, plural and conditional words, and HTML encoding.
 */
#include <gtest/gtest.h>

#include "capture/EngineText.h"

namespace {

TEST(EngineText, ElapsedTime) {
  struct Case {
    double Days;
    const char* Text;
  };
  const Case cases[] = {
      {1.5, "1 day, 12 hours, 0 second"},
      {0, "0 second"},
      {2.0625, "2 days, 1 hour, 30 minutes, 0 second"},
      {1.0 / 1440, "1 minute, 0 second"},
  };
  for (const Case& c : cases) EXPECT_EQ(ElapsedTimeText(c.Days), c.Text) << c.Days;
}

TEST(EngineText, ControlCharactersPaddingPlurals) {
  EXPECT_EQ(CollapseControlChars("a\r\n\tb\x01 c"), "a b  c");
  EXPECT_EQ(CollapseControlChars("\n"), " ");
  EXPECT_EQ(PadRight("abc", 5), "abc  ");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  // 1.9 stays singular; the plural starts at 2.
  EXPECT_EQ(PluralText("day", 1.9), "day");
  EXPECT_EQ(PluralText("day", 2), "days");
  EXPECT_EQ(IfThenText(true, "yes", "no"), "yes");
  EXPECT_EQ(IfThenText(false, "yes"), "");
}

TEST(EngineText, HtmlEncodingInOrder) {
  EXPECT_EQ(HtmlEncode("a<b> & \"c\" 'd'"), "a&lt;b&gt; &amp; &quot;c&quot; &#039;d&#039;");
  // In a run of three spaces the first two become &nbsp; and the last stays a space. CRLF gains a
  // <br> before it.
  EXPECT_EQ(HtmlEncode("x   y\r\nz"), "x&nbsp;&nbsp; y<br>\r\nz");
  // The ampersand is encoded before anything else, so an existing entity is escaped again rather
  // than kept.
  EXPECT_EQ(HtmlEncode("&lt;"), "&amp;lt;");
}

}  // namespace
