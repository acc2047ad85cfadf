#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

struct ChildResult {
  DWORD exitCode;
  std::string output;
};

// Runs RuntimeHelper.exe (beside this program) with a mode; returns its exit code and
// what it wrote to its standard output and error.
ChildResult RunHelper(const std::string& mode) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string helper(path);
  helper = helper.substr(0, helper.find_last_of('\\') + 1) + "RuntimeHelper.exe";
  std::string commandLine = "\"" + helper + "\" " + mode;

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    return {~0u, "cannot start " + commandLine};
  CloseHandle(writeEnd);
  ChildResult result{0, {}};
  char buffer[512];
  DWORD read;
  while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read) result.output.append(buffer, read);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &result.exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(readEnd);
  return result;
}

unsigned HexAfter(const std::string& text, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(label + " ([0-9A-F]{8})"))) return 0;
  return std::stoul(match[1], nullptr, 16);
}

}  // namespace

TEST(UnhandledException, MainThreadReportsAndHaltsWithExitCodeOne) {
  ChildResult child = RunHelper("throw");
  EXPECT_EQ(1u, child.exitCode);
  unsigned thrower = HexAfter(child.output, "thrower");
  unsigned address = HexAfter(child.output, "Exception EConvertError at");
  EXPECT_GT(address, thrower) << child.output;
  EXPECT_LT(address, thrower + 200) << child.output;
  EXPECT_NE(std::string::npos, child.output.find(": '31.02.' is not a valid date\r\nfinalised"))
      << "report, then the modules are finalised\n"
      << child.output;
}

TEST(UnhandledException, ConvertedFaultIsReportedLikeAnyException) {
  ChildResult child = RunHelper("fault");
  EXPECT_EQ(1u, child.exitCode);
  EXPECT_TRUE(
      std::regex_search(child.output, std::regex("Exception EAccessViolation at ([0-9A-F]{8}): Access violation at "
                                                 "address \\1. Read of address 00000000")))
      << child.output;
}

TEST(UnhandledException, OtherThreadEndsWithExitCodeOneAndTheProgramGoesOn) {
  ChildResult child = RunHelper("thread");
  EXPECT_EQ(0u, child.exitCode) << child.output;
  EXPECT_NE(std::string::npos, child.output.find("Exception EConvertError at")) << child.output;
  EXPECT_NE(std::string::npos, child.output.find("thread exit code 1\r\nfinalised")) << child.output;
}

TEST(UnhandledException, FaultInSystemLibraryIsLeftToTheSystem) {
  ChildResult child = RunHelper("foreign");
  EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), child.exitCode) << child.output;
  EXPECT_EQ(std::string::npos, child.output.find("converted")) << child.output;
  EXPECT_NE(std::string::npos, child.output.find("system handler C0000005")) << child.output;
}
