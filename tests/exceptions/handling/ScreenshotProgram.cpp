// A windowed program built with the component, for screenshot_delivery_oracle.py: it shows
// a known window whose child has the keyboard focus, then raises an exception that
// nothing handles. Its options ask for no dialog, a screenshot, and an HTTP upload to the
// loopback port given. Where the window, the child and the cursor lie goes to
// "expected.txt" in the folder given, in the form screenshot_oracle.py reads.
// Usage: ScreenshotProgram.exe <port> <folder>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "capture/ComponentState.h"
#include "handling/ExceptionLog.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"
#include "support/KnownWindows.h"

namespace {

void UploadScreenshotsTo(int port) {
  TVeltrixModuleOptions& options = *RunningModuleOptions;
  options.SetExceptionDialogType(0);
  options.SetSaveLogFile(false);
  options.SetLogOptions(0);  // no duplicate count: every run is sent
  options.SetSendOptions(soAttachScreenshot);
  options.SetWebSendMode(1);
  options.SetWebURL("http://127.0.0.1/upload");
  options.SetWebPort(port);
}

// On the side of the screen away from the cursor, which the picture shows as well. Earlier
// programs on the display may have left the cursor at an edge, half off the picture.
HWND ShowKnownWindow(HWND& child) {
  SetCursorPos(400, 200);
  POINT cursor;
  GetCursorPos(&cursor);
  const int left = cursor.x < 640 ? 800 : 100;
  HWND window = CreateColouredWindow("ShotWindow", kKnownWindowColour, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST,
                                     {left, 300, left + 240, 460}, nullptr);
  child = CreateColouredWindow("ShotChild", kKnownChildColour, WS_CHILD | WS_VISIBLE, 0, {40, 40, 140, 100}, window);
  SetForegroundWindow(window);
  SetFocus(child);
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW)));
  LetWindowsPaint();
  return window;
}

void WriteExpected(const std::string& folder, HWND window, HWND child) {
  RECT desktop, windowRect, childRect;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(window, &windowRect);
  GetWindowRect(child, &childRect);
  POINT cursor;
  GetCursorPos(&cursor);
  ICONINFO arrow{};
  GetIconInfo(GetCursor(), &arrow);
  DeleteObject(arrow.hbmMask);
  if (arrow.hbmColor) DeleteObject(arrow.hbmColor);
  const POINT origin{desktop.left, desktop.top};
  std::ofstream(folder + "\\expected.txt")
      << "Screenshot.png " << desktop.right - desktop.left << " " << desktop.bottom - desktop.top << " "
      << RectText(windowRect, origin) << " " << RectText(childRect, origin) << " "
      << cursor.x - origin.x - static_cast<int>(arrow.xHotspot) << " "
      << cursor.y - origin.y - static_cast<int>(arrow.yHotspot) << "\n";
}

[[gnu::noinline]] void FailWithTheWindowShown() { throw EConvertError("the picture is taken now"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  ProgramModules().Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddComponentModules(ProgramModules());
  ProgramModules().Initialize();
  if (!RunningModuleOptions) return 3;
  UploadScreenshotsTo(std::atoi(argv[1]));
  HWND child = nullptr;
  HWND window = ShowKnownWindow(child);
  WriteExpected(argv[2], window, child);
  FailWithTheWindowShown();
  Halt(0);
}
