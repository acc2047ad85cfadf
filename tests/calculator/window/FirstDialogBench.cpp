// Time from an error's raise to its dialog in the real program: the first error of a run
// (nothing of the handling made yet), then the same error again. The raise is the Ask
// page's one failure (its week-mask list without a selection); the time runs from
// posting the command to the dialog "Error occurred" being visible and drawn (closed
// before its first paint, it would count as not shown and come again as a message box).
// Run by hand on a display under Wine:
//   cmake --build build/win32 --target FirstDialogBench && tools/wine-run.sh build/win32/tests/calculator/window/FirstDialogBench.exe
// An argument names another build of the program to time (a Windows path).
#include <windows.h>

#include <cstdio>
#include <string>

#include "QuilloryCommands.h"
#include "RunningProgram.h"

namespace {

constexpr int kErrors = 4;
constexpr int kDontSend = 1001;
constexpr double kGoalSeconds = 0.5;

double Seconds(const LARGE_INTEGER& from) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - from.QuadPart) / frequency.QuadPart;
}

// The component's dialog (not the message box of the same title), once drawn.
HWND DrawnDialog(DWORD processId) {
  for (HWND window : VisibleWindowsOf(processId))
    if (WindowText(window) == "Error occurred" && GetDlgItem(window, kDontSend) && !GetUpdateRect(window, nullptr, FALSE))
      return window;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  LARGE_INTEGER started;
  QueryPerformanceCounter(&started);
  RunningProgram program(false, argc > 1 ? argv[1] : QUILLORY_EXE);
  if (!program.Window()) {
    std::fprintf(stderr, "Quillory did not start\n");
    return 1;
  }
  std::printf("program's main window after %.3f s\n", Seconds(started));
  program.ShowPage(2);
  for (int error = 1; error <= kErrors; ++error) {
    SendMessageA(program.AskRowList("Monday"), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    LARGE_INTEGER raised;
    QueryPerformanceCounter(&raised);
    PostMessageA(program.Window(), WM_COMMAND, cmAskCalculate, 0);
    HWND dialog = nullptr;
    while (!(dialog = DrawnDialog(program.ProcessId())) && Seconds(raised) < 60) Sleep(1);
    const double seconds = Seconds(raised);
    std::printf("error %d: dialog after %.3f s (goal %.1f s: %.2f of it)\n", error, seconds, kGoalSeconds,
                seconds / kGoalSeconds);
    if (!dialog) return 1;
    PostMessageA(dialog, WM_COMMAND, kDontSend, 0);
    WaitUntilGone(dialog);
  }
  DeleteFileA((program.Base() + "Bin\\Quillory.vxf").c_str());
  return 0;
}
