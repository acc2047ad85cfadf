/*
 * Builds a crash report of the running test process and checks its items against values read
 * straight from Windows. SetUp registers the loaded modules, turns every report field on, adds the
 * calling thread to the threads list with a duplicated handle and raised priority, and fills the
 * exception facts with a code address and stack pointer taken inside SetUp and a program start 1.5
 * hours back. Compose builds a call stack from those facts and passes options, stack, modules and
 * live sources to BuildLogText. The tests then read the result from globals such as
 * GeneralSectionText, ExceptionClassText and LastReportText. TearDown only puts the thread
 * priority back.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "capture/EngineSystem.h"
#include "capture/VeltrixThreadsList.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleRegistry.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/LiveReportSources.h"
#include "reports/ReportTexts.h"
#include "rt/NumberText.h"
#include "rt/StandardErrors.h"

namespace {

// noinline keeps a real call, so the return address lies inside the caller in this executable;
// SetUp uses it as the fault address so the report names this module. The 32-bit cast matches the
// eight-hex-digit addresses the report prints.
[[gnu::noinline]] uint32_t HereAddress() { return reinterpret_cast<uint32_t>(__builtin_return_address(0)); }

// Finds the line that starts with CR LF, two spaces, the id and a space, then returns what follows
// its first ': ' up to the line end. The trailing space keeps "2.1" from matching "2.10". For
// "\r\n  2.5 Exception     : EConvertError\r\n" and id 2.5 it returns EConvertError. An absent id
// gives <missing>, so tests can tell a hidden item from an empty one.
std::string ItemValue(const std::string& general, const std::string& id) {
  const size_t line = general.find("\r\n  " + id + " ");
  if (line == std::string::npos) return "<missing>";
  const size_t value = general.find(": ", line) + 2;
  return general.substr(value, general.find("\r\n", value) - value);
}

// A report of this process, composed from the running system.
class LiveReportTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateModulesRegistry();
    RefreshModulesList();
    // set() on the fields bitset turns every item on, so each number the tests look up is written.
    options_->SetReportFields(TReportFields().set());
    options_->SetLogOptions(0x30);
    // Registers the calling thread so the report's thread list has an entry with this ID.
    // DuplicateHandle turns the pseudo handle from GetCurrentThread into a real one.
    TVeltrixThreadRecord* record = threads_.NewRecord(true);
    record->ThreadID = GetCurrentThreadId();
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &record->Handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    // Shows up in the report's thread line as Priority=1, which the first test expects; TearDown
    // sets it back.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    facts_.Address = HereAddress();
    facts_.StackPointer = reinterpret_cast<uint32_t>(__builtin_frame_address(0));
    // 1.5 / 24 of a day is 1 hour 30 minutes, so item 1.6 reads "1 hour, 30 minutes, 0 second" as
    // long as composing takes under a second.
    facts_.ProgramStart = Now() - 1.5 / 24;
    facts_.HandlingStart = Now();
  }
  void TearDown() override { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL); }

  std::string Compose() {
    // Walks the stack from the recorded pointer up to 4096 bytes above it. The list is kept in
    // stack_ so it outlives the inputs that point at it.
    stack_ = BuildThreadCallStack(facts_.Address, facts_.StackPointer, facts_.StackPointer + 4096, GetCurrentThreadId());
    TReportInputs inputs;
    inputs.Options = options_.get();
    inputs.Stack = stack_.get();
    inputs.Modules = ModulesRegistry();
    inputs.BugIdentifier = "00000000";
    TLiveReportSources sources(*options_, facts_, &threads_);
    BuildLogText(inputs, sources);
    // The composed report is read from the global that BuildLogText fills.
    return LastReportText;
  }

  std::unique_ptr<TVeltrixModuleOptions> options_ = TVeltrixModuleOptions::Create("LiveReportTest.exe", false);
  TVeltrixThreadsList threads_;
  TExceptionFacts facts_;
  std::unique_ptr<TVeltrixStackList> stack_;
};

}  // namespace

TEST_F(LiveReportTest, SystemValuesAgreeWithTheSystem) {
  EConvertError error("Bad date");
  // The exception object paired with its type_info; the report takes the class name and message
  // from this pair.
  facts_.Object = {&error, &typeid(EConvertError)};
  Compose();
  const std::string& general = GeneralSectionText;
  EXPECT_EQ(ItemValue(general, "2.5"), "EConvertError");
  // The message gains a final period: "Bad date" becomes "Bad date.".
  EXPECT_EQ(ItemValue(general, "2.6"), "Bad date.");
  EXPECT_EQ(ExceptionClassText, "EConvertError");
  EXPECT_EQ(ItemValue(general, "2.2"), IntToHex(facts_.Address, 8));
  EXPECT_EQ(ItemValue(general, "2.3").rfind("LiveReportTest.exe", 0), 0u);
  EXPECT_EQ(ItemValue(general, "1.6"), "1 hour, 30 minutes, 0 second");
  EXPECT_EQ(ItemValue(general, "5.1"), ComputerNameText());

  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  // Total physical memory is shown in megabytes, rounded to nearest: 8589934592 bytes / 1048576 =
  // 8192, giving "8192 Mb".
  EXPECT_EQ(ItemValue(general, "5.2"), std::to_string(std::llround(memory.ullTotalPhys / 1048576.0)) + " Mb");
  // Free memory changes between reads, so only the unit suffix is compared.
  EXPECT_EQ(ItemValue(general, "5.3").substr(ItemValue(general, "5.3").size() - 3), " Mb");
  HDC screen = GetDC(nullptr);
  // Resolution and colour depth of the screen DC: 1920, 1080 and 32 give "1920 x 1080, 32 bit".
  EXPECT_EQ(ItemValue(general, "5.8"), std::to_string(GetDeviceCaps(screen, HORZRES)) + " x " +
                                          std::to_string(GetDeviceCaps(screen, VERTRES)) + ", " +
                                          std::to_string(GetDeviceCaps(screen, BITSPIXEL)) + " bit");
  EXPECT_EQ(ItemValue(general, "5.9"), std::to_string(GetDeviceCaps(screen, LOGPIXELSY)));
  ReleaseDC(nullptr, screen);
  EXPECT_NE(ItemValue(general, "5.7"), "");
  EXPECT_NE(ItemValue(general, "5.6").find("second"), std::string::npos);
  EXPECT_EQ(ItemValue(general, "6.1").rfind("Microsoft Windows", 0), 0u);
  // Item 1.5 is expected to be 31 characters long.
  EXPECT_EQ(ItemValue(general, "1.5").size(), 31u);
  EXPECT_NE(ItemValue(general, "7.6"), "<missing>");

  const std::string report = LastReportText;
  // The thread registered in SetUp appears with its ID, the raised priority, an empty class and
  // the [Main] tag.
  EXPECT_NE(report.find(" Thread: ID=" + std::to_string(GetCurrentThreadId()) + "; Priority=1; Class=; [Main]"),
            std::string::npos);
  EXPECT_NE(report.find("  ; <-- EXCEPTION"), std::string::npos);
  EXPECT_NE(report.find("\r\nEAX: ????       EDI: ????    \r\n"), std::string::npos);
  EXPECT_NE(report.find("|LiveReportTest.exe|"), std::string::npos);
}

TEST_F(LiveReportTest, AnAccessViolationNamesItsModuleAndOperation) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.NumberParameters = 2;
  // For an access violation, a first parameter of 1 marks a write and the second is the address
  // touched, so the message ends "Write of address 00000010".
  record.ExceptionInformation[0] = 1;
  record.ExceptionInformation[1] = 0x10;
  EAccessViolation violation("Access violation");
  facts_.Object = {&violation, &typeid(EAccessViolation)};
  facts_.Record = &record;
  const std::string shortForm =
      "Access violation at address " + IntToHex(facts_.Address, 8) + " in module 'LiveReportTest.exe'. Write of address 00000010";
  // The exception's plain text "Access violation" is rebuilt from the record, naming the module by
  // its short name and ending with a period.
  EXPECT_EQ(GetExceptionMessageText(facts_), shortForm + ".");

  // An exception whose text already equals that short form comes back with the module's full path,
  // hence the backslash before the name in the check.
  EAccessViolation sameText(shortForm);
  facts_.Object = {&sameText, &typeid(EAccessViolation)};
  const std::string longForm = GetExceptionMessageText(facts_);
  EXPECT_NE(longForm.find("\\LiveReportTest.exe'. Write of address 00000010."), std::string::npos) << longForm;

  // With an execute fault at address 0, no module holds the address, so the message has no "in
  // module" part.
  record.ExceptionInformation[0] = EXCEPTION_EXECUTE_FAULT;
  record.ExceptionInformation[1] = 0;
  facts_.Address = 0;
  EXPECT_EQ(GetExceptionMessageText(facts_), "Access violation at address 00000000. Execution of address 00000000.");

  // An empty object has neither text nor type, so the fallback texts are used.
  facts_.Object = {};
  EXPECT_EQ(GetExceptionMessageText(facts_), "Unknown error message.");
  EXPECT_EQ(GetExceptionClassName(facts_.Object), "Unknown exception type");
}

// The dialogs, the environment and the mail take the class and message from the texts
// kept per report: a report that hides them still sets them.
TEST_F(LiveReportTest, TheExceptionsClassAndMessageAreKeptWhenTheReportHidesThem) {
  EConvertError first("First");
  facts_.Object = {&first, &typeid(EConvertError)};
  Compose();
  TReportFields fields = options_->ReportFields();
  fields.reset(10).reset(11);  // items 2.5 and 2.6
  options_->SetReportFields(fields);
  EAccessViolation second("Second");
  facts_.Object = {&second, &typeid(EAccessViolation)};
  Compose();
  // Item 2.5 is absent from the section, yet the kept texts hold the second exception and not the
  // first.
  EXPECT_EQ(ItemValue(GeneralSectionText, "2.5"), "<missing>");
  EXPECT_EQ(ExceptionClassText, "EAccessViolation");
  EXPECT_EQ(ExceptionMessageText, "Second.");
}

// The test runs in a zone half an hour off the hour (TZ set by the test list). The
// compilation date is this program's link time stamp, moved into the zone by the system.
TEST_F(LiveReportTest, DatesCarryHalfHourZoneOffsets) {
  const std::string date = InternetDateText(Now());
  EXPECT_EQ(date.substr(date.size() - 6), " +0530") << date;

  const auto* image = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  // The Unix epoch counted in FILETIME's 100-nanosecond ticks; the PE TimeDateStamp counts seconds
  // from that epoch.
  constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ull;
  // Seconds times 10,000,000 gives ticks, so a stamp of 1 adds 10000000 to the epoch ticks.
  const uint64_t ticks = kUnixEpochInFileTime + headers->FileHeader.TimeDateStamp * 10000000ull;
  // FILETIME holds the 64-bit tick count as low and high 32-bit halves.
  const FILETIME linked{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal, local;
  ASSERT_TRUE(FileTimeToSystemTime(&linked, &universal));
  // A null zone means the current one, which moves the link time into the test's zone.
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local));
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char expected[40];
  // Expected tail such as ", 7 Mar 2021 09:05:03 +0530": the day is not padded, while %.2d pads
  // hours, minutes and seconds to two digits.
  std::snprintf(expected, sizeof expected, ", %d %s %d %.2d:%.2d:%.2d +0530", local.wDay, kMonths[local.wMonth - 1],
                local.wYear, local.wHour, local.wMinute, local.wSecond);
  Compose();
  const std::string compiled = ItemValue(GeneralSectionText, "1.5");
  // find rather than equality, since item 1.5 holds more text before this part.
  EXPECT_NE(compiled.find(expected), std::string::npos) << compiled << " / " << expected;
}
