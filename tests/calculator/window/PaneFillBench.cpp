// How long the report pane takes to show and to clear the longest Ask report (the last
// day of every month the pickers can hold), in the real program, beside a bare rich edit
// of this process given the same text with and without a vertical scroll bar that stays.
// Run by hand under Wine; see tests/calculator/window/CMakeLists.txt.
#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <string>

#include "ProgramKeys.h"
#include "QuilloryCommands.h"
#include "RunningProgram.h"

namespace {

double Seconds(DWORD from) { return (GetTickCount() - from) / 1000.0; }

// Seconds to add the text to an empty rich edit of the pane's size, as the pane adds it.
double BareFill(const std::string& text, DWORD extraStyle) {
  HWND frame = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 780, 560, nullptr, nullptr,
                             nullptr, nullptr);
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "RichEdit20A", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | extraStyle, 0, 0,
                              760, 300, frame, nullptr, nullptr, nullptr);
  SendMessageA(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  SendMessageA(edit, EM_SETTARGETDEVICE, 0, 0);
  const DWORD start = GetTickCount();
  SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
  const double seconds = Seconds(start);
  DestroyWindow(frame);
  return seconds;
}

}  // namespace

int main() {
  LoadLibraryA("riched20.dll");
  RemoveProgramKeys();
  std::string text;
  {
    RunningProgram program(false);
    if (!program.Window()) return std::fprintf(stderr, "Quillory did not start\n"), 1;
    HWND range = GetParent(ChildWithText(program.Window(), "Static", "Between"));
    std::vector<HWND> dates = Descendants(range, "SysDateTimePick32");
    program.SetPickerTime(dates[0], MakeSystemTime(1752, 9, 14, 0, 0, 0));
    program.SetPickerTime(dates[1], MakeSystemTime(9999, 12, 31, 0, 0, 0));
    SendMessageA(program.AskRowList("last"), CB_SETCURSEL, 4, 0);  // "last" Day of every month
    DWORD start = GetTickCount();
    program.Command(cmAskCalculate);
    const double shown = Seconds(start);
    text = PaneText(program.Find("RichEdit20A"));
    start = GetTickCount();
    program.Command(cmClear);
    const double cleared = Seconds(start);
    std::printf("Quillory.exe, Ask of the last day of every month 1752-9999 (%zu characters):\n"
                "  %.1f s to show, %.1f s to clear\n", text.size(), shown, cleared);
    program.Close();
  }
  RemoveProgramKeys();
  std::string lines;
  for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const double fixedBar = BareFill(lines, ES_DISABLENOSCROLL), appearingBar = BareFill(lines, 0);
  std::printf("A bare rich edit given the same text:\n  %.1f s with a scroll bar that stays, %.1f s with one that "
              "appears (%.1fx)\n", fixedBar, appearingBar, appearingBar / fixedBar);
  return 0;
}
