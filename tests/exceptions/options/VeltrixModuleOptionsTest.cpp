/*
 * Tests a module's options object: its defaults, the numbered text table, log file naming, Assign
 * and the change notifications. TCountingOptions overrides the Changed hook to count
 * notifications, which lets each test see how many arrive from setters, from bulk operations and
 * from the exception filter list. BeginUpdate/EndUpdate brackets keep notifications from reaching
 * the hook.
 */
#include <gtest/gtest.h>

#include <functional>

#include "options/HostServices.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/StandardErrors.h"

namespace {

// Counts the change notifications that reach the overridden hook.
class TCountingOptions : public TVeltrixModuleOptions {
 public:
  using TVeltrixModuleOptions::TVeltrixModuleOptions;
  void Changed() override { ++Changes; }
  int Changes = 0;
};

// An empty module name with true is the combination tested here whose construction itself
// notifies, so tests reset Changes before counting.
std::unique_ptr<TCountingOptions> CountingOptions() { return TVeltrixModuleOptions::Create<TCountingOptions>("", true); }

// Builds a filter that varies only in class name and handler, with a message derived from the
// class name; the other numbers are fixed.
TVeltrixExceptionFilter Filter(const std::string& className, uint8_t handler) {
  return {true, className, "message of " + className, 1, 3, handler, 2};
}

// Pins every default field. The strings checked in the loop at the end all start empty.
TEST(VeltrixModuleOptions, StartsWithTheDefaults) {
  auto o = TVeltrixModuleOptions::Create("C:\\Prog\\calc.exe", false);
  EXPECT_EQ(o->ModuleName(), "C:\\Prog\\calc.exe");
  EXPECT_FALSE(o->NotifyChanges());
  EXPECT_EQ(o->UpdateCount(), 0);
  EXPECT_FALSE(o->SMTPFrom().empty());
  EXPECT_EQ(o->SMTPHost(), "");
  EXPECT_EQ(o->SMTPPort(), 25);
  EXPECT_EQ(o->ProxyPort(), 8080);
  EXPECT_EQ(o->SpareOptions(), 1);
  EXPECT_EQ(o->TerminateBtnOperation(), 2);
  EXPECT_FALSE(o->FreezeActivate());
  EXPECT_EQ(o->FreezeTimeout(), 60);
  EXPECT_TRUE(o->ReportFields().all());
  EXPECT_EQ(o->ExceptionDialogType(), 2);
  EXPECT_EQ(o->ExceptionsFilters().Count(), 0);
  EXPECT_EQ(o->LanguageName(), "English");
  EXPECT_EQ(o->SpareFlag(), 0);
  EXPECT_TRUE(o->UseFilters());
  EXPECT_FALSE(o->ReportInBody());
  EXPECT_TRUE(o->SaveLogFile());
  EXPECT_EQ(o->LogOptions(), 0x30);
  EXPECT_EQ(o->SendOptions(), 0x51);
  EXPECT_EQ(o->ActivePage(), 0);
  EXPECT_EQ(o->LogMaxReports(), 32);
  EXPECT_EQ(o->TerminateBtnAfter(), 3);
  EXPECT_EQ(o->EmailSendMode(), 0);
  EXPECT_EQ(o->WebSendMode(), 0);
  EXPECT_EQ(o->DialogOptions(), 0x18F);
  EXPECT_EQ(o->AutoCloseTime(), 0);
  EXPECT_EQ(o->ErrorsLimitAction(), 2);
  EXPECT_EQ(o->ErrorsLimitCount(), 10);
  EXPECT_EQ(o->ErrorsLimitMinutes(), 1);
  EXPECT_EQ(o->CallStackOptions(), 0x0F);
  EXPECT_EQ(o->BehaviourOptions(), 0x18);
  EXPECT_EQ(o->SpareValue(), 30);
  EXPECT_EQ(o->WebPort(), 0);
  EXPECT_TRUE(o->Active());
  for (const std::string* text : {&o->LogFolder(), &o->EmailAddresses(), &o->EmailSubject(), &o->EmailMessage(),
                                  &o->AttachedFiles(), &o->SupportURL(), &o->WebURL(), &o->WebUserID(),
                                  &o->WebPassword(), &o->TrackerExtraField(), &o->ZipPassword(), &o->SpareText1()})
    EXPECT_EQ(*text, "");
}

TEST(VeltrixModuleOptions, DefaultPageTemplateHasFifteenLinesAndNoFinalBreak) {
  auto o = TVeltrixModuleOptions::Create("", false);
  const std::string& html = o->HTMLLayout();
  // rfind with position 0 only tests whether the text begins with this head.
  EXPECT_EQ(html.rfind("<html>\r\n  <head>\r\n  </head>\r\n  <body TopMargin=10 LeftMargin=10>\r\n", 0), 0u);
  EXPECT_NE(html.find("\r\n          <font face=\"Lucida Console, Courier\" size=\"2\">\r\n"
                      "            <%HTML_TAG%>\r\n"),
            std::string::npos);
  // The last 18 characters are "  </body>" (9), CRLF (2) and "</html>" (7), so no line break
  // follows the end.
  EXPECT_EQ(html.substr(html.size() - 18), "  </body>\r\n</html>");
  size_t lines = 1;
  // Counts CRLFs and adds one, so 15 lines means 14 breaks.
  for (size_t at = html.find("\r\n"); at != std::string::npos; at = html.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 15u);
}

TEST(VeltrixModuleOptions, TextsAreTheDefaultTableAddressedByNumber) {
  auto o = TVeltrixModuleOptions::Create("", false);
  const struct {
    int index;
    const char* text;
  } cases[] = {
      {0, "Information."},
      {3, "Error occurred"},
      {4, "An error has occurred during program execution.\r\nPlease read the following information for further details."},
      {33, "What were you doing when the problem happended (optional)?"},
      {80, "Build #"},
      {146, "These BUG is just closed.\r\nContact the program support to obtain an update."},
      {153, ""},
      {157, "Invalid email."},
  };
  // Valid indices run from 0 to 157, and 153 is an empty slot.
  for (const auto& c : cases) EXPECT_EQ(o->CustomizedText(c.index), c.text) << c.index;
  EXPECT_EQ(o->CustomizedTexts(), DefaultCustomizedTexts());
}

TEST(VeltrixModuleOptions, TextIndexBeyondTheTableIsIgnored) {
  auto o = CountingOptions();
  o->Changes = 0;
  // Indices 158 and 255 lie past the table. They are dropped without storing or notifying, and
  // reading them gives an empty string.
  o->SetCustomizedText(158, "lost");
  o->SetCustomizedText(255, "lost");
  EXPECT_EQ(o->CustomizedText(158), "");
  EXPECT_EQ(o->CustomizedText(255), "");
  EXPECT_EQ(o->CustomizedTexts(), DefaultCustomizedTexts());
  EXPECT_EQ(o->Changes, 0);
  o->SetCustomizedText(157, "Bad address.");
  EXPECT_EQ(o->CustomizedText(157), "Bad address.");
  EXPECT_EQ(o->Changes, 1);
}

TEST(VeltrixModuleOptions, SubclassSeesTheNotificationOfItsOwnConstruction) {
  // Of the three constructions shown, only an empty module name with true notifies the subclass's
  // hook; false, or a module name with true, gives none.
  EXPECT_EQ(CountingOptions()->Changes, 1);
  EXPECT_EQ((TVeltrixModuleOptions::Create<TCountingOptions>("", false)->Changes), 0);
  EXPECT_EQ((TVeltrixModuleOptions::Create<TCountingOptions>("C:\\elsewhere\\other.dll", true)->Changes), 0);
}

TEST(VeltrixModuleOptions, SettersNotifyOnlyOutsideAnUpdateBracket) {
  // Each setter notifies once outside a bracket, including those that set an empty or zero value.
  const std::vector<std::function<void(TVeltrixModuleOptions&)>> setters = {
      [](auto& o) { o.SetSMTPHost("mail"); },       [](auto& o) { o.SetActive(false); },
      [](auto& o) { o.SetFreezeActivate(true); },   [](auto& o) { o.SetLogMaxReports(5); },
      [](auto& o) { o.SetReportFields({}); },       [](auto& o) { o.SetCustomizedText(3, "x"); },
      [](auto& o) { o.SetSendOptions(0); },         [](auto& o) { o.SetModuleName(""); },
  };
  auto o = CountingOptions();
  o->Changes = 0;
  for (const auto& set : setters) set(*o);
  EXPECT_EQ(o->Changes, static_cast<int>(setters.size()));

  o->Changes = 0;
  o->BeginUpdate();
  for (const auto& set : setters) set(*o);
  // Changes made inside the bracket are not reported afterwards either, and the count is back at 0
  // after the matching EndUpdate.
  o->EndUpdate();
  EXPECT_EQ(o->Changes, 0) << "EndUpdate does not notify by itself";
  EXPECT_EQ(o->UpdateCount(), 0);
}

TEST(VeltrixModuleOptions, BulkOperationsNotifyOnce) {
  auto source = TVeltrixModuleOptions::Create("", false);
  source->SetSMTPHost("mail.example");
  // A changed host and three filters give Assign several parts to copy, yet it notifies only once.
  for (const char* name : {"EAbort", "EConvertError", "EAccessViolation"}) source->ExceptionsFilters().Add(Filter(name, 2));

  auto o = CountingOptions();
  o->Changes = 0;
  o->Assign(source.get());
  EXPECT_EQ(o->Changes, 1);
  o->Changes = 0;
  // SetDefaults resets many fields with a single notification.
  o->SetDefaults();
  EXPECT_EQ(o->Changes, 1);
  o->Changes = 0;
  o->Assign(o.get());
  EXPECT_EQ(o->Changes, 0) << "assigning an object to itself does nothing";
}

TEST(VeltrixModuleOptions, FiltersNotifyTheirOwnerPerChange) {
  auto o = CountingOptions();
  TVeltrixExceptionsFilters& filters = o->ExceptionsFilters();
  o->Changes = 0;
  filters.Clear();
  EXPECT_EQ(o->Changes, 1) << "clearing an empty list still notifies";

  o->Changes = 0;
  // Add returns the new item's index and accepts duplicates, so EAbort is listed twice.
  EXPECT_EQ(filters.Add(Filter("EAbort", 0)), 0);
  EXPECT_EQ(filters.Add(Filter("EAbort", 1)), 1);
  EXPECT_EQ(filters.Add(Filter("EConvertError", 2)), 2);
  EXPECT_EQ(o->Changes, 3);

  o->Changes = 0;
  // Deleting index 1 moves EConvertError down from 2 to 1, which leaves index 2 out of range.
  filters.Delete(1);
  EXPECT_EQ(o->Changes, 1);
  EXPECT_EQ(filters.Items(1).ExceptionClassName, "EConvertError");
  EXPECT_THROW(filters.Delete(2), std::out_of_range);

  auto other = TVeltrixModuleOptions::Create<TCountingOptions>("", true);
  other->Changes = 0;
  // Assigning a filter list clears it and then adds each filter with its own notification, so two
  // filters give 3.
  other->ExceptionsFilters().Assign(filters);
  EXPECT_EQ(other->Changes, 2 + 1) << "one per added filter plus the clear";
  ASSERT_EQ(other->ExceptionsFilters().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(other->ExceptionsFilters().Items(i), filters.Items(i));
    // The copies equal the source items but are separate objects.
    EXPECT_NE(&other->ExceptionsFilters().Items(i), &filters.Items(i));
  }

  other->Changes = 0;
  other->BeginUpdate();
  // Inside a bracket, neither the filter Assign nor Clear reaches the hook.
  other->ExceptionsFilters().Assign(filters);
  other->ExceptionsFilters().Clear();
  other->EndUpdate();
  EXPECT_EQ(other->Changes, 0);
}

TEST(VeltrixModuleOptions, AssignCopiesEverythingButActiveAndModuleName) {
  auto source = TVeltrixModuleOptions::Create("C:\\a\\source.exe", false);
  source->SetActive(false);
  source->SetSMTPHost("mail.example");
  source->SetSpareText2("spare");
  source->SetLogMaxReports(-1);
  source->SetReportFields(TReportFields(0x0000F0F0F0F0ull));
  source->SetCustomizedText(44, "Ausnahme");
  source->ExceptionsFilters().Add(Filter("EAbort", 1));

  auto target = TVeltrixModuleOptions::Create("C:\\b\\target.exe", false);
  // Assign leaves the target's Active and ModuleName as they were and copies everything else,
  // texts and filters included.
  target->Assign(source.get());
  EXPECT_TRUE(target->Active());
  EXPECT_EQ(target->ModuleName(), "C:\\b\\target.exe");
  EXPECT_EQ(target->SMTPHost(), "mail.example");
  EXPECT_EQ(target->SpareText2(), "spare");
  EXPECT_EQ(target->LogMaxReports(), -1);
  EXPECT_EQ(target->ReportFields(), source->ReportFields());
  EXPECT_EQ(target->CustomizedText(44), "Ausnahme");
  ASSERT_EQ(target->ExceptionsFilters().Count(), 1);
  EXPECT_EQ(target->ExceptionsFilters().Items(0), source->ExceptionsFilters().Items(0));

  EXPECT_THROW(
      {
        try {
          // The catch checks the message and rethrows, so EXPECT_THROW still sees the exception.
          target->Assign(nullptr);
        } catch (const EConvertError& e) {
          EXPECT_STREQ(e.what(), "Impossible to assign nil as TVeltrixModuleOptions.");
          throw;
        }
      },
      EConvertError);
}

TEST(VeltrixModuleOptions, LogMaxReportsOfZeroMeansOne) {
  auto o = TVeltrixModuleOptions::Create("", false);
  // Zero is stored as 1, while -1 is kept unchanged.
  o->SetLogMaxReports(0);
  EXPECT_EQ(o->LogMaxReports(), 1);
  o->SetLogMaxReports(-1);
  EXPECT_EQ(o->LogMaxReports(), -1);
}

TEST(VeltrixModuleOptions, LogFileNames) {
  // The cases trace these rules. A LogFolder such as C:\Logs\app.VXF is used as is and the given
  // name is ignored. Otherwise the folder, with a single backslash, gets the base name plus .vxf.
  // With no folder, the folder of the given name is used, or else that of the module name, and a
  // name without a folder yields a leading backslash. Dots in folder names are not taken as
  // extensions.
  const struct {
    const char* logFolder;
    const char* moduleName;
    const char* given;
    const char* expected;
  } cases[] = {
      {"C:\\Logs\\app.VXF", "C:\\Prog\\calc.exe", "D:\\x\\other.exe", "C:\\Logs\\app.VXF"},
      {"C:\\Logs", "C:\\Prog\\calc.exe", "", "C:\\Logs\\calc.vxf"},
      {"C:\\Logs\\", "C:\\Prog\\calc.exe", "", "C:\\Logs\\calc.vxf"},
      {"", "C:\\Prog\\calc.exe", "", "C:\\Prog\\calc.vxf"},
      {"", "C:\\Prog\\calc.exe", "D:\\Data\\report.txt", "D:\\Data\\report.vxf"},
      {"", "", "calc.exe", "\\calc.vxf"},
      {"C:\\Logs.d", "C:\\Prog.v2\\calc", "", "C:\\Logs.d\\calc.vxf"},
  };
  for (const auto& c : cases) {
    auto o = TVeltrixModuleOptions::Create(c.moduleName, false);
    o->SetLogFolder(c.logFolder);
    EXPECT_EQ(o->GetLogFileName(c.given), c.expected) << c.logFolder << " / " << c.moduleName << " / " << c.given;
  }
}

TEST(VeltrixModuleOptions, LogFileNameWithComputerName) {
  auto o = TVeltrixModuleOptions::Create("C:\\Prog\\calc.exe", false);
  o->SetLogFolder("C:\\Logs");
  // With this log option, the file-safe computer name is joined with an underscore before .vxf,
  // also when LogFolder names the file.
  o->SetLogOptions(o->LogOptions() | loComputerNameInLogName);
  const std::string computer = LocalComputerName();
  ASSERT_FALSE(computer.empty());
  EXPECT_EQ(o->GetLogFileName(""), "C:\\Logs\\calc_" + FileSafeComputerName(computer) + ".vxf");

  o->SetLogFolder("C:\\Logs\\all.vxf");
  EXPECT_EQ(o->GetLogFileName(""), "C:\\Logs\\all_" + FileSafeComputerName(computer) + ".vxf");

  EXPECT_EQ(FileSafeComputerName("A:B*C\"D/E<F>G?H\\I|J-K.L"), "A_B_C_D_E_F_G_H_I_J-K.L");
}

TEST(VeltrixModuleOptions, ExpandedTextOfDefaultOptions) {
  auto o = TVeltrixModuleOptions::Create("", false);
  // These default texts hold no placeholders, so expansion returns them unchanged and the empty
  // slot 153 stays empty.
  EXPECT_EQ(o->GetExpandedText(3), "Error occurred");
  EXPECT_EQ(o->GetExpandedText(153), "");
}

}  // namespace
