/*
 * Checks ExpandEnvVars against a table of texts, then checks that option texts are stored as
 * written and expanded only when read. The variables are set through the platform's own call, so
 * the expansion sees them in the process environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "options/HostServices.h"
#include "options/VeltrixModuleOptions.h"

#ifdef _WIN32
#include <windows.h>
void SetVariable(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }
#else
void SetVariable(const char* name, const char* value) { setenv(name, value, 1); }
#endif

namespace {

// The same table holds for the system's expansion (Windows) and the native stand-in.
TEST(EnvironmentExpansion, ReplacesKnownVariablesAndKeepsUnknownOnes) {
  // Both variables are set before any case runs, and the expected texts depend on exactly these
  // values.
  SetVariable("_ExceptMsg", "Division by zero");
  SetVariable("_LineBreak", "\r\n");
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"no references", "no references"},
      {"%_ExceptMsg%", "Division by zero"},
      {"Error: %_ExceptMsg% (%_NoSuchVariable_42%)", "Error: Division by zero (%_NoSuchVariable_42%)"},
      {"100% of %_ExceptMsg%", "100% of %_ExceptMsg%"},
      {"%_ExceptMsg%% done", "Division by zero% done"},
      {"%_NoSuchVariable_42%%_ExceptMsg%", "%_NoSuchVariable_42%Division by zero"},
      {"a%_LineBreak%b", "a\r\nb"},
      {"trailing %", "trailing %"},
      {"%%", "%%"},
  };
  // The input text is streamed with each failure so that a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(ExpandEnvVars(c.text), c.expected) << c.text;
}

TEST(EnvironmentExpansion, TextsOfTheOptionsAreExpandedWhenRead) {
  SetVariable("_ExceptMsg", "Access violation");
  auto o = TVeltrixModuleOptions::Create("", false);
  o->SetCustomizedText(50, "Message: %_ExceptMsg% in %_NoSuchVariable_42%");
  // Expansion happens only in GetExpandedText; CustomizedText returns the stored form with its
  // references intact.
  EXPECT_EQ(o->GetExpandedText(50), "Message: Access violation in %_NoSuchVariable_42%");
  EXPECT_EQ(o->CustomizedText(50), "Message: %_ExceptMsg% in %_NoSuchVariable_42%");
}

}  // namespace
