#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "HolidayWindows.h"
#include "RunningProgram.h"
#include "UserInput.h"
#include "platform/io/ProfileFunctionsOracle.h"

// The real program with its Config folder on a file system of 16 KB (small_disk.sh runs
// this program), filled so that no new holiday file fits: a save says why it failed, and
// the file, the list and the folder are as they were.
namespace {

constexpr DWORD kPage = 4096;

// The base folder whose Config folder is the small file system, as Windows names it.
std::string SmallDiskBase() {
  const char* base = std::getenv("QUILLORY_SMALL_DISK_BASE");
  std::string path = base ? std::string("Z:") + base : std::string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A [Notes] section with one long value, then four holidays: 4,089 bytes.
std::string HolidayFile() {
  std::string holidays;
  const char* names[] = {"Harbour Day", "Second", "Third", "Fourth"};
  for (int k = 1; k <= 4; ++k)
    holidays += "[Holiday " + std::to_string(k) + "]\r\nHolidayName=" + names[k - 1] +
                "\r\nHolidayEnabled=1\r\nHolidayType=2\r\nMonthOfYear=" + std::to_string(k) + "\r\nDayOfMonth=" +
                std::to_string(k) + "\r\nHolidayRPDesc=Every " + std::to_string(k) + "\r\n";
  const std::string notes = "[Notes]\r\nText=";
  return notes + std::string(4089 - notes.size() - 2 - holidays.size(), 'n') + "\r\n" + holidays;
}

// Takes every page the file system has left, then gives `spare` bytes back.
bool FillDisk(const std::string& path, DWORD spare) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string page(kPage, 'f');
  DWORD written = 0, total = 0;
  while (WriteFile(file, page.data(), kPage, &written, nullptr) && written == kPage) total += written;
  LARGE_INTEGER size;
  size.QuadPart = total - spare;
  // Under Wine, an end of file set where it stands on a full disk fails (ERROR_DISK_FULL).
  const bool done = spare == 0 || (total >= spare && SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
  CloseHandle(file);
  return done;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

void SetClipboardText(const std::string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

// Pastes the name over the selected one in the entry dialog in front, and presses Ok.
void PasteAndSave(const std::string& name) {
  SetClipboardText(name);
  Press({VK_CONTROL, 'V'});
  Press({VK_RETURN});
}

class HolidayFullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(base_.empty()) << "run through small_disk.sh, which makes the small file system";
    RemoveProgramKeys();
  }
  void TearDown() override {
    RemoveProgramKeys();
    DeleteFileA(filler_.c_str());
    DeleteFileA(file_.c_str());
  }

  const std::string base_ = SmallDiskBase(), config_ = base_ + "Config", file_ = config_ + "\\Holiday.INI",
                    filler_ = config_ + "\\Filler";
};

}  // namespace

// With no room at all, and with room for a part of the new file: an edit that makes the
// file longer and a new holiday are both refused with the system's reason.
TEST_F(HolidayFullDiskTest, ASaveThatDoesNotFitSaysWhyAndLeavesTheFileTheListAndTheFolderAsTheyWere) {
  RunningProgram program(false, QUILLORY_EXE, base_);
  ASSERT_TRUE(program.Window());
  const DWORD id = program.ProcessId();
  const std::vector<std::string> listed = {"Harbour Day", "Second", "Third", "Fourth"};
  std::string longName = "Harbour Day";
  while (longName.size() < 240) longName += " and night";
  longName.resize(240);
  const std::string failure =
      "Fail to save the holiday.\rUnable to write to \"" + file_ + "\". " + SystemReason(ERROR_DISK_FULL);

  for (const DWORD spare : {DWORD{0}, kPage}) {
    SCOPED_TRACE(spare);
    const std::string holidays = HolidayFile();
    ASSERT_EQ(holidays.size(), 4089u);
    WriteFileText(file_, holidays);
    ASSERT_TRUE(FillDisk(filler_, spare));
    HWND management = OpenManagement(program);
    ASSERT_TRUE(management);
    ASSERT_EQ(ListedNames(program.Process(), ListOf(management)), listed);

    HWND entry = OpenEntry(id, management, 'E');
    ASSERT_TRUE(entry);
    PasteAndSave(longName);
    EXPECT_EQ(AnswerBox(id, "Error"), failure);
    EXPECT_TRUE(IsWindowVisible(entry));
    ASSERT_TRUE(BringToFront(entry));
    Press({VK_ESCAPE});
    ASSERT_TRUE(WaitUntilGone(entry));

    entry = OpenEntry(id, management, 'A');
    ASSERT_TRUE(entry);
    Type("QUAY");
    Press({VK_RETURN});
    EXPECT_EQ(AnswerBox(id, "Error"), failure);
    ASSERT_TRUE(BringToFront(entry));
    Press({VK_ESCAPE});
    ASSERT_TRUE(WaitUntilGone(entry));

    Settle(management);
    EXPECT_EQ(FileText(file_), holidays);
    EXPECT_EQ(ListedNames(program.Process(), ListOf(management)), listed);
    EXPECT_EQ(Sorted(FilesIn(config_)), (std::vector<std::string>{"Filler", "Holiday.INI"}));
    PostMessageA(management, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntilGone(management));
    DeleteFileA(filler_.c_str());
  }

  // With room again, the same edit is saved and listed.
  HWND management = OpenManagement(program);
  ASSERT_TRUE(management);
  HWND entry = OpenEntry(id, management, 'E');
  ASSERT_TRUE(entry);
  PasteAndSave(longName);
  ASSERT_TRUE(WaitUntilGone(entry));
  Settle(management);
  EXPECT_EQ(ItemText(program.Process(), ListOf(management), 0, 1), longName);
  EXPECT_EQ(ProfileString(file_, "Holiday 4", "HolidayName"), "Fourth");
  EXPECT_EQ(FilesIn(config_), std::vector<std::string>{"Holiday.INI"});
  PostMessageA(management, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntilGone(management));
  EXPECT_TRUE(program.Close());
}
