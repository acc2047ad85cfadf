#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/ProcessWindow.h"
#include "support/TempPath.h"

// The component started by a program's module table (HandlingProgram.exe, beside this
// test), seen from outside: its output, its exit code, and what a debugger receives.

namespace {

// Wine starts its desktop process with the first program that needs it, and that process
// keeps the handles it inherits: started by a child whose output is a pipe, it would hold
// the pipe open. This test process starts it first.
[[maybe_unused]] const HWND kDesktop = GetDesktopWindow();

const std::string kProgram = ProgramBeside("HandlingProgram.exe");
const std::string kReportFile = ProgramBeside("HandlingProgram.log");

TChildResult RunProgram(const std::string& arguments) { return RunChild("\"" + kProgram + "\" " + arguments); }

// The report names the exception, and the procedure that raised it with its line.
bool IsTheReport(const std::string& output) {
  static const std::regex exception("2.5 Type +: EConvertError\r\n +2.6 Message +: '31.02.' is not a valid date.\r\n");
  static const std::regex raiser("\\|HandlingProgram.exe *\\|HandlingProgram.cpp *\\|[^|\r\n]*\\|RaiseTheError +\\|[0-9]+\\[0\\]");
  return std::regex_search(output, exception) && std::regex_search(output, raiser);
}

TEST(HandlingProgram, AConsoleProgramWritesTheReportToStandardOutputAndGoesOn) {
  const TChildResult child = RunProgram("report");
  EXPECT_EQ(child.ExitCode, 0u);
  EXPECT_TRUE(IsTheReport(child.Output)) << child.Output;
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
  // The processes table lists this test process under the id the system gives it.
  const std::regex self("\r\n\\|" + std::to_string(GetCurrentProcessId()) + " *\\|HandlingProgramTest.exe *\\|");
  EXPECT_TRUE(std::regex_search(child.Output, self)) << child.Output;
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

TEST(HandlingProgram, TheSameBugTwiceHasOneIdentifierAndIsCountedInTheLog) {
  const std::string log = ProgramBeside("HandlingProgram.vxf");
  DeleteFileA(log.c_str());
  const TChildResult child = RunProgram("twice");
  const std::vector<std::string> ids = Matches(child.Output, std::regex("2.7 ID +: ([0-9A-F]{4})\r\n"));
  ASSERT_EQ(ids.size(), 2u) << child.Output;
  EXPECT_EQ(ids[0], ids[1]);
  const std::string stored = ReadFileText(log);
  EXPECT_EQ(Matches(stored, std::regex("2.7 ID +: ([0-9A-F]{4})\r\n")), std::vector<std::string>{ids[0]});
  EXPECT_EQ(Matches(stored, std::regex("2.8 Count +: ([0-9]+)\r\n")), std::vector<std::string>{"2"});
  DeleteFileA(log.c_str());
}

TEST(HandlingProgram, AFiltersTerminateEndsTheProgramWithExitCodeOne) {
  const TChildResult child = RunProgram("terminate");
  EXPECT_EQ(child.ExitCode, 1u);
  EXPECT_TRUE(IsTheReport(child.Output)) << child.Output;
  EXPECT_EQ(child.Output.find("goes on"), std::string::npos) << child.Output;
}

TEST(HandlingProgram, AFiltersRestartStartsTheProgramAgain) {
  const std::string marker = UniqueTempPath("restart.txt").string();
  DeleteFileA(marker.c_str());
  const TChildResult child = RunProgram("restart \"" + marker + "\"");
  EXPECT_EQ(child.ExitCode, 1u) << child.Output;
  std::string runs;
  for (int i = 0; i < 100 && runs.find("second run") == std::string::npos; ++i, Sleep(50)) runs = ReadFileText(marker);
  EXPECT_EQ(runs, "first run\nsecond run\n");
  DeleteFileA(marker.c_str());
}

// Start-up moves the leak detector's finaliser behind every other but the core run-time's;
// without an option block nothing moves.
TEST(HandlingProgram, StartUpMovesTheLeakDetectorsFinalizerLate) {
  EXPECT_EQ(RunProgram("order").Output, "ExceptionLog ESockets EHook ECore Basics ELeaks Runtime \r\n");
  EXPECT_EQ(RunChild("\"" + ProgramBeside("HandlingProgramPlain.exe") + "\" order").Output,
            "ExceptionLog ESockets EHook ECore ELeaks Basics Runtime \r\n");
}

// Counting repeated reports in a log that cannot be opened (its place and the fallback in
// the profile folder held by this process) counts nothing: both reports are still made.
TEST(HandlingProgram, ALogThatCannotBeOpenedLosesNoReport) {
  char profile[MAX_PATH] = {};
  GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  const std::string fallbackFolder = std::string(profile) + "\\Veltrix";
  CreateDirectoryA(fallbackFolder.c_str(), nullptr);
  CreateDirectoryA((fallbackFolder + "\\HandlingProgram").c_str(), nullptr);
  std::vector<HANDLE> locks;
  for (const std::string& name : {ProgramBeside("HandlingProgram.vxf"), fallbackFolder + "\\HandlingProgram\\HandlingProgram.vxf"})
    locks.push_back(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
  const TChildResult child = RunProgram("twice");
  for (HANDLE lock : locks) CloseHandle(lock);
  DeleteFileA(ProgramBeside("HandlingProgram.vxf").c_str());
  DeleteFileA((fallbackFolder + "\\HandlingProgram\\HandlingProgram.vxf").c_str());
  EXPECT_EQ(Matches(child.Output, std::regex("2.7 ID +: ([0-9A-F]{4})\r\n")).size(), 2u) << child.Output;
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
}

TEST(HandlingProgram, TheErrorLimitEndsTheProgramAtTheThirdErrorWithinAMinute) {
  const TChildResult child = RunProgram("limit");
  DeleteFileA(ProgramBeside("HandlingProgram.vxf").c_str());
  EXPECT_EQ(child.ExitCode, 1u) << child.Output;
  EXPECT_EQ(Matches(child.Output, std::regex("2.7 ID +: ([0-9A-F]{4})\r\n")).size(), 3u) << child.Output;
  EXPECT_EQ(child.Output.find("goes on"), std::string::npos) << child.Output;
}

// The log keeps counting a repeated report while the program's version stays; once its
// last report names another version a new log starts, and the report is stored in it.
TEST(HandlingProgram, ANewProgramVersionStartsANewLog) {
  const std::string log = ProgramBeside("HandlingProgram.vxf");
  DeleteFileA(log.c_str());
  const std::regex version("1.3 Version Number +: ([^\r\n]*)\r\n"), count("2.8 Count +: ([0-9]+)\r\n");
  RunProgram("newversion");
  RunProgram("newversion");
  std::string stored = ReadFileText(log);
  EXPECT_EQ(Matches(stored, version), std::vector<std::string>{"2.5.0.7"}) << stored;
  EXPECT_EQ(Matches(stored, count), std::vector<std::string>{"2"});

  WriteFileText(log, std::regex_replace(stored, std::regex("2\\.5\\.0\\.7"), "2.4.9.1"));
  const TChildResult child = RunProgram("newversion");
  stored = ReadFileText(log);
  EXPECT_EQ(Matches(stored, version), std::vector<std::string>{"2.5.0.7"}) << stored;
  EXPECT_EQ(Matches(stored, count), std::vector<std::string>{"1"});
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
  DeleteFileA(log.c_str());
}

// A program started without waiting for it; one still running at the end is ended.
class TRunningProgram {
 public:
  explicit TRunningProgram(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_);
  }
  ~TRunningProgram() {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  DWORD ID() const { return process_.dwProcessId; }
  DWORD ExitCode(DWORD timeoutMs) const {
    DWORD code = ~0u;
    if (WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
};

struct TDialogSearch {
  DWORD ProcessID;
  const std::string* Caption;
  HWND Found;
};

BOOL CALLBACK MatchProcessDialog(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<TDialogSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[16] = {}, text[64] = {};
  GetClassNameA(window, className, sizeof className);
  GetWindowTextA(window, text, sizeof text);
  if (owner != search.ProcessID || !IsWindowVisible(window) || std::string(className) != "#32770" ||
      *search.Caption != text)
    return TRUE;
  search.Found = window;
  return FALSE;
}

// The visible dialog window of the process with the caption, waited for.
HWND DialogOf(DWORD processID, const std::string& caption) {
  TDialogSearch search{processID, &caption, nullptr};
  for (int waited = 0; waited < 30000 && !search.Found; waited += 50, Sleep(50))
    EnumWindows(MatchProcessDialog, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

TEST(HandlingProgram, TheDetailedDialogIsFollowedByTheRequestForTheStepsThatGoIntoTheLog) {
  const std::string log = ProgramBeside("HandlingWindowProgram.vxf");
  DeleteFileA(log.c_str());
  TRunningProgram program("\"" + ProgramBeside("HandlingWindowProgram.exe") + "\" request");
  HWND detailed = DialogOf(program.ID(), "Error occurred");
  ASSERT_TRUE(detailed);
  PostMessageA(GetDlgItem(detailed, IDCANCEL), BM_CLICK, 0, 0);
  HWND request = DialogOf(program.ID(), "Request");
  ASSERT_TRUE(request);
  SetDlgItemTextA(request, 101, " opened Ask, pressed List ");
  PostMessageA(GetDlgItem(request, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_EQ(program.ExitCode(30000), 0u);
  const std::string stored = ReadFileText(log);
  EXPECT_NE(stored.find("Request:\r\n" + std::string(32, '-') + "\r\n  8.1 : opened Ask, pressed List\r\n"),
            std::string::npos)
      << stored;
  DeleteFileA(log.c_str());
}

// The classic dialog's "click here." ends it, and the handling shows the detailed dialog
// again, detailed from the start: its pages shown, its Details button not.
TEST(HandlingProgram, TheClassicDialogsLinkOpensTheDetailedDialogWithItsPages) {
  TRunningProgram program("\"" + ProgramBeside("HandlingWindowProgram.exe") + "\" link");
  HWND classic = DialogOf(program.ID(), "Error occurred");
  ASSERT_TRUE(classic);
  RECT label{};
  GetWindowRect(GetDlgItem(classic, 107), &label);
  MapWindowPoints(nullptr, classic, reinterpret_cast<POINT*>(&label), 2);
  const LPARAM link = MAKELPARAM(label.right + 6, (label.top + label.bottom) / 2);
  PostMessageA(classic, WM_MOUSEMOVE, 0, link);
  PostMessageA(classic, WM_LBUTTONDOWN, MK_LBUTTON, link);
  PostMessageA(classic, WM_LBUTTONUP, 0, link);
  for (int i = 0; i < 600 && IsWindow(classic); ++i) Sleep(50);
  HWND detailed = DialogOf(program.ID(), "Error occurred");
  ASSERT_TRUE(detailed);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(detailed, 1000)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(detailed, 4)));
  PostMessageA(GetDlgItem(detailed, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_EQ(program.ExitCode(30000), 0u);
  DeleteFileA(ProgramBeside("HandlingWindowProgram.vxf").c_str());
}

// A handler of the program that refuses the request to end it: the dialog shows again,
// and the second request ends the program.
TEST(HandlingProgram, AHandlerOfTheProgramCanRefuseToEndIt) {
  TRunningProgram program("\"" + ProgramBeside("HandlingWindowProgram.exe") + "\" veto");
  for (int request = 1; request <= 2; ++request) {
    HWND dialog = DialogOf(program.ID(), "Error occurred");
    ASSERT_TRUE(dialog) << "request " << request;
    SendMessageA(GetDlgItem(dialog, 104), BM_CLICK, 0, 0);
    PostMessageA(dialog, WM_COMMAND, 1001, 0);
    for (int i = 0; i < 1200 && IsWindow(dialog); ++i) Sleep(50);
  }
  EXPECT_EQ(program.ExitCode(60000), 1u);
  DeleteFileA(ProgramBeside("HandlingWindowProgram.vxf").c_str());
}

// Main windows that stop answering while their thread allocates and frees, several
// programs at once: each freeze is reported and kept in the log, and no program hangs.
TEST(HandlingProgram, AFreezeSpentAllocatingIsReportedAndNothingHangs) {
  constexpr int kRuns = 8;
  std::vector<std::string> folders;
  std::vector<std::unique_ptr<TRunningProgram>> programs;
  for (int run = 0; run < kRuns; ++run) {
    folders.push_back(UniqueTempPath("freeze-" + std::to_string(run)).string());
    CreateDirectoryA(folders.back().c_str(), nullptr);
    DeleteFileA((folders.back() + "\\HandlingWindowProgram.vxf").c_str());
    programs.push_back(std::make_unique<TRunningProgram>("\"" + ProgramBeside("HandlingWindowProgram.exe") +
                                                         "\" freeze \"" + folders.back() + "\""));
  }
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(programs[run]->ExitCode(120000), 0u) << "run " << run << " hung";
    const std::string log = folders[run] + "\\HandlingWindowProgram.vxf";
    const std::string stored = ReadFileText(log);
    EXPECT_NE(stored.find("EFrozenApplication"), std::string::npos) << "run " << run << ":\n" << stored;
    DeleteFileA(log.c_str());
    RemoveDirectoryA(folders[run].c_str());
  }
}

// The report of what a method run in the main thread for another thread raised, made
// when it escapes that thread, shows where the method raised it.
TEST(HandlingProgram, AnExceptionOfASynchronizedMethodIsReportedWhereTheMethodRaisedIt) {
  const TChildResult child = RunProgram("synchronize");
  DeleteFileA(ProgramBeside("HandlingProgram.vxf").c_str());
  EXPECT_TRUE(IsTheReport(child.Output)) << child.Output;
  EXPECT_EQ(Matches(child.Output, std::regex("2.7 ID +: ([0-9A-F]{4})\r\n")).size(), 1u) << child.Output;
}

// Threads that hold the heaps', the loader's and the environment's locks stay running; the
// others stay suspended while the report is written, and the handling completes.
TEST(HandlingProgram, AHandlingKeepsThreadsSuspendedOnlyWhereTheyHoldNoLockItNeeds) {
  const TChildResult child = RunProgram("suspended");
  DeleteFileA(ProgramBeside("HandlingProgram.vxf").c_str());
  EXPECT_EQ(child.ExitCode, 0u) << "3: the handling waited for good";
  EXPECT_TRUE(IsTheReport(child.Output)) << child.Output;
  EXPECT_NE(child.Output.find("worker's suspend count while reported: 1\r\n"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
}

TEST(HandlingProgram, WithoutAnOptionBlockTheComponentStaysInactiveAndTheImportsUntouched) {
  EXPECT_EQ(RunChild("\"" + ProgramBeside("HandlingProgramPlain.exe") + "\" imports").Output,
            "active 0, started system, ended system\r\n");
  EXPECT_EQ(RunProgram("imports").Output, "active 1, started component, ended system\r\n");
}

// Runs the program under this process as its debugger: collects its debug output and
// answers the internal-failure report's question with No.
std::vector<std::string> DebugOutputOf(const std::string& mode, const std::string& program = kProgram) {
  std::string commandLine = "\"" + program + "\" " + mode;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<std::string> lines;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process))
    return {"cannot start " + commandLine};
  for (bool running = true; running;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, 100)) {
      if (HWND box = FindProcessWindow(process.dwProcessId, nullptr, "Probably internal bug")) PostMessageA(box, WM_COMMAND, IDNO, 0);
      if (HWND box = FindProcessWindow(process.dwProcessId, nullptr, "Error")) PostMessageA(box, WM_COMMAND, IDOK, 0);
      continue;
    }
    DWORD status = DBG_CONTINUE;
    if (event.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) {
      const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
      std::string text(info.nDebugStringLength, '\0');
      ReadProcessMemory(process.hProcess, info.lpDebugStringData, text.data(), text.size(), nullptr);
      lines.push_back(text.c_str());
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
               event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
      status = DBG_EXCEPTION_NOT_HANDLED;
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile) {
      CloseHandle(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile) {
      CloseHandle(event.u.CreateProcessInfo.hFile);
    }
    running = event.dwDebugEventCode != EXIT_PROCESS_DEBUG_EVENT;
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return lines;
}

std::vector<std::string> ErrorLines(const std::vector<std::string>& lines) {
  std::vector<std::string> errors;
  for (const std::string& line : lines)
    if (line.rfind("[ERROR]", 0) == 0) errors.push_back(line);
  return errors;
}

// A guarded step's failure, and the late leak report's when the options file that
// shut-down left is held by another program.
TEST(HandlingProgram, AFailureInsideTheHandlingIsReportedOnlyToADebugger) {
  DeleteFileA(kReportFile.c_str());
  const std::vector<std::string> errors = ErrorLines(DebugOutputOf("internal"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(std::regex_match(errors[0], std::regex("\\[ERROR\\] - Section: Probe.Step \\(Address: [0-9A-F]{8}\\) - "
                                                     "Address: [0-9A-F]{8} - Message: \"the step failed\"")))
      << errors[0];
  const std::string report = ReadFileText(kReportFile);
  EXPECT_TRUE(std::regex_search(report, std::regex("Section   : Probe.Step \\(Address: [0-9A-F]{8}\\)\r\n"))) << report;
  EXPECT_NE(report.find("Exception : EConvertError\r\n"), std::string::npos) << report;
  DeleteFileA(kReportFile.c_str());

  EXPECT_TRUE(ErrorLines(DebugOutputOf("silent")).empty());
  DeleteFileA(ProgramBeside("HandlingLeakProgram.log").c_str());
  const std::vector<std::string> leakErrors = ErrorLines(DebugOutputOf("heldoptions", ProgramBeside("HandlingLeakProgram.exe")));
  ASSERT_EQ(leakErrors.size(), 1u);
  EXPECT_EQ(leakErrors[0].rfind("[ERROR] - Section: Internal_ResetLeaks - ", 0), 0u) << leakErrors[0];
  DeleteFileA(ProgramBeside("HandlingLeakProgram.log").c_str());
  EXPECT_EQ(RunProgram("internal").ExitCode, 0u);
  EXPECT_EQ(GetFileAttributesA(kReportFile.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing without a debugger";
}

}  // namespace
