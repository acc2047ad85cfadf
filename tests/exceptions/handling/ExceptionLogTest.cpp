#include "handling/ExceptionLog.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "rt/ModuleTable.h"
#include "rt/StandardErrors.h"

// The running options asked for by a program whose component never started (this test
// carries no option block): a plain assertion failure that says how to start it.
namespace {

TEST(ExceptionLog, CurrentOptionsOfAComponentNeverActivatedFailAnAssertion) {
  try {
    CurrentVeltrixLogOptions();
    FAIL() << "no assertion failure";
  } catch (const EAssertionFailed& failure) {
    EXPECT_EQ(failure.Message().rfind("\r\nCannot use 'CurrentVeltrixLogOptions' function without activate Veltrix.\r\n", 0),
              0u)
        << failure.Message();
    EXPECT_NE(failure.Message().find("ExceptionLog"), std::string::npos) << failure.Message();
  }
}

// WinSock is started by the component's start-up, for senders on any thread, and cleaned
// up by its shut-down. A clean-up of our own succeeds only while a start-up is left.
TEST(ExceptionLog, TheSocketsStepsStartAndCleanUpWinSock) {
  TModuleTable modules;
  AddComponentModules(modules);
  modules.Initialize();
  EXPECT_EQ(WSACleanup(), 0);
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);  // put back the component's
  modules.Finalize();
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
