#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/ApplicationHandler.h"
#include "capture/Dispatcher.h"
#include "rt/ExceptProc.h"
#include "rt/StandardErrors.h"
#include "support/ProcessWindow.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Form.h"

// The dispatcher seen from the main thread of a GUI program: the application object's
// exception handler as an entry point, and the raising main thread's message pump while
// a dialog of the component shows.

namespace {

struct TReport {
  std::string ClassName;
  TOutputChannel Channel;
  DWORD RaisingThread;
  uintptr_t ContextEip;  // 0 without a context
  uintptr_t RaisePoint;  // the raising call
};

std::vector<TReport> reports;
bool handlingResult = false;

bool RecordReport(const THandlingRequest& request) {
  const CONTEXT* context = request.Notice.Context;
  reports.push_back({request.Thrown.ClassName(), request.Channel, request.Notice.ThreadID, context ? context->Eip : 0,
                     request.AddressIsReturnAddress ? request.Address - 5 : request.Address});
  return handlingResult;
}

class TTestForm : public TForm {
 public:
  using TForm::TForm;
};

class DispatcherGui : public testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    Application->OnException = [this](TComponent*, const Exception& e) { standardHandling_.push_back(e.ClassName()); };
    InstallApplicationHandler();
    form_ = TForm::Create<TTestForm>(nullptr);
    form_->Show();
  }
  void TearDown() override {
    form_.reset();
    RemoveApplicationHandler();
    Application->OnException = nullptr;
    ComponentDialogShowing = false;
  }

  TInstalledCapture capture_{RecordReport};
  TForm::Ptr<TTestForm> form_;
  std::vector<std::string> standardHandling_;
};

DWORD WINAPI RaiseMathError(void*) {
  try {
    throw EMathError("another thread");
  } catch (const EMathError&) {
  }
  return 0;
}

// While the click's exception unwinds, another thread raises and catches its own
// exception: the process-wide current exception is then that one.
struct TOtherThreadRaises {
  ~TOtherThreadRaises() {
    HANDLE thread = CreateThread(nullptr, 0, RaiseMathError, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
};

TEST_F(DispatcherGui, TheApplicationHandlerReportsItsOwnThreadsException) {
  auto* button = new TButton(form_.get(), form_.get(), "Go");
  button->SetBounds(8, 8, 75, 25);
  button->OnClick = [](TComponent*) {
    TOtherThreadRaises other;
    throw EConvertError("clicked");
  };
  for (bool result : {false, true}) {
    SCOPED_TRACE(result);
    reports.clear();
    standardHandling_.clear();
    handlingResult = result;
    SendMessageA(button->Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].ClassName, "EConvertError");
    EXPECT_EQ(reports[0].Channel, TOutputChannel::ApplicationHandler);
    EXPECT_EQ(reports[0].RaisingThread, GetCurrentThreadId());
    // The registers are those of the raise, not of the application object raising it again.
    EXPECT_EQ(reports[0].ContextEip, reports[0].RaisePoint);
    // The standard handling runs only when the component leaves the exception to it.
    EXPECT_EQ(standardHandling_, result ? std::vector<std::string>{"EConvertError"} : std::vector<std::string>{});
  }
}

std::atomic<int> timers = 0, keys = 0, userMessages = 0;
std::vector<LONGLONG> userMessageTimes;

LONGLONG Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) ++timers;
  if (message == WM_USER) {
    userMessageTimes.push_back(Now());
    ++userMessages;
  }
  if (message == WM_KEYDOWN || message == WM_CHAR) ++keys;
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND target = nullptr;
DWORD mainThread = 0;

constexpr int kUserMessages = 30;

// Messages dispatched in one pass of the pump follow each other closely; the pump rests
// 10 ms after each pass. A loaded machine may split a pass here, never join two.
std::vector<int> MessagesPerPass() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<int> passes;
  for (size_t i = 0; i < userMessageTimes.size(); ++i) {
    if (i == 0 || userMessageTimes[i] - userMessageTimes[i - 1] > frequency.QuadPart / 200) passes.push_back(0);
    ++passes.back();
  }
  return passes;
}

// The handling procedure of a dialog: the main thread waits meanwhile and pumps.
bool ShowADialog(const THandlingRequest& request) {
  ComponentDialogShowing = true;
  PostMessageA(target, WM_TIMER, 1, 0);
  PostMessageA(target, WM_KEYDOWN, 'A', 1);
  PostThreadMessageA(mainThread, WM_QUIT, 7, 0);
  for (int i = 0; i < kUserMessages; ++i) PostMessageA(target, WM_USER, 0, 0);
  // Up to a minute: a loaded machine may keep the pump waiting long; the test decides by
  // what was dispatched, never by how soon.
  for (int i = 0; i < 6000 && (timers == 0 || userMessages < kUserMessages); ++i) Sleep(10);
  Sleep(50);
  ComponentDialogShowing = false;
  return RecordReport(request);
}

HWND CreateCountingWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "CaptureCountingWindow";
  RegisterClassA(&windowClass);
  return CreateWindowA("CaptureCountingWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                       windowClass.hInstance, nullptr);
}

TEST_F(DispatcherGui, TheWaitingMainThreadDispatchesMessagesButNoInputAndKeepsTheQuit) {
  target = CreateCountingWindow();
  mainThread = GetCurrentThreadId();
  ProcessExceptionProc = ShowADialog;
  Application->ProcessMessages();
  timers = keys = userMessages = 0;
  userMessageTimes.clear();
  try {
    throw EConvertError("while a dialog shows");
  } catch (const EConvertError&) {
    ExceptionManager(CaughtObject(), 0, TOutputChannel::Automatic, GetModuleHandleA(nullptr));
  }
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(timers, 1);
  EXPECT_EQ(keys, 0);
  const std::vector<int> passes = MessagesPerPass();
  EXPECT_EQ(userMessageTimes.size(), size_t{kUserMessages});
  EXPECT_GE(passes.size(), 3u);
  for (int count : passes) EXPECT_LE(count, 11);
  MSG message;
  const bool quit = PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && message.wParam == 7;
  EXPECT_TRUE(quit) << "the WM_QUIT dropped during the wait is posted again";
  DestroyWindow(target);
}

// A dialog's handling procedure that waits for a posted message to arrive: up to a minute
// where the waiting thread pumps (a loaded machine may take long), a moment where it must not.
int dialogWaitRounds = 0;

bool ShowADialogBriefly(const THandlingRequest& request) {
  ComponentDialogShowing = true;
  PostMessageA(target, WM_TIMER, 1, 0);
  for (int i = 0; i < dialogWaitRounds && timers == 0; ++i) Sleep(10);
  ComponentDialogShowing = false;
  return RecordReport(request);
}

template <class Raised>
void RaiseAndReport() {
  try {
    throw Raised("while a dialog shows");
  } catch (const Raised&) {
    ExceptionManager(CaughtObject(), 0, TOutputChannel::Automatic, GetModuleHandleA(nullptr));
  }
}

// Dispatching messages needs stack, which an overflowed thread may not have left.
TEST_F(DispatcherGui, TheWaitingMainThreadPumpsNothingAfterAStackOverflow) {
  target = CreateCountingWindow();
  ProcessExceptionProc = ShowADialogBriefly;
  Application->ProcessMessages();
  const struct {
    void (*Raise)();
    int Dispatched;
  } cases[] = {{RaiseAndReport<EConvertError>, 1}, {RaiseAndReport<EStackOverflow>, 0}};
  for (const auto& test : cases) {
    timers = 0;
    dialogWaitRounds = test.Dispatched ? 6000 : 30;
    test.Raise();
    EXPECT_EQ(timers, test.Dispatched);
    MSG message;
    while (PeekMessageA(&message, target, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  EXPECT_EQ(reports.size(), 2u);
  DestroyWindow(target);
}

}  // namespace

void CALLBACK CloseMessageBox(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND box = FindOwnWindow("#32770", nullptr)) PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(DispatcherGui, ShowExceptionOutsideTheApplicationHandlerIsReportedFirst) {
  for (bool result : {false, true}) {
    SCOPED_TRACE(result);
    reports.clear();
    handlingResult = result;
    // With the component's answer true the standard message box would follow: its
    // window is closed as soon as it appears.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, CloseMessageBox);
    Application->ShowException(EConvertError("shown"));
    KillTimer(nullptr, timer);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].ClassName, "EConvertError");
    EXPECT_EQ(reports[0].Channel, TOutputChannel::ApplicationHandler);
  }
}
