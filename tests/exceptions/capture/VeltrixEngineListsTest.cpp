/*
 * Checks the engine's owning lists. In the modules list, each TVeltrixModuleInfo owns options, a
 * debug-records stream and a debug-info source; the stack, processes and functions lists own
 * simpler records. Counted subclasses of the three owned types bump freedObjects in their
 * destructors. A test can therefore tell how many owned objects Delete, Clear or destruction of
 * the list freed, and that the remaining records keep theirs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "capture/VeltrixFunctionsList.h"
#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixProcessesList.h"
#include "capture/VeltrixStackList.h"

// The engine's owning lists: a record leaves with everything it owns, whichever way it
// leaves the list.

namespace {

// One counter shared by all three counted classes; SetUp resets it to 0.
int freedObjects = 0;

// A source that claims data but never locates an address; only its destructor matters here.
class TCountedSource : public TVXDebugInfoSource {
 public:
  using TVXDebugInfoSource::TVXDebugInfoSource;
  ~TCountedSource() override { ++freedObjects; }
  bool HasData() const override { return true; }
  bool LocateAddress(uint32_t, TVXLocationInfo&) const override { return false; }
};

class TCountedStream : public TMemoryStream {
 public:
  ~TCountedStream() override { ++freedObjects; }
};

class TCountedOptions : public TVeltrixModuleOptions {
 public:
  using TVeltrixModuleOptions::TVeltrixModuleOptions;
  ~TCountedOptions() override { ++freedObjects; }
};

// A module record that owns one of each owned object and one exported function.
std::unique_ptr<TVeltrixModuleInfo> FullModule(uint32_t handle) {
  auto module = std::make_unique<TVeltrixModuleInfo>();
  module->Handle = handle;
  module->FileName = "C:\\Program\\module" + std::to_string(handle) + ".dll";
  // The options, the stream and the source are the counted objects. The exported function added
  // below is not counted.
  module->Options = TVeltrixModuleOptions::Create<TCountedOptions>(module->FileName, false);
  module->OwnDebugRecords = std::make_unique<TCountedStream>();
  module->DebugInfoSource = std::make_unique<TCountedSource>(handle);
  module->Functions.Add(std::make_unique<TVeltrixFunctionInfo>(TVeltrixFunctionInfo{"Export", handle + 0x1000, 16}));
  return module;
}

// Matches the three counted objects that FullModule gives each record.
constexpr int kOwnedPerModule = 3;

class VeltrixModulesList : public testing::Test {
 protected:
  void SetUp() override {
    freedObjects = 0;
    // Three full modules at indices 0, 1 and 2.
    for (uint32_t handle : {0x400000u, 0x10000000u, 0x20000000u}) list_->Add(FullModule(handle));
  }
  std::unique_ptr<TVeltrixModulesList> list_ = std::make_unique<TVeltrixModulesList>();
};

TEST_F(VeltrixModulesList, DeleteFreesTheRecordsOwnedObjectsAndKeepsTheOthers) {
  // Deleting index 1 frees that record's three owned objects. The last record moves to index 1
  // with its source and functions intact.
  list_->Delete(1);
  EXPECT_EQ(freedObjects, kOwnedPerModule);
  ASSERT_EQ(list_->Count(), 2);
  EXPECT_EQ(list_->Items(0)->Handle, 0x400000u);
  EXPECT_EQ(list_->Items(1)->Handle, 0x20000000u);
  EXPECT_EQ(list_->Items(1)->DebugInfoSource->ModuleHandle(), 0x20000000u);
  EXPECT_EQ(list_->Items(1)->Functions.Items(0)->Name, "Export");
}

TEST_F(VeltrixModulesList, ClearAndDestructionFreeEveryRecord) {
  list_->Clear();
  EXPECT_EQ(list_->Count(), 0);
  // Clear frees 3 modules × 3 = 9 objects. Destroying the list later frees the added module's 3
  // more, for 12 in all.
  EXPECT_EQ(freedObjects, 3 * kOwnedPerModule);
  list_->Add(FullModule(0x400000));
  list_.reset();
  EXPECT_EQ(freedObjects, 4 * kOwnedPerModule);
}

// A bare record holds none of the counted objects, so deleting it frees nothing. A new record
// reads DataReadable as true.
TEST_F(VeltrixModulesList, AModuleWithoutOptionalPartsIsDeletedAlone) {
  list_->Add(std::make_unique<TVeltrixModuleInfo>());
  EXPECT_TRUE(list_->Items(3)->DataReadable);
  list_->Delete(3);
  EXPECT_EQ(freedObjects, 0);
  EXPECT_EQ(list_->Count(), 3);
}

TEST_F(VeltrixModulesList, AnIndexOutsideTheListIsRefusedAndChangesNothing) {
  // Both -1 and 3 (equal to Count) must throw std::out_of_range, with no record removed and
  // nothing freed.
  for (int index : {-1, 3}) {
    EXPECT_THROW(list_->Items(index), std::out_of_range);
    EXPECT_THROW(list_->Delete(index), std::out_of_range);
  }
  EXPECT_EQ(list_->Count(), 3);
  EXPECT_EQ(freedObjects, 0);
}

// The three other lists behave alike: each record's texts go with it.
TEST(VeltrixEngineLists, StackProcessAndFunctionListsDeleteAndClear) {
  // The module lives on this test's stack. Stack entries only point to it, so clearing the stack
  // list must not free it.
  TVeltrixModuleInfo module;
  TVeltrixStackList stack;
  for (uint32_t address : {0x401000u, 0x401234u, 0x402000u}) {
    auto entry = std::make_unique<TVeltrixStackEntry>();
    entry->EntryKind = TStackEntryKind::LineKnown;
    entry->ModuleInfo = &module;
    entry->Address = address;
    entry->ProcedureName = std::string(64, 'p');
    stack.Add(std::move(entry));
  }
  stack.Delete(0);
  ASSERT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack.Items(0)->Address, 0x401234u);
  EXPECT_EQ(stack.Items(0)->ModuleInfo, &module) << "an entry refers to its module without owning it";

  TVeltrixProcessesList processes;
  processes.Add(std::make_unique<TVeltrixProcessInfo>(TVeltrixProcessInfo{4, "C:\\a.exe", "A", "1.0.0.0", 32, 4096, 3}));
  processes.Add(std::make_unique<TVeltrixProcessInfo>(TVeltrixProcessInfo{8, "C:\\b.exe", "B", "", 64, 8192, 1}));
  // Removes the second process and keeps the first.
  processes.Delete(1);
  ASSERT_EQ(processes.Count(), 1);
  EXPECT_EQ(processes.Items(0)->FileName, "C:\\a.exe");

  TVeltrixFunctionsList functions;
  functions.Add(std::make_unique<TVeltrixFunctionInfo>(TVeltrixFunctionInfo{"First", 0x1000, 4}));
  functions.Add(std::make_unique<TVeltrixFunctionInfo>(TVeltrixFunctionInfo{"Second", 0x1004, 4}));
  functions.Delete(0);
  EXPECT_EQ(functions.Items(0)->Name, "Second");

  stack.Clear();
  processes.Clear();
  functions.Clear();
  // After Clear, all three lists are empty.
  EXPECT_EQ(stack.Count() + processes.Count() + functions.Count(), 0);
}

}  // namespace
