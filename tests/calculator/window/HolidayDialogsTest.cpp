/*
 * Tests the holiday management and holiday entry dialogs and the main form inside the test
 * process, against a copy of the fixture holiday file that SetUp puts in the base folder's Config
 * folder. Forms are made with TForm::Create and never run modally: the tests call their handlers
 * directly (FormShow, SaveHoliday, FormCloseQuery, the action handlers) and then read controls,
 * the clipboard or the file. Each message box a call is expected to raise is met by a TBoxAnswer
 * made before the call, whose Text and Answered the test checks afterwards. The last test moves
 * the real cursor and reads the visible tooltip of this thread's windows.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BoxAnswer.h"
#include "Calendar.h"
#include "HolidayEntryForm.h"
#include "HolidayFile.h"
#include "HolidayManagementForm.h"
#include "ProgramKeys.h"
#include "ProgramPaths.h"
#include "io/SystemErrorText.h"
#include "support/FileText.h"
#include "QuilloryForm.h"
#include "ui/Application.h"
#include "ui/Clipboard.h"

// The dialogs and the main window are built inside the test program, whose base folder's
// Config folder holds the holiday file for the time of a test.
namespace {

class HolidayDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys are cleared before and after each test, so settings saved by one test cannot reach the
    // next.
    RemoveProgramKeys();
    CreateDirectoryA((BaseFolderPath() + "Config").c_str(), nullptr);
    WriteFileText(HolidayIniPath(), ReadFileText(QUILLORY_FIXTURES "/Holiday.INI"));
  }
  void TearDown() override {
    // The file goes first because RemoveDirectoryA only removes an empty folder.
    DeleteFileA(HolidayIniPath().c_str());
    RemoveDirectoryA((BaseFolderPath() + "Config").c_str());
    RemoveProgramKeys();
  }
  // A new or edited entry as the dialog shows it, without its modal loop.
  TForm::Ptr<TFrmHolidayEntry> Entry(int tag, const std::string& section) {
    auto entry = TForm::Create<TFrmHolidayEntry>(nullptr);
    entry->Tag = tag;
    entry->SectionName = section;
    // FormShow is called by hand: it loads the section into the controls as showing the dialog
    // would, and Tag picks the new or edit form of it.
    entry->FormShow(entry.get());
    return entry;
  }
};

}  // namespace

TEST_F(HolidayDialogsTest, GridListsTheHolidaysAndCopiesThemAsTabSeparatedLines) {
  auto dialog = TForm::Create<TFrmHolidayManagement>(nullptr);
  // The fixture holds Holiday 1 and Holiday 3, so the next free section is Holiday 2, and the
  // copied text starts with a line break before the header row.
  const std::string expected =
      "\r\nNo.\tName\tRecurrence Pattern\tEnabled"
      "\r\nHoliday 1\tNew Year\tEvery January 1\tTrue"
      "\r\nHoliday 3\tLabour Day\tThe First Monday of September\tTrue";
  dialog->ActionCopyHolidays->Execute();
  EXPECT_EQ(ClipboardText(), expected);
  EXPECT_EQ(dialog->GridText(), expected);
  EXPECT_EQ(dialog->NextSectionName(), "Holiday 2");
  dialog->ActionList1Update(dialog.get());
  EXPECT_TRUE(dialog->ActionEditHoliday->Enabled());

  // A file with no holiday sections leaves only the header row, disables Edit and Delete, and
  // makes Holiday 1 the next free section.
  WriteFileText(HolidayIniPath(), "[Options]\r\nKeep=1\r\n");
  dialog->RefreshGrid();
  dialog->ActionList1Update(dialog.get());
  EXPECT_EQ(dialog->GridText(), "\r\nNo.\tName\tRecurrence Pattern\tEnabled");
  EXPECT_FALSE(dialog->ActionEditHoliday->Enabled());
  EXPECT_FALSE(dialog->ActionDelHoliday->Enabled());
  EXPECT_EQ(dialog->NextSectionName(), "Holiday 1");
}

TEST_F(HolidayDialogsTest, EnterInTheGridAddsToAnEmptyListAndEditsOtherwise) {
  auto dialog = TForm::Create<TFrmHolidayManagement>(nullptr);
  const struct {
    const char* file;
    const char* opened;
  } cases[] = {
      {"[Holiday 1]\r\nHolidayName=New Year\r\n", "Edit Holiday Entry"},
      {"", "New Holiday Entry"},
  };
  // One row opens the edit dialog; an empty file opens the new one, as the expected captions show.
  for (const auto& c : cases) {
    WriteFileText(HolidayIniPath(), c.file);
    dialog->RefreshGrid();
    TBoxAnswer entry(c.opened, WM_CLOSE);
    // A new entry asks before closing unsaved, so a Confirm box may follow the WM_CLOSE and is
    // answered No.
    TBoxAnswer unsaved("Confirm", IDNO, 1500);
    // SendMessageA returns only after the grid's handler, and the dialog it opens, have finished,
    // so Answered can be checked at once.
    SendMessageA(dialog->StringGridMain->Handle(), WM_CHAR, VK_RETURN, 0);
    EXPECT_TRUE(entry.Answered()) << c.opened;
  }
}

TEST_F(HolidayDialogsTest, NewEntryNeedsANameAndAsksBeforeClosingUnsaved) {
  const std::string before = ReadFileText(HolidayIniPath());
  auto entry = Entry(TFrmHolidayEntry::NewEntryTag, "Holiday 2");
  EXPECT_EQ(entry->Caption(), "New Holiday Entry");
  EXPECT_TRUE(entry->RadioButtonMonthEvery1->Checked());
  // Month list indexes start at 0 for January, hence the minus one.
  EXPECT_EQ(entry->ComboBoxMonthOfYear1->ItemIndex(), MonthPart(CurrentDate()) - 1);
  EXPECT_EQ(entry->EditDayOfMonth1->Value(), DayPart(CurrentDate()));

  // A name of spaces alone is refused like an empty one, and the file is left untouched.
  entry->EditName->SetText("   ");
  {
    TBoxAnswer warning("Warning", IDOK);
    EXPECT_FALSE(entry->SaveHoliday());
    EXPECT_EQ(warning.Text(), "Please input a name in Name box.");
  }
  EXPECT_EQ(ReadFileText(HolidayIniPath()), before);

  // Closing unsaved asks; "No" lets it close without saving.
  bool canClose = false;
  {
    TBoxAnswer confirm("Confirm", IDNO);
    entry->FormCloseQuery(entry.get(), canClose);
    EXPECT_EQ(confirm.Text(), "Do you want to save?");
  }
  EXPECT_TRUE(canClose);
  EXPECT_EQ(ReadFileText(HolidayIniPath()), before);

  // A pick in a list of another pattern selects that pattern; the entry saves it.
  entry->EditName->SetText("Harvest");
  // SetItemIndex alone does not run the change handler, so it is called as a user's pick would; it
  // checks the Nth pattern.
  entry->ComboBoxWeekMask2->SetItemIndex(2);
  entry->PatternComboChange(entry->ComboBoxWeekMask2);
  entry->ComboInstance2->SetItemIndex(1);
  entry->ComboBoxMonthOfYear2->SetItemIndex(9);
  EXPECT_TRUE(entry->RadioButtonMonthNth2->Checked());
  ASSERT_TRUE(entry->SaveHoliday());
  const THolidayRule saved = ReadHolidayRule(TIniFileSnapshot::Read(HolidayIniPath()), "Holiday 2");
  // Week mask index 2, instance index 1 and month index 9 give "The Second Weekend day of
  // October".
  EXPECT_EQ(saved.description, "The Second Weekend day of October");
  EXPECT_EQ(saved.kind, 3);
}

TEST_F(HolidayDialogsTest, EditedEntryShowsItsSectionAndNeverAsks) {
  // In the fixture Holiday 3 is Labour Day, the first Monday of September: week mask index 4 and
  // month index 8.
  auto entry = Entry(TFrmHolidayEntry::EditEntryTag, "Holiday 3");
  EXPECT_EQ(entry->Caption(), "Edit Holiday Entry");
  EXPECT_EQ(entry->EditName->Text(), "Labour Day");
  EXPECT_TRUE(entry->RadioButtonMonthNth2->Checked());
  EXPECT_EQ(entry->ComboBoxWeekMask2->ItemIndex(), 4);
  EXPECT_EQ(entry->ComboBoxMonthOfYear2->ItemIndex(), 8);
  bool canClose = false;
  // No box is expected; Answered staying false shows that an edited entry closes without asking.
  TBoxAnswer none("Confirm", IDNO, 300);
  entry->FormCloseQuery(entry.get(), canClose);
  EXPECT_TRUE(canClose);
  EXPECT_FALSE(none.Answered());
}

TEST_F(HolidayDialogsTest, MissingConfigFolderIsMadeOnSaveAndAFailedSaveIsReported) {
  DeleteFileA(HolidayIniPath().c_str());
  RemoveDirectoryA((BaseFolderPath() + "Config").c_str());
  {
    auto entry = Entry(TFrmHolidayEntry::NewEntryTag, "Holiday 1");
    // With no name typed, the saved name is the section name, and the save has made the Config
    // folder again.
    EXPECT_TRUE(entry->SaveHoliday());
    EXPECT_EQ(ReadHolidayRule(TIniFileSnapshot::Read(HolidayIniPath()), "Holiday 1").name, "Holiday 1");
  }
  // A file where the folder belongs cannot be replaced.
  DeleteFileA(HolidayIniPath().c_str());
  RemoveDirectoryA((BaseFolderPath() + "Config").c_str());
  // An empty file named Config stands where the folder belongs, so the holiday file's path cannot
  // be found and the save reports ERROR_PATH_NOT_FOUND.
  WriteFileText(BaseFolderPath() + "Config", "");
  auto entry = Entry(TFrmHolidayEntry::NewEntryTag, "Holiday 1");
  TBoxAnswer error("Error", IDOK);
  EXPECT_FALSE(entry->SaveHoliday());
  EXPECT_EQ(error.Text(), "Fail to create file " + HolidayIniPath() + ".\r" + SystemErrorText(ERROR_PATH_NOT_FOUND) +
                             "\rPlease make sure the disk is not full or corrupted.");
  // DeleteFileA, not RemoveDirectoryA, since Config is now a file.
  DeleteFileA((BaseFolderPath() + "Config").c_str());
}

TEST_F(HolidayDialogsTest, AYearlyDateThatNoYearHasOrAnUnreadableDayIsRefused) {
  const std::string before = ReadFileText(HolidayIniPath());
  auto entry = Entry(TFrmHolidayEntry::NewEntryTag, "Holiday 2");
  const struct {
    int month;
    const char* day;
    const char* warning;
  } cases[] = {
      {1, "30", "February 30 is in no year.\rPlease choose a day from 1 to 29."},
      {3, "31", "April 31 is in no year.\rPlease choose a day from 1 to 30."},
      {0, "x", "\"x\" in the day of the month is not a number that can be used.\rPlease enter a whole number from 1 "
               "to 31, without separators."},
  };
  for (const auto& c : cases) {
    entry->ComboBoxMonthOfYear1->SetItemIndex(c.month);
    entry->EditDayOfMonth1->SetText(c.day);
    // Checked on each pass so that every case is saved as a yearly date.
    entry->RadioButtonMonthEvery1->SetChecked(true);
    TBoxAnswer warning("Warning", IDOK);
    EXPECT_FALSE(entry->SaveHoliday()) << c.day;
    EXPECT_EQ(warning.Text(), c.warning);
  }
  EXPECT_EQ(ReadFileText(HolidayIniPath()), before);
  entry->EditDayOfMonth1->SetText("29");
  entry->ComboBoxMonthOfYear1->SetItemIndex(1);
  // February 29 passes because the check allows any day that some year has.
  EXPECT_TRUE(entry->SaveHoliday()) << "29 February exists in leap years";
}

TEST_F(HolidayDialogsTest, UnreadableEntryIsNamedAndNeitherEditedNorCounted) {
  // DayOfMonth 45 is outside 1..31, so the whole file is unreadable.
  WriteFileText(HolidayIniPath(), "[Holiday 1]\r\nHolidayName=Moon\r\nHolidayType=2\r\nDayOfMonth=45\r\n");
  const std::string reason = "The holiday file " + HolidayIniPath() +
                             " cannot be read: in section [Holiday 1], the value \"45\" of DayOfMonth is outside 1..31.";
  {
    auto dialog = TForm::Create<TFrmHolidayManagement>(nullptr);
    TBoxAnswer error("Error", IDOK);
    // The edit dialog must not open for an unreadable file; Answered stays false.
    TBoxAnswer entry("Edit Holiday Entry", WM_CLOSE, 1500);
    dialog->ActionEditHolidayExecute(dialog.get());
    EXPECT_EQ(error.Text(), reason);
    EXPECT_FALSE(entry.Answered());
  }
  auto form = TForm::Create<TFrmQuillory>(nullptr);
  form->CheckBoxHolidays->SetChecked(true);
  TBoxAnswer warning("Warning", IDOK);
  // With holidays on, the count gives 0 and warns with the same reason as the management dialog.
  EXPECT_EQ(form->CountDays(true, MakeDate(2024, 1, 1), MakeDate(2024, 12, 31)), 0);
  EXPECT_NE(warning.Text().find("Fail to calculate!\r\nReason: " + reason), std::string::npos) << warning.Text();
  form.reset();
}

namespace {
// Carries the found tip's text out of the enumeration callback.
struct TipSearch {
  std::string text;
};

BOOL CALLBACK ReadVisibleTip(HWND window, LPARAM data) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  // Skips any window that is not a tooltip or is hidden; returning TRUE goes on to the next
  // window.
  if (std::string(name) != TOOLTIPS_CLASSA || !IsWindowVisible(window)) return TRUE;
  char text[256] = {};
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  // The tool is looked up under the tooltip's owner window.
  tool.hwnd = GetWindow(window, GW_OWNER);
  tool.lpszText = text;
  SendMessageA(window, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  reinterpret_cast<TipSearch*>(data)->text = text;
  // Returning FALSE stops at the first visible tip with text; an empty one lets the search go on.
  return text[0] == '\0';
}

std::string VisibleTip() {
  TipSearch search;
  // The dialogs belong to the test's own thread, so only its windows are searched.
  EnumThreadWindows(GetCurrentThreadId(), ReadVisibleTip, reinterpret_cast<LPARAM>(&search));
  return search.text;
}
}  // namespace

// The dialogs have no status bar: the hint of the control under the mouse shows beside it.
TEST_F(HolidayDialogsTest, HintsShowAsTooltipsInTheDialogs) {
  auto entry = Entry(TFrmHolidayEntry::NewEntryTag, "Holiday 2");
  // Shown, so that mouse messages and tips reach it.
  entry->Show();
  // The mouse itself moves: the system's own mouse messages follow it. A new tip is waited
  // for up to ten seconds (a loaded machine may take long to show one); where none is
  // expected, a moment.
  std::string shown;
  // Places the cursor 4 pixels inside the window's top-left corner and pumps messages in steps of
  // 20 ms: 500 steps (10 s) when a tip is expected, 5 otherwise. A tip equal to the last one shown
  // is not taken as new, so a tip still up from the previous control does not end the wait.
  auto tipOver = [&shown](HWND window, bool tipExpected) {
    RECT area;
    GetWindowRect(window, &area);
    SetCursorPos(area.left + 4, area.top + 4);
    for (int i = 0; i < (tipExpected ? 500 : 5); ++i) {
      Sleep(20);
      Application->ProcessMessages();
      if (tipExpected && !VisibleTip().empty() && VisibleTip() != shown) break;
    }
    return shown = VisibleTip();
  };
  EXPECT_EQ(tipOver(entry->EditName->Handle(), true), "Enter the name of the holiday");
  EXPECT_EQ(tipOver(entry->CheckBoxEnabled->Handle(), true), "Only enabled holiday will be calculated");
  EXPECT_EQ(tipOver(GetParent(entry->RadioButtonMonthEvery1->Handle()), false), "") << "no hint, no tip";
  entry->Hide();
  // The cursor is left in the screen's far corner, off the dialog.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}
