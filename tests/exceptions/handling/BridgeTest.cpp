#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "support/ChildProcess.h"

// A program and a library that both carry the component (BridgeProgram.exe and
// BridgeLibrary.dll, beside this test), seen from outside: the reports on standard
// output and the traces of both modules' event handlers.

namespace {

// Wine's desktop process must not inherit the child's output pipe.
[[maybe_unused]] const HWND kDesktop = GetDesktopWindow();

TChildResult RunProgram(const std::string& mode) {
  return RunChild("\"" + ProgramBeside("BridgeProgram.exe") + "\" " + mode);
}

// One run of the library's exception serves the tests that look at it.
const TChildResult& LibraryRun() {
  static const TChildResult child = RunProgram("library");
  return child;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Bridge, ALibrarysExceptionIsReportedOnceByTheProgramWithTheLibrarysLocation) {
  const TChildResult& child = LibraryRun();
  EXPECT_EQ(child.ExitCode, 0u) << child.Output;
  EXPECT_EQ(Count(child.Output, "2.5 Type"), 1u) << child.Output;
  EXPECT_NE(child.Output.find("'30.02.' is not a valid date"), std::string::npos) << child.Output;
  static const std::regex raiser("\\|BridgeLibrary.dll *\\|BridgeLibrary.cpp *\\|[^|\r\n]*\\|RaiseInTheLibrary +\\|[0-9]+");
  EXPECT_TRUE(std::regex_search(child.Output, raiser)) << child.Output;
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
}

// The options of the module an exception belongs to rule its handling: a library's own
// when it asks for them, else, as by default, the program's, whose filter set at run time
// drops the exceptions of the class.
TEST(Bridge, ALibrarysExceptionIsHandledWithTheOptionsItAsksFor) {
  const TChildResult own = RunProgram("ownoptions");
  EXPECT_EQ(Count(own.Output, "2.5 Type"), 1u) << own.Output;
  EXPECT_NE(own.Output.find("|RaiseInTheLibrary "), std::string::npos) << own.Output;
  EXPECT_NE(own.Output.find("goes on"), std::string::npos) << own.Output;

  const TChildResult program = RunProgram("filtered");
  EXPECT_EQ(program.Output.find("2.5 Type"), std::string::npos) << program.Output;
  EXPECT_NE(program.Output.find("goes on"), std::string::npos) << program.Output;
}

TEST(Bridge, TheProgramKnowsTheLibrarysThreadAndWhoStartedIt) {
  const std::string& output = LibraryRun().Output;
  const size_t starter = output.find("|Calling Thread: ID=");
  ASSERT_NE(starter, std::string::npos) << output;
  const std::string section = output.substr(starter, output.find("Exception Thread", starter) - starter);
  EXPECT_NE(section.find("|RaiseInLibraryThread "), std::string::npos) << section;
}

TEST(Bridge, ALibrarysFaultIsReportedOnceByTheProgramAtTheFaultingLine) {
  const TChildResult child = RunProgram("fault");
  EXPECT_EQ(Count(child.Output, "2.5 Type"), 1u) << child.Output;
  EXPECT_NE(child.Output.find("2.5 Type          : EAccessViolation"), std::string::npos) << child.Output;
  static const std::regex faulter("\\|BridgeLibrary.dll *\\|BridgeLibrary.cpp *\\|[^|\r\n]*\\|FaultInTheLibrary +\\|[0-9]+");
  EXPECT_TRUE(std::regex_search(child.Output, faulter)) << child.Output;
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
}

TEST(Bridge, EventsAskTheLibraryThenTheRecordsFromLastToFirstThenTheGlobalHandler) {
  const TChildResult& child = LibraryRun();
  EXPECT_NE(child.Output.find("program events: program record 2 program record 1 program global action 0 action 1 "
                              "action 2 action 3 \r\n"),
            std::string::npos)
      << child.Output;
  EXPECT_NE(child.Output.find("library events: library record 2(EConvertError) library record 1(EConvertError) "
                              "library global(EConvertError) \r\n"),
            std::string::npos)
      << child.Output;
}

TEST(Bridge, TheLibraryHandlersAdditionsComeBackIntoTheProgramsReport) {
  const TChildResult& child = LibraryRun();
  const size_t library = child.Output.find("LibraryData");
  const size_t program = child.Output.find("ProgramData");
  ASSERT_NE(library, std::string::npos) << child.Output;
  ASSERT_NE(program, std::string::npos) << child.Output;
  EXPECT_LT(library, program);
  EXPECT_NE(child.Output.find("from the library"), std::string::npos);
}

// The library's option block is protected: its names show only when a handler gives the
// password, the library's own first, the program's when the library's withholds it.
TEST(Bridge, TheLibrarysNamesShowWhenAHandlerGivesThePasswordOfItsProtectedBlock) {
  static const std::regex located("\\|BridgeLibrary.dll *\\|BridgeLibrary.cpp *\\|[^|\r\n]*\\|RaiseInTheLibrary +\\|[0-9]+");
  static const std::regex enciphered("\\|BridgeLibrary.dll *\\|\\?p[A-Za-z0-9+/=]+ *\\|");
  const struct {
    const char* Mode;
    bool Readable;
  } cases[] = {{"library", true}, {"programpassword", true}, {"withheld", false}};
  for (const auto& c : cases) {
    const TChildResult child = c.Mode == std::string("library") ? LibraryRun() : RunProgram(c.Mode);
    EXPECT_EQ(Count(child.Output, "2.5 Type"), 1u) << c.Mode << child.Output;
    EXPECT_EQ(std::regex_search(child.Output, located), c.Readable) << c.Mode << child.Output;
    EXPECT_EQ(std::regex_search(child.Output, enciphered), !c.Readable) << c.Mode << child.Output;
  }
}

// In the window build the report shows in the dialog: the library's handler keeps it
// open at the first click of its custom button and closes it at the second; the
// program's handlers see the flag the library's left.
TEST(Bridge, TheDialogsCustomButtonAsksTheLibrarysHandlersFirst) {
  const TChildResult child = RunChild("\"" + ProgramBeside("BridgeWindowProgram.exe") + "\" button");
  EXPECT_NE(child.Output.find("dialog after the first click: open"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("dialog after the second click: closed"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("program events: program record 2 program record 1 program global action 0 button "
                              "button(close) action 1 "),
            std::string::npos)
      << child.Output;
  EXPECT_NE(child.Output.find("library button library button \r\n"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
}

TEST(Bridge, ALibraryHandlerThatClearsTheHandleFlagStopsTheProgramsHandling) {
  const TChildResult child = RunProgram("stop");
  EXPECT_EQ(child.Output.find("2.5 Type"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("program events: program record 2 program record 1 program global \r\n"), std::string::npos)
      << child.Output;
  EXPECT_NE(child.Output.find("goes on"), std::string::npos) << child.Output;
}

TEST(Bridge, AnActionHandlerThatClearsTheFlagBeforeTheOutputSkipsItButTheLogIsSaved) {
  const TChildResult child = RunProgram("skip");
  EXPECT_EQ(child.Output.find("2.5 Type"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("program global action 0 action 2 action 3 \r\n"), std::string::npos) << child.Output;
}

TEST(Bridge, AHandledExceptionIsToldToTheHandledExceptionHandlersOnly) {
  const TChildResult child = RunProgram("handled");
  EXPECT_EQ(Count(child.Output, "2.5 Type"), 1u) << child.Output;
  EXPECT_NE(child.Output.find("program events: program record 2, handled action 0 "), std::string::npos) << child.Output;
}

TEST(Bridge, AnExceptionOfTheProgramItselfAsksNoLibrary) {
  const TChildResult child = RunProgram("own");
  EXPECT_EQ(Count(child.Output, "2.5 Type"), 1u) << child.Output;
  EXPECT_NE(child.Output.find("program events: program record 2 program record 1 program global action 0 "), std::string::npos)
      << child.Output;
  EXPECT_NE(child.Output.find("library events: \r\n"), std::string::npos) << child.Output;
  EXPECT_EQ(child.Output.find("LibraryData"), std::string::npos) << child.Output;
}

TEST(Bridge, ALibrarysWatchdogDefersToTheProgramsAndStopsWhenTheLibraryIsUnloaded) {
  const TChildResult child = RunProgram("watchdog");
  EXPECT_NE(child.Output.find("library watchdog with the program's options: none"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("library watchdog with its own options: runs"), std::string::npos) << child.Output;
  EXPECT_NE(child.Output.find("library unloaded"), std::string::npos) << child.Output;
  EXPECT_EQ(child.ExitCode, 0u) << child.Output;
}

}  // namespace
