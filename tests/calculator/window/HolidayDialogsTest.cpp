#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Calendar.h"
#include "HolidayEntryForm.h"
#include "HolidayFile.h"
#include "HolidayManagementForm.h"
#include "ProgramKeys.h"
#include "ProgramPaths.h"
#include "support/FileText.h"
#include "QuilloryForm.h"
#include "ui/Clipboard.h"

// The dialogs and the main window are built inside the test program, whose base folder's
// Config folder holds the holiday file for the time of a test.
namespace {

// Answers the next message box with the caption by a button (or closes a window with
// that caption, for WM_CLOSE), from another thread as a user would, and keeps its text; a
// window that does not come within the wait gets no answer.
class TBoxAnswer {
 public:
  TBoxAnswer(const std::string& caption, WPARAM command, int waitMs = 5000)
      : thread_([this, caption, command, waitMs] {
          for (int waited = 0; waited < waitMs; waited += 20) {
            HWND box = FindWindowA(nullptr, caption.c_str());
            if (box && IsWindowVisible(box)) {
              EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text_));
              answered_ = true;
              if (command == WM_CLOSE)
                PostMessageA(box, WM_CLOSE, 0, 0);
              else
                PostMessageA(box, WM_COMMAND, command, 0);
              return;
            }
            Sleep(20);
          }
        }) {}
  ~TBoxAnswer() { Wait(); }
  // The box's text; empty when none came.
  std::string Text() {
    Wait();
    return text_;
  }
  bool Answered() {
    Wait();
    return answered_;
  }

 private:
  static BOOL CALLBACK CollectText(HWND child, LPARAM data) {
    char name[32] = {}, text[512] = {};
    GetClassNameA(child, name, sizeof name);
    GetWindowTextA(child, text, sizeof text);
    if (std::string(name) == "Static" && text[0]) *reinterpret_cast<std::string*>(data) = text;
    return TRUE;
  }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  std::string text_;
  bool answered_ = false;
  std::thread thread_;
};

class HolidayDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveProgramKeys();
    CreateDirectoryA((BaseFolderPath() + "Config").c_str(), nullptr);
    WriteFileText(HolidayIniPath(), ReadFileText(QUILLORY_FIXTURES "/Holiday.INI"));
  }
  void TearDown() override {
    DeleteFileA(HolidayIniPath().c_str());
    RemoveDirectoryA((BaseFolderPath() + "Config").c_str());
    RemoveProgramKeys();
  }
  // A new or edited entry as the dialog shows it, without its modal loop.
  TForm::Ptr<TFrmHolidayEntry> Entry(int tag, const std::string& section) {
    auto entry = TForm::Create<TFrmHolidayEntry>(nullptr);
    entry->Tag = tag;
    entry->SectionName = section;
    entry->FormShow(entry.get());
    return entry;
  }
};

}  // namespace

TEST_F(HolidayDialogsTest, GridListsTheHolidaysAndCopiesThemAsTabSeparatedLines) {
  auto dialog = TForm::Create<TFrmHolidayManagement>(nullptr);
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
  for (const auto& c : cases) {
    WriteFileText(HolidayIniPath(), c.file);
    dialog->RefreshGrid();
    TBoxAnswer entry(c.opened, WM_CLOSE);
    TBoxAnswer unsaved("Confirm", IDNO, 1500);
    SendMessageA(dialog->StringGridMain->Handle(), WM_CHAR, VK_RETURN, 0);
    EXPECT_TRUE(entry.Answered()) << c.opened;
  }
}

TEST_F(HolidayDialogsTest, NewEntryNeedsANameAndAsksBeforeClosingUnsaved) {
  const std::string before = ReadFileText(HolidayIniPath());
  auto entry = Entry(TFrmHolidayEntry::NewEntryTag, "Holiday 2");
  EXPECT_EQ(entry->Caption(), "New Holiday Entry");
  EXPECT_TRUE(entry->RadioButtonMonthEvery1->Checked());
  EXPECT_EQ(entry->ComboBoxMonthOfYear1->ItemIndex(), MonthPart(CurrentDate()) - 1);
  EXPECT_EQ(entry->EditDayOfMonth1->Value(), DayPart(CurrentDate()));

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
  entry->ComboBoxWeekMask2->SetItemIndex(2);
  entry->PatternComboChange(entry->ComboBoxWeekMask2);
  entry->ComboInstance2->SetItemIndex(1);
  entry->ComboBoxMonthOfYear2->SetItemIndex(9);
  EXPECT_TRUE(entry->RadioButtonMonthNth2->Checked());
  ASSERT_TRUE(entry->SaveHoliday());
  const THolidayRule saved = ReadHolidayRule(TIniFile(HolidayIniPath()), "Holiday 2");
  EXPECT_EQ(saved.description, "The Second Weekend day of October");
  EXPECT_EQ(saved.kind, 3);
}

TEST_F(HolidayDialogsTest, EditedEntryShowsItsSectionAndNeverAsks) {
  auto entry = Entry(TFrmHolidayEntry::EditEntryTag, "Holiday 3");
  EXPECT_EQ(entry->Caption(), "Edit Holiday Entry");
  EXPECT_EQ(entry->EditName->Text(), "Labour Day");
  EXPECT_TRUE(entry->RadioButtonMonthNth2->Checked());
  EXPECT_EQ(entry->ComboBoxWeekMask2->ItemIndex(), 4);
  EXPECT_EQ(entry->ComboBoxMonthOfYear2->ItemIndex(), 8);
  bool canClose = false;
  TBoxAnswer none("Confirm", IDNO, 300);
  entry->FormCloseQuery(entry.get(), canClose);
  EXPECT_TRUE(canClose);
  EXPECT_FALSE(none.Answered());
}

TEST_F(HolidayDialogsTest, MissingConfigFolderIsReportedOnSave) {
  DeleteFileA(HolidayIniPath().c_str());
  RemoveDirectoryA((BaseFolderPath() + "Config").c_str());
  auto entry = Entry(TFrmHolidayEntry::NewEntryTag, "Holiday 1");
  TBoxAnswer error("Error", IDOK);
  EXPECT_FALSE(entry->SaveHoliday());
  EXPECT_EQ(error.Text(), "Fail to create file " + HolidayIniPath() + ".\rPlease make sure the disk is not full or corrupted.");
}

TEST_F(HolidayDialogsTest, UnreadableEntryIsNamedAndNeitherEditedNorCounted) {
  WriteFileText(HolidayIniPath(), "[Holiday 1]\r\nHolidayName=Moon\r\nHolidayType=4\r\nHolidayDate=13/45/2024\r\n");
  const std::string reason = "The holiday file " + HolidayIniPath() +
                             " cannot be read: in section [Holiday 1], the value \"13/45/2024\" of HolidayDate is not "
                             "a valid date.";
  {
    auto dialog = TForm::Create<TFrmHolidayManagement>(nullptr);
    TBoxAnswer error("Error", IDOK);
    TBoxAnswer entry("Edit Holiday Entry", WM_CLOSE, 1500);
    dialog->ActionEditHolidayExecute(dialog.get());
    EXPECT_EQ(error.Text(), reason);
    EXPECT_FALSE(entry.Answered());
  }
  auto form = TForm::Create<TFrmQuillory>(nullptr);
  form->CheckBoxHolidays->SetChecked(true);
  TBoxAnswer warning("Warning", IDOK);
  EXPECT_EQ(form->CountDays(true, MakeDate(2024, 1, 1), MakeDate(2024, 12, 31)), 0);
  EXPECT_NE(warning.Text().find("Fail to calculate!\r\nReason: " + reason), std::string::npos) << warning.Text();
  form.reset();
}
