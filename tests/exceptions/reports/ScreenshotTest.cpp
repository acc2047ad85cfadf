/*
 * Checks TScreenshot's sizes when capturing the whole desktop and the foreground window, and saves
 * both pictures. It also writes expected.txt with the window, child and cursor positions relative
 * to each picture, for screenshot_oracle.py to compare against the pixels. The test restores the
 * cursor and destroys its window at the end, because later tests share the display.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "reports/Screenshot.h"
#include "support/KnownWindows.h"

// Captures a known window under Wine and leaves the pictures, with where the window, the
// focused child and the cursor were, to screenshot_oracle.py.
namespace {

std::string Output(const char* name) { return std::string(SCREENSHOT_OUTPUT_FOLDER) + "/" + name; }

}  // namespace

TEST(Screenshot, CapturesWholeMonitorsOrTheForegroundWindowWithFocusFrameAndCursor) {
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  TScreenshot shot;
  // Without a focused child or cursor, the capture still covers the full desktop rectangle.
  shot.Capture(false, nullptr, nullptr);  // no window yet: the desktop
  EXPECT_EQ(shot.Width(), desktop.right - desktop.left);
  EXPECT_EQ(shot.Height(), desktop.bottom - desktop.top);

  HWND window = CreateColouredWindow("ShotWindow", kKnownWindowColour, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST,
                                     {400, 300, 640, 460}, nullptr);
  HWND child = CreateColouredWindow("ShotChild", kKnownChildColour, WS_CHILD | WS_VISIBLE, 0, {40, 40, 140, 100}, window);
  ASSERT_TRUE(window && child);
  SetForegroundWindow(window);
  POINT cursorBefore;
  GetCursorPos(&cursorBefore);  // the display is shared with the tests that follow
  // Puts the cursor inside the window so that it appears in the desktop picture.
  SetCursorPos(600, 420);
  LetWindowsPaint();

  HCURSOR arrow = LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
  ICONINFO arrowInfo{};
  ASSERT_TRUE(GetIconInfo(arrow, &arrowInfo));
  // GetIconInfo creates bitmaps that the caller owns. Only the hotspot is needed, so both bitmaps
  // are deleted at once.
  DeleteObject(arrowInfo.hbmMask);
  if (arrowInfo.hbmColor) DeleteObject(arrowInfo.hbmColor);
  POINT cursor;
  GetCursorPos(&cursor);

  RECT windowRect, childRect;
  GetWindowRect(window, &windowRect);
  GetWindowRect(child, &childRect);
  std::ofstream expected(Output("expected.txt"));
  const POINT screenOrigin{desktop.left, desktop.top}, windowOrigin{windowRect.left, windowRect.top};

  shot.Capture(false, child, arrow);
  EXPECT_EQ(shot.Width(), desktop.right - desktop.left);
  EXPECT_EQ(shot.Height(), desktop.bottom - desktop.top);
  ASSERT_TRUE(shot.SaveToFile(Output("desktop.png")));
  expected << "desktop.png " << shot.Width() << " " << shot.Height() << " " << RectText(windowRect, screenOrigin) << " "
           << RectText(childRect, screenOrigin) << " " << cursor.x - screenOrigin.x - int(arrowInfo.xHotspot) << " "
           << cursor.y - screenOrigin.y - int(arrowInfo.yHotspot) << "\n";

  shot.Capture(true, child, nullptr);
  EXPECT_EQ(shot.Width(), 240);
  EXPECT_EQ(shot.Height(), 160);
  ASSERT_TRUE(shot.SaveToFile(Output("foreground.png")));
  expected << "foreground.png 240 160 " << RectText(windowRect, windowOrigin) << " " << RectText(childRect, windowOrigin)
           << " -1 -1\n";

  // An empty path must make saving fail.
  EXPECT_FALSE(shot.SaveToFile(""));
  DestroyWindow(window);
  SetCursorPos(cursorBefore.x, cursorBefore.y);
}
