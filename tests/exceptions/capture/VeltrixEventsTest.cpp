/*
 * Tests the event dispatch. Handler records are registered with RegisterEventHandlers, and
 * GlobalEventHandlers is asked last. The Raise functions fire the events, and the exported
 * Veltrix_ receivers are what another module calls with its own record, string list or password
 * buffer. SetUp creates the handler list and points the current record's address at Note. TearDown
 * frees the list and clears the global handlers and the record, so tests don't see each other's
 * state. Each handler is a pair of a function and a context pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/EventReceivers.h"
#include "capture/VeltrixEvents.h"
#include "capture/VeltrixLogList.h"
#include "io/StringList.h"
#include "rt/StandardErrors.h"

// The events and the exported receivers inside one module. The record's address lies in
// this program, so the bridge finds no other module to ask: each handler runs once.

namespace {

// The labels of the handlers that ran, in order; SetUp clears it.
std::vector<std::string> calls;

// Appends its context, used in these tests as a label string.
void Note(void* context, const TVeltrixExceptionRecord&, bool&) { calls.push_back(static_cast<const char*>(context)); }

class VeltrixEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    CreateEventHandlersList();
    CurrentExceptionRecord() = {};
    CurrentExceptionRecord().ExceptionAddress = reinterpret_cast<uint32_t>(&Note);
  }
  void TearDown() override {
    FreeEventHandlersList();
    GlobalEventHandlers = {};
    CurrentExceptionRecord() = {};
  }
  // Contexts are void*, so the literals are cast to mutable pointers. Note only reads them.
  static char* Name(const char* text) { return const_cast<char*>(text); }
};

// Records are registered first, second, third. ExceptionNotify is asked of third, then first
// (second sets no handler for that event), then global.
TEST_F(VeltrixEvents, RecordsAreAskedFromTheLastToTheFirstThenTheGlobalHandler) {
  TVeltrixEventHandlers first, second, third;
  first.ExceptionNotify = {Note, Name("first")};
  third.ExceptionNotify = {Note, Name("third")};
  second.HandledExceptionNotify = {Note, Name("second, handled")};
  for (TVeltrixEventHandlers* record : {&first, &second, &third}) RegisterEventHandlers(*record);
  GlobalEventHandlers.ExceptionNotify = {Note, Name("global")};
  bool handle = true;
  RaiseExceptionNotify(handle);
  EXPECT_EQ(calls, (std::vector<std::string>{"third", "first", "global"}));
  calls.clear();
  // The handled event has slots of its own; its global handler needs no other one set.
  GlobalEventHandlers.ExceptionNotify = {};
  GlobalEventHandlers.HandledExceptionNotify = {Note, Name("global, handled")};
  RaiseHandledExceptionNotify(handle);
  EXPECT_EQ(calls, (std::vector<std::string>{"second, handled", "global, handled"}));
}

// With no handlers registered, each flag comes back unchanged, whether it went in as false or as
// true.
TEST_F(VeltrixEvents, WithoutHandlersTheFlagsKeepTheirValues) {
  for (bool value : {false, true}) {
    bool handle = value, proceed = value, retry = value, close = value;
    RaiseExceptionNotify(handle);
    RaiseActionNotify(CurrentExceptionRecord(), 0, proceed);
    RaiseErrorNotify(CurrentExceptionRecord(), TVeltrixLogErrorCode::eeLogError, retry);
    RaiseCustomButtonClick(close);
    EXPECT_EQ(handle, value);
    EXPECT_EQ(proceed, value);
    EXPECT_EQ(retry, value);
    EXPECT_EQ(close, value);
  }
}

TEST_F(VeltrixEvents, AReceiverRunsTheHandlersOnTheCallersRecordAndGivesTheFlagBack) {
  // Static, so the lambda can reach it without capturing; only a lambda without captures converts
  // to the handler's plain function type.
  static void* seen;
  TVeltrixEventHandlers handlers;
  handlers.ExceptionNotify = {[](void*, const TVeltrixExceptionRecord& record, bool& handle) {
                                seen = record.ExceptionObject;
                                handle = false;
                              },
                              nullptr};
  RegisterEventHandlers(handlers);
  const EConvertError own("own");
  struct TPlain {
    int Value = 0;
  } plain;
  // An object of this module's classes is passed as it is; one without a class table
  // as none.
  const std::vector<std::pair<void*, void*>> cases = {{const_cast<EConvertError*>(&own), const_cast<EConvertError*>(&own)},
                                                      {&plain, nullptr}};
  // An exception of this module's class reaches the handler as itself. The plain struct, which has
  // no class table, reaches it as null.
  for (const auto& [given, expected] : cases) {
    TVeltrixExceptionRecord record{given, 0x1234, 7};
    // The flag crosses the receiver as a byte: 1 goes in, and 0 comes back after the handler
    // cleared it.
    uint8_t handle = 1;
    Veltrix_ExceptionNotifyEvent(&record, &handle);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(handle, 0);
    // After each call the current record's address is Note again. The receiver ran the handlers on
    // the caller's record without keeping it as the current record.
    EXPECT_EQ(CurrentExceptionRecord().ExceptionAddress, reinterpret_cast<uint32_t>(&Note)) << "the record is put back";
  }
}

TEST_F(VeltrixEvents, AStringListReceiverHandsTheHandlersResultBackToTheCallersList) {
  TVeltrixEventHandlers handlers;
  handlers.CustomDataRequest = {[](void*, const TVeltrixExceptionRecord&, TStringList& lines) {
                                  calls.push_back(lines.Text());
                                  lines.Add("Added=by the handler");
                                },
                                nullptr};
  RegisterEventHandlers(handlers);
  std::vector<std::string> callers{"Given=by the caller"};
  // The callbacks in order: the owner, the count, an item's text and length, clear, and append.
  // The handler sees the caller's lines as a TStringList, so its Text ends in "\r\n". The result
  // is written back to the caller's vector through these callbacks.
  const TVeltrixStrings lines{&callers,
                              [](void* l) { return static_cast<int>(static_cast<std::vector<std::string>*>(l)->size()); },
                              [](void* l, int index, int* length) {
                                const std::string& text = static_cast<std::vector<std::string>*>(l)->at(index);
                                *length = static_cast<int>(text.size());
                                return text.c_str();
                              },
                              [](void* l) { static_cast<std::vector<std::string>*>(l)->clear(); },
                              [](void* l, const char* text, int length) {
                                static_cast<std::vector<std::string>*>(l)->emplace_back(text, length);
                              }};
  Veltrix_CustomDataRequestEventEx(&CurrentExceptionRecord(), &lines);
  EXPECT_EQ(calls, (std::vector<std::string>{"Given=by the caller\r\n"}));
  EXPECT_EQ(callers, (std::vector<std::string>{"Given=by the caller", "Added=by the handler"}));
}

TEST_F(VeltrixEvents, APasswordCrossesTheBridgeCutTo255Characters) {
  TVeltrixEventHandlers handlers;
  handlers.PasswordRequest = {[](void*, const TVeltrixExceptionRecord&, std::string& password) {
                                calls.push_back(password);
                                password.assign(300, 'p');
                              },
                              nullptr};
  RegisterEventHandlers(handlers);
  // The buffer is length-prefixed: byte 0 holds 3, followed by "old". 256 bytes is room for a
  // 1-byte prefix plus 255 characters.
  uint8_t buffer[256] = {3, 'o', 'l', 'd'};
  // The handler sets 300 characters, but at most 255 come back. The prefix becomes 255 and is
  // followed by 255 'p's.
  Veltrix_PasswordRequestEventEx(&CurrentExceptionRecord(), buffer, 255);
  EXPECT_EQ(calls, (std::vector<std::string>{"old"}));
  EXPECT_EQ(buffer[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), 255), std::string(255, 'p'));
}

}  // namespace
