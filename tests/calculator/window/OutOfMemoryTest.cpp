#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuilloryCommands.h"
#include "RunningProgram.h"

// The real program out of memory: the address space left to it is taken from outside, as
// a pane of a few hundred thousand lines once took it, and a long Ask listing then cannot
// be made. The failure is reported and logged and the program goes on while memory is
// still short.

namespace {

constexpr int kDontSend = 1001;

// Reserves every free range of at least 64 KB in the process; released when destroyed.
class TAddressSpaceTaken {
 public:
  explicit TAddressSpaceTaken(HANDLE process) : process_(process) {
    for (SIZE_T size = SIZE_T(1) << 30; size >= 0x10000; size /= 2)
      while (void* block = VirtualAllocEx(process_, nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
        blocks_.push_back(block);
  }
  ~TAddressSpaceTaken() { Release(); }
  void Release() {
    for (void* block : blocks_) VirtualFreeEx(process_, block, 0, MEM_RELEASE);
    blocks_.clear();
  }

 private:
  HANDLE process_;
  std::vector<void*> blocks_;
};

std::string ReadLog(const RunningProgram& program) { return FileText(program.Base() + "Bin\\Quillory.vxf"); }

}  // namespace

TEST(OutOfMemory, AFailedAllocationIsReportedAndLoggedAndTheWindowAnswersAfterwards) {
  RunningProgram program(false);
  ASSERT_TRUE(program.Window());
  ASSERT_TRUE(program.SetAskRange(MakeSystemTime(1753, 1, 1, 0, 0, 0), MakeSystemTime(9999, 12, 1, 0, 0, 0)));

  TAddressSpaceTaken taken(program.Process());
  PostMessageA(program.Window(), WM_COMMAND, cmAskCalculate, 0);
  HWND dialog = WaitForWindow(program.ProcessId(), "Error occurred");
  ASSERT_TRUE(dialog && WaitUntilPainted(dialog)) << "no error dialog";
  PostMessageA(dialog, WM_COMMAND, kDontSend, 0);
  ASSERT_TRUE(WaitUntilGone(dialog));
  // The handler thread's end once ended the program here.
  EXPECT_FALSE(program.WaitForExit(2000)) << "the program ended";
  DWORD_PTR result;
  EXPECT_TRUE(SendMessageTimeoutA(program.Window(), WM_NULL, 0, 0, SMTO_NORMAL, 10'000, &result));
  taken.Release();

  const std::string log = ReadLog(program);
  EXPECT_NE(log.find("bad_alloc"), std::string::npos) << log.substr(0, 2000);
  // The same listing goes through once memory is there again.
  EXPECT_TRUE(SendMessageTimeoutA(program.Window(), WM_COMMAND, cmAskCalculate, 0, SMTO_NORMAL, 60'000, &result));
  EXPECT_GT(SendMessageA(program.Find("RichEdit20A"), WM_GETTEXTLENGTH, 0, 0), 50'000);
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
}
