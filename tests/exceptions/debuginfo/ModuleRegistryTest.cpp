/*
 * Exercises the module registry with ExportsLibrary.dll and PackageLibrary.dll loaded from this
 * program's folder: records found by handle and by address, export ranges naming addresses, and a
 * refresh after one library is unloaded, plus the snapshot of the system's processes. The fixture
 * creates the registry before loading the libraries and frees it after unloading them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "capture/EngineSystem.h"
#include "debuginfo/AddressLocation.h"
#include "debuginfo/ModuleRegistry.h"
#include "debuginfo/ModuleImage.h"
#include "debuginfo/ProcessesList.h"

// The module registry with the test libraries built beside this program, and the list
// of the system's processes.

namespace {

// Keeps the executable's folder with its trailing backslash; a path without a backslash gives npos
// + 1, which is 0, so the bare name comes back.
std::string Beside(const char* name) {
  std::string path = ModuleFileName(GetModuleHandleA(nullptr));
  return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// Only the low 32 bits of the size; 0 when the attributes cannot be read.
uint32_t SizeOnDisk(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

class ModuleRegistry : public testing::Test {
 protected:
  void SetUp() override {
    CreateModulesRegistry();
    exports_ = LoadLibraryA(Beside("ExportsLibrary.dll").c_str());
    package_ = LoadLibraryA(Beside("PackageLibrary.dll").c_str());
    ASSERT_TRUE(exports_ && package_);
  }
  void TearDown() override {
    FreeLibrary(exports_);
    FreeLibrary(package_);
    FreeModulesRegistry();
  }
  HMODULE exports_ = nullptr;
  HMODULE package_ = nullptr;
};

TEST_F(ModuleRegistry, RecordsOfTheProgramAndOfLibraries) {
  TVeltrixModuleInfo* program = ModuleRecordByHandle(GetModuleHandleA(nullptr));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->Kind, TModuleKind::Executable);
  // Exports are read for libraries only, so the executable's list is empty while its file size
  // matches the disk.
  EXPECT_EQ(program->Functions.Count(), 0) << "the main executable's exports are not read";
  EXPECT_EQ(program->FileSize, SizeOnDisk(program->FileName));

  TVeltrixModuleInfo* library = ModuleRecordByHandle(exports_);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->Kind, TModuleKind::OtherLibrary);
  EXPECT_EQ(library->Version, "") << "0.0.0.0 is no version";
  EXPECT_EQ(library->Description, "") << "a one-character description is dropped";
  ASSERT_EQ(library->Functions.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TVeltrixFunctionInfo& function = *library->Functions.Items(i);
    // Each recorded address must equal the one Windows gives for that export name, and each size
    // must reach past the first byte.
    EXPECT_EQ(function.Address, reinterpret_cast<uint32_t>(GetProcAddress(exports_, function.Name.c_str())));
    EXPECT_GT(function.Size, 1u) << function.Name << " runs up to its return";
    if (i > 0) {
      EXPECT_LT(library->Functions.Items(i - 1)->Address, function.Address) << "sorted by address";
    }
  }

  TVeltrixModuleInfo* package = ModuleRecordByHandle(package_);
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->Kind, TModuleKind::PackageLibrary);
  EXPECT_EQ(package->Version, "2.5.0.17");
  EXPECT_EQ(package->Description, "Package fixture");

  // A second lookup returns the same record pointer instead of adding a new one.
  EXPECT_EQ(ModuleRecordByHandle(exports_), library) << "registered once";
  // Two bytes into Mid still maps to the library; an address in no module and a null handle give
  // null.
  EXPECT_EQ(ModuleRecordByAddress(reinterpret_cast<uint32_t>(GetProcAddress(exports_, "Mid")) + 2), library);
  EXPECT_EQ(ModuleRecordByAddress(0x10), nullptr);
  EXPECT_EQ(ModuleRecordByHandle(nullptr), nullptr);
}

TEST_F(ModuleRegistry, AnExportNamesTheAddressesItCovers) {
  const auto mid = reinterpret_cast<uint32_t>(GetProcAddress(exports_, "Mid"));
  TVeltrixStackEntry entry;
  // mid + 1 falls inside Mid's range; the thread id and the error-line flag are copied into the
  // entry as given.
  LookupAddressLocation(mid + 1, 5, entry, true, true);
  EXPECT_EQ(entry.EntryKind, TStackEntryKind::ProcedureOnly);
  EXPECT_EQ(entry.ProcedureName, "Mid");
  EXPECT_EQ(entry.ThreadID, 5u);
  EXPECT_TRUE(entry.ErrorLineFlag);
  ASSERT_NE(entry.ModuleInfo, nullptr);
  EXPECT_EQ(entry.ModuleInfo->Handle, reinterpret_cast<uint32_t>(exports_));

  // An address in no module gives kind Nothing, no module record and the address kept.
  LookupAddressLocation(0x10, 5, entry, true, false);
  EXPECT_EQ(entry.EntryKind, TStackEntryKind::Nothing);
  EXPECT_EQ(entry.ModuleInfo, nullptr);
  EXPECT_EQ(entry.Address, 0x10u);
}

// After unloading, the refresh drops the library's record from the list, which stays sorted by
// handle, yet the old pointer remains readable; modules found by enumeration start NotExamined
// without exports until ModuleRecordByHandle completes them.
TEST_F(ModuleRegistry, RefreshKeepsRecordsThatCallStacksStillUse) {
  TVeltrixModuleInfo* library = ModuleRecordByHandle(exports_);
  ASSERT_NE(library, nullptr);
  const std::string name = library->FileName;
  FreeLibrary(exports_);
  // Cleared so TearDown does not free the library a second time.
  exports_ = nullptr;
  RefreshModulesList();
  TVeltrixModulesList& modules = *ModulesRegistry();
  for (int i = 0; i < modules.Count(); ++i) {
    EXPECT_NE(modules.Items(i), library) << "an unloaded module leaves the registry";
    if (i > 0) {
      EXPECT_LT(modules.Items(i - 1)->Handle, modules.Items(i)->Handle) << "sorted by handle";
    }
  }
  EXPECT_EQ(library->FileName, name) << "but its record stays readable";

  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  TVeltrixModuleInfo* light = nullptr;
  for (int i = 0; i < modules.Count(); ++i)
    if (modules.Items(i)->Handle == reinterpret_cast<uint32_t>(kernel)) light = modules.Items(i);
  ASSERT_NE(light, nullptr) << "the enumeration registers every loaded module";
  EXPECT_EQ(light->Kind, TModuleKind::NotExamined);
  EXPECT_EQ(light->Functions.Count(), 0);
  TVeltrixModuleInfo* full = ModuleRecordByHandle(kernel);
  EXPECT_EQ(full->Kind, TModuleKind::OtherLibrary) << "completed on first use";
  EXPECT_GT(full->Functions.Count(), 100);
  // The earlier light record pointer is still readable after ModuleRecordByHandle has returned the
  // completed record.
  EXPECT_EQ(light->Handle, reinterpret_cast<uint32_t>(kernel)) << "the light record stays readable";
}

// Blocks until the event is set, giving this process a second thread for the snapshot.
DWORD WINAPI WaitForRelease(void* release) {
  WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
  return 0;
}

TEST(ProcessesList, TheSystemsProcessesSortedWithTheirThreads) {
  // Manual-reset event created unsignaled, so the thread waits until SetEvent.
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
  // This test process is expected to run in the normal priority class.
  EXPECT_EQ(own->PriorityClass, static_cast<uint32_t>(NORMAL_PRIORITY_CLASS));
  // Release the thread and wait for its end before closing both handles.
  SetEvent(release);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(release);
}

}  // namespace
