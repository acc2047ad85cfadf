#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/ChildProcess.h"

namespace {

struct ChildResult {
  DWORD exitCode;
  std::string output;
};

// Runs RuntimeHelper.exe (beside this program) with a mode; returns its exit code and
// what it wrote to its standard output and error.
ChildResult RunHelper(const std::string& mode) {
  const TChildResult child = RunChild("\"" + ProgramBeside("RuntimeHelper.exe") + "\" " + mode);
  return {child.ExitCode, child.Output};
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

// After Halt the run-time's handlers stay: a fault in a static object's destructor, or in
// another thread while exit runs the destructors, is reported by the run-time and ends
// the process with exit code 1; never through the system's handling.
TEST(UnhandledException, FaultWhileTheProcessEndsIsReportedByTheRuntime) {
  for (const char* mode : {"destructor", "exiting"}) {
    SCOPED_TRACE(mode);
    ChildResult child = RunHelper(mode);
    EXPECT_EQ(1u, child.exitCode) << child.output;
    EXPECT_TRUE(std::regex_search(child.output, std::regex("finalised\r?\n(.|\r|\n)*Exception EAccessViolation at "
                                                           "([0-9A-F]{8}): Access violation at address \\2\\. "
                                                           "Read of address 00000000")))
        << child.output;
    EXPECT_EQ(std::string::npos, child.output.find("system handler")) << child.output;
    EXPECT_EQ(std::string::npos, child.output.find("the thread ended")) << child.output;
  }
}
