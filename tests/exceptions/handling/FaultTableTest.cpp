#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/TempPath.h"

// Every fault of the table, in the main thread and in a worker thread, one process each
// (FaultProgram.exe, beside this test): one report with the run-time's class and message
// whose first located call-stack entry is the faulting procedure, kept in the log; a
// worker's fault ends the worker alone, the main thread's ends the program.

namespace {

// Wine's desktop process, started by the first program that needs it, would keep the
// output pipe of a child that started it open.
[[maybe_unused]] const HWND kDesktop = GetDesktopWindow();

struct TFaultCase {
  const char* Fault;
  const char* ClassName;
  const char* Message;  // a pattern; @ stands for the address the program prints first
  const char* Procedure;
};

const TFaultCase kFaults[] = {
    {"write0", "EAccessViolation",
     "Access violation at address [0-9A-F]{8} in module 'FaultProgram\\.exe'\\. Write of address 00000000\\.",
     "WriteToAddressZero"},
    {"readunmapped", "EAccessViolation",
     "Access violation at address [0-9A-F]{8} in module 'FaultProgram\\.exe'\\. Read of address @\\.",
     "ReadUnmappedAddress"},
    {"exec0", "EAccessViolation", "Access violation at address 00000000\\. Execution of address 00000000\\.",
     "ExecuteAtAddressZero"},
    {"execnx", "EAccessViolation", "Access violation at address @\\. Execution of address @\\.",
     "ExecuteOnNoExecutePage"},
    {"div0", "EDivByZero", "Division by zero\\.", "DivideByZero"},
    {"illegal", "EExternalException", "External exception C000001D\\.", "IllegalInstruction"},
    {"privileged", "EPrivilege", "Privileged instruction\\.", "PrivilegedInstruction"},
    {"overflow", "EStackOverflow", "Stack overflow\\.", "OverflowTheStack"},
    {"standard", "std::runtime_error", "the standard library's error\\.", "ThrowStandardError"},
    {"platform", "EConvertError", "'31\\.02\\.' is not a valid date\\.", "ThrowPlatformError"},
};

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

std::string First(const std::vector<std::string>& values) { return values.empty() ? "<none>" : values[0]; }

// The procedure of the first call-stack row that names one.
std::string FirstLocatedProcedure(const std::string& report) {
  static const std::regex row("\r\n\\|[0-9A-F]{8}\\|[^|\r\n]*\\|[^|\r\n]*\\|[^|\r\n]*\\|([A-Za-z_][^| \r\n]*) *\\|");
  return First(Matches(report, row));
}

std::string ExpectedMessage(const TFaultCase& fault, const std::string& output) {
  std::smatch printed;
  const std::string address =
      std::regex_search(output, printed, std::regex("^(?:unmapped|page) ([0-9A-F]{8})")) ? printed[1].str() : "";
  return std::regex_replace(fault.Message, std::regex("@"), address);
}

void ExpectOneReport(const TFaultCase& fault, const std::string& where, const std::string& report) {
  SCOPED_TRACE(where);
  EXPECT_EQ(Matches(report, std::regex("2\\.7 ID +: ([0-9A-F]{4})\r\n")).size(), 1u) << report;
  EXPECT_EQ(First(Matches(report, std::regex("2\\.5 Type +: ([^\r\n]*)\r\n"))), fault.ClassName);
  EXPECT_EQ(FirstLocatedProcedure(report), fault.Procedure) << report;
  // Only the faulting thread is captioned as the exception's.
  EXPECT_EQ(Matches(report, std::regex("\\|(\\*?)Exception Thread: ")).size(), 1u) << report;
}

}  // namespace

TEST(FaultTable, EveryFaultInEveryThreadIsReportedOnceAndKeptInTheLog) {
  const std::filesystem::path folder = UniqueTempPath("faults");
  for (const TFaultCase& fault : kFaults) {
    for (const std::string thread : {"main", "worker"}) {
      SCOPED_TRACE(std::string(fault.Fault) + " in the " + thread + " thread");
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      const TChildResult child = RunChild("\"" + ProgramBeside("FaultProgram.exe") + "\" " + fault.Fault + " " + thread +
                                          " \"" + folder.string() + "\"");
      const bool worker = thread == "worker";
      EXPECT_EQ(child.ExitCode, worker ? 0u : 1u) << child.Output;
      EXPECT_EQ(child.Output.find("goes on") != std::string::npos, worker) << child.Output;
      const std::regex message("2\\.6 Message +: " + ExpectedMessage(fault, child.Output) + "\r\n");
      ExpectOneReport(fault, "standard output", child.Output);
      EXPECT_TRUE(std::regex_search(child.Output, message)) << child.Output;
      const std::string log = ReadFileText((folder / "FaultProgram.vxf").string());
      ExpectOneReport(fault, "log", log);
      EXPECT_TRUE(std::regex_search(log, message)) << log;
    }
  }
  std::filesystem::remove_all(folder);
}

namespace {

// Started at once, their output thrown away; waited for to their end.
std::vector<DWORD> RunAtOnce(const std::vector<std::string>& commandLines) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  std::vector<PROCESS_INFORMATION> processes;
  for (std::string commandLine : commandLines) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
      processes.push_back(process);
  }
  CloseHandle(nul);
  std::vector<DWORD> exitCodes;
  for (const PROCESS_INFORMATION& process : processes) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = ~0u;
    GetExitCodeProcess(process.hProcess, &code);
    exitCodes.push_back(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return exitCodes;
}

}  // namespace

// Programs reporting at the same moment into one log: the log keeps every report whole.
TEST(FaultTable, ProgramsReportingAtOnceIntoOneLogKeepEveryReport) {
  const std::filesystem::path folder = UniqueTempPath("shared-log");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  constexpr size_t kPrograms = 6;
  const std::string command =
      "\"" + ProgramBeside("FaultProgram.exe") + "\" platform worker \"" + folder.string() + "\"";
  EXPECT_EQ(RunAtOnce(std::vector<std::string>(kPrograms, command)), std::vector<DWORD>(kPrograms, 0u));
  const std::string log = ReadFileText((folder / "FaultProgram.vxf").string());
  EXPECT_EQ(Matches(log, std::regex("2\\.7 ID +: ([0-9A-F]{4})\r\n")).size(), kPrograms) << log;
  EXPECT_EQ(Matches(log, std::regex("2\\.6 Message +: ('31\\.02\\.' is not a valid date\\.)\r\n")).size(), kPrograms);
  // Each report whole: every section's title once per report (the first line too).
  const std::string lines = "\r\n" + log;
  for (const char* title : {"Veltrix 6\\.0\\.3", "Call Stack Information:", "Modules Information:",
                            "Processes Information:", "Assembler Information:", "Registers:"})
    EXPECT_EQ(Matches(lines, std::regex(std::string("\r\n(") + title + ")\r\n")).size(), kPrograms) << title;
  std::filesystem::remove_all(folder);
}
