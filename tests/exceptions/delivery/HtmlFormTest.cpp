#include "delivery/HtmlForm.h"

#include <gtest/gtest.h>

namespace {

constexpr char Page[] = R"(<html><form action="bug_update.php">
<INPUT type="hidden" name = "bug_id" value="17" />
<input type=text name='summary' value='[v1.2 - 41]: EAccessViolation (4A1F) &amp; more'>
<input name="empty" value="">
<input name="quoted" value="a > b">
<textarea name="description" cols="80">Crash in &lt;Main&gt;&#33; &Uuml;ber</textarea>
<select name="status"><option value="10">new</option><option value="80" selected="selected">resolved</option></select>
<select name="handler_id"><option value="0"></option><option value="3">Ann &amp; Bob</option><option value="5">caf&eacute;</option></select>
<select name="none"><option value="1">one</option></select>
<a href="bug_update_page.php?bug_id=17&amp;x=1">edit</a> <a href="bug_update_page.php?bug_id=23">other</a>
</form></html>)";

TEST(HtmlForm, ReadsInputsTextareasAndSelects) {
  const THtmlForm form(Page);
  EXPECT_EQ(form.InputValue("bug_id"), "17");
  EXPECT_EQ(form.InputValue("summary"), "[v1.2 - 41]: EAccessViolation (4A1F) & more");
  EXPECT_EQ(form.InputValue("empty"), "");
  EXPECT_EQ(form.InputValue("quoted"), "a > b");
  EXPECT_EQ(form.InputValue("missing"), std::nullopt);
  EXPECT_EQ(form.TextareaText("description"), "Crash in <Main>! &Uuml;ber");
  EXPECT_EQ(form.SelectedValue("status"), "80");
  EXPECT_EQ(form.SelectedValue("none"), "");
  EXPECT_EQ(form.SelectedValue("missing"), std::nullopt);
  EXPECT_EQ(form.OptionValueByText("handler_id", "ann  bob"), "3");  // an "&" run up to a blank is left out
  EXPECT_EQ(form.OptionValueByText("handler_id", "CAF\xE9"), "5");
  EXPECT_EQ(form.OptionValueByText("handler_id", "nobody"), "");
}

TEST(HtmlForm, ExtractAfterStopsAtDelimiters) {
  EXPECT_EQ(ExtractAfter(Page, "BUG_UPDATE_PAGE.PHP?bug_id=", 1), "17");
  EXPECT_EQ(ExtractAfter(Page, "bug_update_page.php?bug_id=", 2), "23");
  EXPECT_EQ(ExtractAfter(Page, "bug_update_page.php?bug_id=", 3), "");
}

TEST(HtmlForm, TitleCounter) {
  EXPECT_EQ(RaiseTitleCounter("[v1.2 - 41]: E (1)"), "[v1.2 - 42]: E (1)");
  EXPECT_EQ(RaiseTitleCounter("[v1.2 - 9998]: E"), "[v1.2 - 9999]: E");
  EXPECT_EQ(RaiseTitleCounter("[v1.2 - 9999]: E"), std::nullopt);
  EXPECT_EQ(RaiseTitleCounter("plain title"), "plain title");
  EXPECT_EQ(RaiseTitleCounter("[v1 - x]: E"), "[v1 - x]: E");
  EXPECT_EQ(RaiseTitleCounter("a - 7"), "a - 8");
}

}  // namespace
