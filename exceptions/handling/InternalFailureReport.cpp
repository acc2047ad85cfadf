/*
 * Reports the component's own failures. ReportInternalError takes the caught object and drops
 * aborts and socket errors. It goes on only in the development environment or under a debugger: it
 * writes one line to the debugger output, writes the full text from InternalErrorReportText to a
 * ".log" file beside the program, and then offers to mail that file. The text draws on the last
 * exception the handling processed, a byte dump at the failing address and a call stack built from
 * the saved frame.
 */
#include "handling/InternalFailureReport.h"

#include <windows.h>

#include <atomic>
#include <fstream>

#include "capture/EngineSystem.h"
#include "capture/ObjectValidity.h"
#include "capture/ThreadExceptionState.h"
#include "capture/ThreadHandles.h"
#include "debuginfo/AddressLocation.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleRegistry.h"
#include "delivery/MailClient.h"
#include "options/FileNameParts.h"
#include "options/FileAccess.h"
#include "options/HostEnvironment.h"
#include "options/MemoryAccess.h"
#include "rt/DateTime.h"
#include "rt/Format.h"
#include "rt/NumberText.h"
#include "rt/RaiseHook.h"

namespace {

constexpr const char* kComponentVersion = "6.0.3";
constexpr const char* kSupportAddress = "support@veltrix.example";
constexpr const char* kBuildTool = "MinGW-w64 GCC " __VERSION__;
constexpr size_t kDumpSize = 32;
constexpr int kCallStackEntries = 31;

TThrownObject lastProcessed;

std::string DumpText(uintptr_t address) {
  // Addresses from 0xFFFFFFE1 on are refused because their 32 bytes would run past the top of the
  // 32-bit address space; an unreadable block gives an empty dump too.
  if (address >= 0xFFFFFFE1u || !IsValidBlockAddr(reinterpret_cast<const void*>(address), kDumpSize)) return {};
  std::string text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(address);
  // Each byte becomes "$XX " in hex: for example, 0x8B gives "$8B ".
  for (size_t i = 0; i < kDumpSize; ++i) text += "$" + IntToHex(bytes[i], 2) + " ";
  return text;
}

std::string LocationLine(const TVeltrixStackEntry& entry) {
  return Format("%s - %s - %s - %s[%s]", {entry.UnitName, entry.ClassName, entry.ProcedureName,
                                          IntToStr(entry.LineNumber), IntToStr(entry.LineOffset)});
}

std::string ModuleLine(uint32_t address, uint32_t module) {
  return Format("$%s - [%s] %s", {IntToHex(address, 8), IntToHex(module, 8),
                                  ExtractFileName(ModuleFileName(reinterpret_cast<HMODULE>(module)))});
}

std::string AddressLine(uintptr_t address) {
  TVeltrixStackEntry entry;
  LookupAddressLocation(address, GetCurrentThreadId(), entry, true, false);
  return ModuleLine(address, reinterpret_cast<uint32_t>(ModuleOfAddress(address))) + " - " + LocationLine(entry);
}

std::string CallStackText(uintptr_t frame) {
  TCallStackSettings settings;
  settings.MaximumCount = kCallStackEntries;
  settings.SkipCount = 0;
  settings.ThreadID = GetCurrentThreadId();
  std::unique_ptr<TVeltrixStackList> stack;
  try {
    // If building with the default settings throws, the stack is built once more with LookUp off;
    // a second failure propagates.
    stack = CreateCallStack(0, frame, StackBase() - 1, settings);
  } catch (...) {
    settings.LookUp = false;
    stack = CreateCallStack(0, frame, StackBase() - 1, settings);
  }
  std::string text;
  for (int i = 0; i < stack->Count(); ++i) {
    const TVeltrixStackEntry& entry = *stack->Items(i);
    const uint32_t module = entry.ModuleInfo ? entry.ModuleInfo->Handle : 0;
    // Twelve spaces line every entry after the first up under the first, which follows the
    // twelve-character "Call Stack: " label.
    if (i > 0) text += std::string(12, ' ');
    text += IntToHex(i, 2) + " " + ModuleLine(entry.Address, module) + " " +
            (entry.LineNumber ? "- " + LocationLine(entry) : std::string()) + "\r\n";
  }
  return text;
}

// The component's own frames are shown in full while the report is made.
class TOwnUnitsShown {
 public:
  TOwnUnitsShown() { SetComponentUnitsHidden(false); }
  // The destructor hides the component's units again on every exit from ReportInternalError, early
  // returns included.
  ~TOwnUnitsShown() { SetComponentUnitsHidden(true); }
};

// The program's file name with ".log", or the accessible-file fallback; empty when
// neither can be written.
std::string ReportFileName() {
  std::string name = ModuleFileName(nullptr);
  // Example: "C:\App\Prog.exe" becomes "C:\App\Prog.log".
  name = name.substr(0, name.find_last_of('.')) + ".log";
  return EnsureAccessibleFile(name, false, false) ? name : std::string();
}

void OfferToMail(const std::string& fileName, const std::string& message) {
  const std::string question =
      Format("Error: '%s'\r\n\r\nThis is an internal Veltrix bug.\r\nDo you want to send the bug information to "
             "Veltrix author?",
             {message});
  if (MessageBoxA(nullptr, question.c_str(), "Probably internal bug", MB_YESNO | MB_ICONERROR | MB_TOPMOST) != IDYES)
    return;
  const std::string subject = Format("Veltrix %s critical bug.", {kComponentVersion});
  // When the mail is not reported as sent, the user is told to send the file by hand.
  if (SendMapiMail(kSupportAddress, subject, subject, {fileName}, {}, false) == TMapiResult::Sent) return;
  const std::string manual = Format("Cannot connect with your email client.\r\nSend manually the \"%s\" file to the ",
                                    {fileName}) +
                             kSupportAddress + " email address, after click on OK button to close this box.";
  MessageBoxA(nullptr, manual.c_str(), "Information", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}

}  // namespace

void SetLastProcessedException(const TThrownObject& object) { lastProcessed = object; }

std::string InternalErrorReportText(const std::string& section, const TThrownObject& failure, uintptr_t address) {
  const Exception* object = failure.AsException();
  const std::string lastExcept = IsValidObject(lastProcessed) ? lastProcessed.ClassName() : std::string();
  const uintptr_t frame =
      IsHostIDE() ? reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) : ThreadExceptionState().SavedFrame;
  const std::string callStack = CallStackText(frame);
  return Format(
      "Version   : %s\r\nDate      : %s\r\nOS        : %s\r\nRAD       : %s\r\nDump      : %s\r\nSection   : "
      "%s\r\nLastExcept: %s\r\nAddress   : %s\r\nException : %s\r\nMessage   : %s\r\nCall Stack: %s",
      {kComponentVersion, InternetDateText(Now()), WindowsVersionName(), kBuildTool, DumpText(address), section,
       lastExcept, AddressLine(address), object ? failure.ClassName() : std::string(),
       object ? object->Message() : std::string("General internal error."), callStack});
}

void ReportInternalError(const std::string& section) {
  TOwnUnitsShown ownUnits;
  const TThrownObject failure = CaughtObject();
  if (InheritsFromClassName(failure, "EAbort") || InheritsFromClassName(failure, "EVeltrixSocketError")) return;
  // Outside the development environment a report is made only while a debugger is attached.
  if (!IsHostIDE() && !DebuggerPresent()) return;
  uintptr_t address = ExceptAddr();
  const Exception* object = failure.AsException();
  // Only a language exception with a nonzero address is moved back 5 bytes, so an address of 0
  // never wraps around.
  if (object && IsLanguageException(failure) && address) address -= 5;
  const std::string message = object ? object->Message() : "General internal error.";
  const std::string line = Format("[ERROR] - Section: %s - Address: %s - Message: \"%s\"",
                                  {section, IntToHex(address, 8), message});
  OutputDebugStringA(line.c_str());
  const std::string fileName = ReportFileName();
  if (fileName.empty()) return;
  {
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) return;
    file << InternalErrorReportText(section, failure, address) << "\r\n";
  }
  OfferToMail(fileName, message);
}
