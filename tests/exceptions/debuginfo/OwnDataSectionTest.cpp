/*
 * Tests finding routines recorded by kind in the program's option block and hooking them or named
 * exports through trampolines that reach the original code, then the frame-prologue checks, the
 * option flag set and the process snapshot. The hook tests run between HookInit in SetUp and
 * HookDone in TearDown.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "capture/CodeHooking.h"
#include "capture/EngineSystem.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/OwnDataSection.h"
#include "debuginfo/ProcessesList.h"

// This program carries an option block whose directory records RecordedRoutine under
// kind 1 (see CMakeLists.txt).

extern "C" [[gnu::noinline]] int RecordedRoutine(int value) {
  asm volatile("");
  return value + 1;
}

namespace {

// Set to the trampoline the hook returns; the replacement calls the original through it and
// multiplies by 10, so call(4) gives (4 + 1) * 10 = 50.
int (*recordedTrampoline)(int) = nullptr;
int ReplacedRoutine(int value) { return recordedTrampoline(value) * 10; }

using TExport = int (*)(int);
// Trampoline to the original Mid; ReplacedExport adds 1000 to what the original returns.
TExport exportTrampoline = nullptr;
int ReplacedExport(int value) { return exportTrampoline(value) + 1000; }

class OwnDataSection : public testing::Test {
 protected:
  void SetUp() override { HookInit(); }
  void TearDown() override { HookDone(); }
};

TEST_F(OwnDataSection, RecordedRoutinesAreFoundAndHooked) {
  // Kind 1 gives RecordedRoutine's own address; an absent kind gives null, and hooking it returns
  // null.
  EXPECT_EQ(FindDataSection(1), reinterpret_cast<void*>(&RecordedRoutine));
  EXPECT_EQ(FindDataSection(2), nullptr) << "a kind the directory does not hold";
  EXPECT_EQ(HookRecordedProcedure(2, reinterpret_cast<void*>(&ReplacedRoutine)), nullptr);
  recordedTrampoline =
      reinterpret_cast<int (*)(int)>(HookRecordedProcedure(1, reinterpret_cast<void*>(&ReplacedRoutine)));
  ASSERT_NE(recordedTrampoline, nullptr);
  // The volatile pointer forces a real call through the patched routine instead of a folded or
  // inlined one.
  volatile auto call = &RecordedRoutine;
  EXPECT_EQ(call(4), 50) << "the routine runs through its replacement";
}

TEST_F(OwnDataSection, NamedProceduresByModuleAndExport) {
  HMODULE library = LoadLibraryA("ExportsLibrary.dll");
  ASSERT_NE(library, nullptr);
  void* mid = reinterpret_cast<void*>(GetProcAddress(library, "Mid"));
  // With a null replacement the export's address comes back and nothing is hooked; a missing
  // export gives null.
  EXPECT_EQ(HookNamedProcedure(nullptr, "ExportsLibrary.dll", "Mid", nullptr), mid) << "without a replacement";
  EXPECT_EQ(HookNamedProcedure(nullptr, "ExportsLibrary.dll", "Missing", reinterpret_cast<void*>(&ReplacedExport)),
            nullptr);
  exportTrampoline = reinterpret_cast<TExport>(
      HookNamedProcedure(nullptr, "ExportsLibrary.dll", "Mid", reinterpret_cast<void*>(&ReplacedExport)));
  ASSERT_NE(exportTrampoline, nullptr);
  // Calling Mid's original address now runs ReplacedExport.
  EXPECT_EQ(reinterpret_cast<TExport>(mid)(0), 0x55 + 1000);
  // Hooks are removed before the library unloads, and HookInit restores the state TearDown
  // expects.
  HookDone();
  HookInit();
  FreeLibrary(library);
}

// The first two byte rows are accepted as a frame set-up and the third is not; StartsWithPushBx
// accepts the fourth but not the first; a null pointer gives false.
TEST(FramePrologue, BothEncodingsOfTheFrameSetUp) {
  static uint8_t code[][4] = {{0x55, 0x8B, 0xEC, 0x90}, {0x55, 0x89, 0xE5, 0x90}, {0x55, 0x8B, 0xE5, 0x90},
                              {0x53, 0x56, 0x57, 0x90}};
  EXPECT_TRUE(HasFramePrologue(code[0]));
  EXPECT_TRUE(HasFramePrologue(code[1]));
  EXPECT_FALSE(HasFramePrologue(code[2]));
  EXPECT_TRUE(StartsWithPushBx(code[3]));
  EXPECT_FALSE(StartsWithPushBx(code[0]));
  EXPECT_FALSE(HasFramePrologue(nullptr));
  // The test program is built with frame pointers, so its own routine must pass.
  EXPECT_TRUE(HasFramePrologue(reinterpret_cast<void*>(&RecordedRoutine))) << "built with frame pointers";
}

TEST(ModuleOptionFlagSet, KindsByCallStackOptions) {
  auto options = TVeltrixModuleOptions::Create("", false);
  // 0x10 alone for no option bits, 4 and 8 added for the two low bits, and high bits ignored.
  for (auto [bits, kinds] : {std::pair{0, 0x10}, {1, 0x14}, {2, 0x18}, {3, 0x1C}, {0xFC, 0x10}}) {
    options->SetCallStackOptions(static_cast<uint8_t>(bits));
    EXPECT_EQ(ModuleOptionFlagSet(*options), kinds) << bits;
  }
}

// Keeps a second thread waiting on the event until the test releases it.
DWORD WINAPI WaitForRelease(void* release) {
  WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
  return 0;
}

// The snapshot must be sorted by process id and hold this process with its file name, both
// threads, a working set and the normal priority class.
TEST(ProcessesList, TheSystemsProcessesSortedWithTheirThreads) {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, release, 0, nullptr);
  TVeltrixProcessesList processes;
  BuildProcessesList(processes);
  const TVeltrixProcessInfo* own = nullptr;
  for (int i = 0; i < processes.Count(); ++i) {
    if (processes.Items(i)->ProcessID == GetCurrentProcessId()) own = processes.Items(i);
    if (i > 0) {
      EXPECT_LT(processes.Items(i - 1)->ProcessID, processes.Items(i)->ProcessID);
    }
  }
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->FileName, ModuleFileName(nullptr));
  EXPECT_GE(own->ThreadCount, 2u) << "this thread and the waiting one";
  EXPECT_GT(own->WorkingSetSize, 0u);
  EXPECT_EQ(own->PriorityClass, static_cast<uint32_t>(NORMAL_PRIORITY_CLASS));
  // Release and join the waiting thread before its handle and the event are closed.
  SetEvent(release);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(release);
}

}  // namespace
