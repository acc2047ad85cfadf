/*
 * Answers the report's general values, thread captions and machine sections from the live process
 * and from the facts of the exception being handled. The constructor works out the exception's
 * class name and message into the two globals at once. GeneralValue routes headers 1 to 6 to
 * private methods that answer by item number in the general table's order. Header 7 is answered
 * from a cached list. The options and facts are held by reference, so they must outlive the
 * object.
 */
#include "reports/LiveReportSources.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "capture/EngineSystem.h"
#include "capture/EngineText.h"
#include "capture/ObjectValidity.h"
#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixThreadsList.h"
#include "debuginfo/ModuleRegistry.h"
#include "options/FileNameParts.h"
#include "options/LocaleInfo.h"
#include "options/MemoryAccess.h"
#include "reports/MachineSections.h"
#include "reports/SystemInformation.h"
#include "reports/SystemValueTexts.h"
#include "rt/ExceptProc.h"
#include "rt/NumberText.h"
#include "rt/RemadeAfterExit.h"
#include "rt/Thread.h"

std::string ExceptionClassText;
const TRemadeAfterExit exceptionClassTextRemade(ExceptionClassText);
std::string ExceptionMessageText;
const TRemadeAfterExit exceptionMessageTextRemade(ExceptionMessageText);

namespace {

// Keeps only the name part of the file, adding the module's description in parentheses when it has
// one; there is no text for a missing module.
std::string NameAndDescription(const TVeltrixModuleInfo* module) {
  if (!module) return {};
  std::string text = ExtractFileName(module->FileName);
  if (!module->Description.empty()) text += " - (" + module->Description + ")";
  return text;
}

// Reads the link time stamp from the main module's PE file header; a zero stamp gives an empty
// text, and any other stamp is shown in local time.
std::string LinkDateText() {
  const auto* image = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const uint32_t stamp = nt->FileHeader.TimeDateStamp;
  return stamp == 0 ? std::string() : InternetDateText(LinkTimeToLocal(stamp, GetUtcOffsetMinutes()));
}

std::string ParametersOfCommandLine() {
  std::vector<std::string> parameters;
  // Starts at 1 to leave out the program's own path.
  for (int i = 1; i < __argc; ++i) parameters.push_back(__argv[i]);
  return ParametersText(parameters);
}

// Execution is told apart from a write: a call through a null pointer, or into memory
// without execute rights, is no write.
std::string OperationText(ULONG_PTR kind) {
  if (kind == 0) return "Read";
  return kind == EXCEPTION_EXECUTE_FAULT ? "Execution" : "Write";
}

// Looks up the allocation holding the fault address to name its module. The short file name is
// used unless that text equals the thrown object's own message, in which case the text is rebuilt
// with the full path.
std::string AccessViolationMessage(const TExceptionFacts& facts) {
  const EXCEPTION_RECORD& record = *facts.Record;
  const std::string operation = OperationText(record.ExceptionInformation[0]);
  const uint32_t target = static_cast<uint32_t>(record.ExceptionInformation[1]);
  MEMORY_BASIC_INFORMATION memory{};
  const bool committed =
      VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(facts.Address)), &memory, sizeof memory) &&
      memory.State == MEM_COMMIT;
  const std::string moduleFile = committed ? ModuleFileName(static_cast<HMODULE>(memory.AllocationBase)) : "";
  const std::string text = AccessViolationText(facts.Address, ExtractFileName(moduleFile), operation, target);
  if (text != facts.Object.Message() || moduleFile.empty()) return text;
  return AccessViolationText(facts.Address, moduleFile, operation, target);
}

std::string ThreadClassName(TThread* object) {
  // The object and its first word, the vtable pointer that typeid reads, must both be readable;
  // otherwise the name is empty.
  if (!object || !IsValidBlockAddr(object, sizeof(void*)) || !IsValidBlockAddr(*reinterpret_cast<void**>(object), sizeof(void*)))
    return {};
  const char* mangled = typeid(*object).name();
  int status = 0;
  // Falls back to the mangled name when demangling fails; std::free accepts the null it may
  // return.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

}  // namespace

std::string GetExceptionClassName(const TThrownObject& object) {
  return IsValidObject(object) ? object.ClassName() : "Unknown exception type";
}

std::string GetExceptionMessageText(const TExceptionFacts& facts) {
  if (!facts.Object.AsException() && !IsValidObject(facts.Object)) return "Unknown error message.";
  // Only a readable system record of an access violation gets the module and operation text.
  if (facts.Record && IsValidBlockAddr(facts.Record, sizeof(EXCEPTION_RECORD)) &&
      InheritsFromClassName(facts.Object, "EAccessViolation"))
    return MessageWithFullStop(AccessViolationMessage(facts));
  return MessageWithFullStop(facts.Object.Message());
}

TLiveReportSources::TLiveReportSources(const TVeltrixModuleOptions& options, const TExceptionFacts& facts,
                                       TVeltrixThreadsList* threads)
    : options_(options), facts_(facts), threads_(threads) {
  ExceptionClassText = GetExceptionClassName(facts.Object);
  ExceptionMessageText = GetExceptionMessageText(facts);
}

std::string TLiveReportSources::GeneralValue(int header, int item) {
  switch (header) {
    case 1: return ApplicationValue(item);
    case 2: return ExceptionValue(item);
    case 3: return UserValue(item);
    case 4: return ActiveControlValue(item);
    case 5: return ComputerValue(item);
    case 6: return SystemValue(item);
    default:
      // The network texts are gathered once and cached; items outside 1 to 6 give an empty text.
      if (network_.empty()) network_ = NetworkItemTexts();
      return item >= 1 && item <= 6 ? network_[static_cast<size_t>(item - 1)] : "";
  }
}

std::string TLiveReportSources::ApplicationValue(int item) {
  TVeltrixModuleInfo* main = ModuleRecordByHandle(GetModuleHandleA(nullptr));
  switch (item) {
    case 1: return InternetDateText(facts_.ProgramStart);
    case 2: return NameAndDescription(main);
    case 3: return main ? main->Version : "";
    case 4: return ParametersOfCommandLine();
    case 5: return LinkDateText();
    // Item 6 is the time between the program's start and the handling.
    default: return ElapsedTimeText(facts_.HandlingStart - facts_.ProgramStart);
  }
}

std::string TLiveReportSources::ExceptionValue(int item) {
  // A zero address gives no module, so items 3 and 4 are then empty; the general composition fills
  // items 7 to 10 itself.
  TVeltrixModuleInfo* module = facts_.Address ? ModuleRecordByAddress(facts_.Address) : nullptr;
  switch (item) {
    case 1: return InternetDateText(facts_.HandlingStart);
    case 2: return facts_.Address ? IntToHex(facts_.Address, 8) : "";
    case 3: return NameAndDescription(module);
    case 4: return module ? module->Version : "";
    case 5: return ExceptionClassText;
    default: return ExceptionMessageText;
  }
}

std::string TLiveReportSources::UserValue(int item) {
  switch (item) {
    case 1: return CurrentUserName();
    case 2: return RegisteredOwnerName();
    case 3: return facts_.EmailAddress;
    // Items follow the table's write order, so item 4 is the company and item 5 the privileges.
    case 4: return RegisteredCompanyName();
    default: return ProcessPrivilegesText();
  }
}

std::string TLiveReportSources::ActiveControlValue(int item) {
  switch (item) {
    case 1: return ForegroundWindowClass();
    case 2: return ForegroundWindowText();
    case 3: return facts_.FocusedControlClass;
    default: return CollapseControlChars(facts_.FocusedControlText);
  }
}

std::string TLiveReportSources::ComputerValue(int item) {
  // The disk items measure the drive that holds the program's file.
  const std::string program = ModuleFileName(GetModuleHandleA(nullptr));
  switch (item) {
    case 1: return ComputerNameText();
    case 2: return TotalMemoryText();
    case 3: return FreeMemoryText();
    case 4: return TotalDiskText(program);
    case 5: return FreeDiskText(program);
    case 6: return SystemUpTimeText();
    case 7: return ProcessorNameText();
    case 8: return DisplayModeNow();
    case 9: return DisplayDpiText();
    case 10: return VideoCardText();
    default: return DefaultPrinterText();
  }
}

std::string TLiveReportSources::SystemValue(int item) {
  switch (item) {
    case 1: return WindowsVersionName();
    case 2: return SystemBuildText();
    case 3: return ServicePackText();
    case 4: return SystemLanguageText();
    default: return DefaultCharsetText();
  }
}

TThreadCaptionInfo TLiveReportSources::ThreadInfo(uint32_t threadID) {
  TThreadCaptionInfo info;
  // The main thread is recognized even when there is no thread registry.
  info.MainThread = threadID == MainThreadID();
  if (!threads_) return info;
  // Takes a write lock, because a priority read here is stored back into the registry's record.
  TThreadsWriteLock lock(*threads_);
  const int index = threads_->IndexOfThreadID(threadID);
  if (index < 0) return info;
  TVeltrixThreadRecord& record = *threads_->Items(index);
  // The priority is asked of the system once and cached; if that fails it stays unknown, and the
  // caption gets no priority text.
  if (record.Priority == UnknownThreadPriority) {
    const int priority = GetThreadPriority(record.Handle);
    if (priority != THREAD_PRIORITY_ERROR_RETURN) record.Priority = priority;
  }
  if (record.Priority != UnknownThreadPriority) info.PriorityText = std::to_string(record.Priority);
  info.ClassName = ThreadClassName(record.ThreadObject);
  return info;
}

TMachineSections TLiveReportSources::MachineSections() {
  // Passes the fault address, stack pointer, context and any stack-copy address straight through.
  return BuildMachineSections(options_, facts_.Address, facts_.StackPointer, facts_.Context, facts_.StackAddress);
}
