/*
 * Shows the component's exception, request and send-progress dialogs as the handling would, while
 * a TDriver thread finds each window by caption, reads or sets its controls, posts clicks and
 * keys, and closes it. The fixture deletes the ini file in the Windows directory, creates fresh
 * options with dialog, log and auto-close settings cleared, and resets the shared DialogReport so
 * that report blocks are collected into blocks_. Show sets DialogKind, starts the driver and then
 * runs the modal dialog on the test thread. The driver stores what it saw into locals that the
 * test checks once the dialog has returned. Subclasses preset options for the classic and the
 * detailed dialogs, and CallStackPage adds one module and stack entries for two threads.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixProcessesList.h"
#include "capture/VeltrixStackList.h"
#include "dialogs/DialogState.h"
#include "dialogs/ExceptionDialog.h"
#include "dialogs/RequestDialog.h"
#include "delivery/SendProgress.h"
#include "dialogs/SendProgressDialog.h"
#include "options/IniAccess.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"

// The exception dialogs shown as the handling procedure shows them, driven from a second
// thread through the windows' messages.

namespace {

// The message box test expects this text back verbatim from the box.
const std::string kMessage = "Access violation at address 0040A1B2 in module 'Quillory.exe'.";

// The arguments of one AddReportBlock call, kept so tests can check how many blocks were added and
// what they hold.
struct TBlock {
  int Number;
  std::string Title;
  TLabelledLines Lines;
};

// Stored e-mail, window geometry and column widths live in this file; it is deleted before and
// after each test, so nothing carries over between tests.
std::string VeltrixIniPath() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\Veltrix.ini";
}

std::string IniValue(const char* section, const char* key) {
  return ReadIniString(VeltrixIniFileName, section, key, "<none>");
}

RECT WindowRect(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

std::string ClassOf(HWND window) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool IsChildDialog(HWND window) { return ClassOf(window) == "#32770"; }

// A message in a read-only edit (it scrolls when its place is too small).
bool IsMessageText(HWND window) {
  // Only a read-only Edit counts. Such an edit shows its text in full unless it has a vertical
  // scroll bar, in which case its text is free to scroll.
  return ClassOf(window) == "Edit" && (GetWindowLongA(window, GWL_STYLE) & ES_READONLY);
}

bool ShowsWholeText(HWND window) {
  return ClassOf(window) == "Static" || (IsMessageText(window) && !(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL));
}

RECT DesktopWorkArea() {
  RECT area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// True when the intersection equals `inner`, meaning no part of inner lies outside outer.
bool Inside(const RECT& inner, const RECT& outer) {
  RECT both;
  IntersectRect(&both, &inner, &outer);
  return EqualRect(&both, &inner);
}

// Visible controls of a dialog must not overlap, and no text may be cut off.
void ExpectTidyLayout(HWND dialog) {
  std::vector<HWND> children;
  // Only visible children are checked, so controls hidden by the options may overlap freely.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child)) children.push_back(child);
  for (size_t i = 0; i < children.size(); ++i) {
    for (size_t j = i + 1; j < children.size(); ++j) {
      // A page is a child dialog placed over the tab control, so pairs that include one are not
      // compared.
      if (IsChildDialog(children[i]) || IsChildDialog(children[j])) continue;  // a page over its tab control
      RECT a = WindowRect(children[i]), b = WindowRect(children[j]), overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &a, &b))
          << GetDlgCtrlID(children[i]) << " overlaps " << GetDlgCtrlID(children[j]);
    }
    if (!ShowsWholeText(children[i])) continue;
    RECT client;
    GetClientRect(children[i], &client);
    HDC dc = GetDC(children[i]);
    // The control's own font is selected, so the text is measured as the control draws it.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(children[i], WM_GETFONT, 0, 0)));
    const std::string text = WindowText(children[i]);
    const bool breaksWords = IsMessageText(children[i]) || (GetWindowLongA(children[i], GWL_STYLE) & SS_EDITCONTROL);
    // The width is fixed to the client width. DT_CALCRECT then grows the bottom as lines wrap, and
    // grows the right edge past the client if a single word is too long.
    RECT needed{0, 0, client.right, 0};
    DrawTextA(dc, text.c_str(), -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | (breaksWords ? DT_EDITCONTROL : 0));
    SelectObject(dc, old);
    ReleaseDC(children[i], dc);
    EXPECT_LE(needed.bottom, client.bottom) << "text of " << GetDlgCtrlID(children[i]) << " cut: " << text;
    EXPECT_LE(needed.right, client.right) << "text of " << GetDlgCtrlID(children[i]) << " cut: " << text;
  }
  RECT dialogClient;
  GetClientRect(dialog, &dialogClient);
  // The client rectangle is mapped to screen coordinates to compare it with the children's window
  // rectangles.
  MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&dialogClient), 2);
  for (HWND child : children) {
    RECT rect = WindowRect(child), inside;
    IntersectRect(&inside, &rect, &dialogClient);
    EXPECT_TRUE(EqualRect(&inside, &rect)) << GetDlgCtrlID(child) << " leaves the window";
  }
}

class ExceptionDialogs : public testing::Test {
 protected:
  void SetUp() override {
    DeleteFileA(VeltrixIniPath().c_str());
    options_ = TVeltrixModuleOptions::Create("", false);
    options_->SetDialogOptions(0);
    options_->SetLogOptions(0);
    options_->SetAutoCloseTime(0);
    TDialogReport& report = DialogReport();
    report = TDialogReport{};
    // Dialogs read options through this pointer, so it must stay alive until TearDown resets the
    // report.
    report.Options = options_.get();
    report.ExceptionMessage = kMessage;
    // Every block the dialogs add lands in blocks_. The lambda captures this, so TearDown must
    // clear the report before the fixture goes away.
    report.AddReportBlock = [this](int number, const std::string& title, const TLabelledLines& lines) {
      blocks_.push_back({number, title, lines});
    };
    DialogKind = dkNone;
    // These globals record the choices made in the dialogs, and are reset so each test sees only
    // its own show's results.
    SendChosen = ScreenshotChosen = ClipboardChosen = TerminateChosen = ReShown = false;
  }
  void TearDown() override {
    DialogReport() = TDialogReport{};
    DeleteFileA(VeltrixIniPath().c_str());
  }

  // Shows the dialog of `kind` while `drive` acts on it from another thread.
  void Show(uint8_t kind, std::function<void()> drive) {
    DialogKind = kind;
    // The driver starts polling before the modal dialog exists. Its destructor runs after
    // ShowExceptionDialog returns and joins the thread. Until then, a driver that has finished
    // keeps cancelling this process's dialogs every 500, so a lost dialog cannot hang the test.
    TDriver driver(std::move(drive));
    ShowExceptionDialog(true);
  }

  std::unique_ptr<TVeltrixModuleOptions> options_;
  std::vector<TBlock> blocks_;
};

TEST_F(ExceptionDialogs, MessageBoxShowsTheMessageUnderTheTablesCaption) {
  // Customised text 3 becomes the window caption, which FindDialog matches exactly.
  options_->SetCustomizedText(3, "Quillory stopped");
  std::string shown;
  Show(dkMessageBox, [&] {
    HWND box = FindDialog("Quillory stopped");
    // A driver that cannot find its dialog cancels all dialogs, so Show returns and the
    // expectations fail instead of the test hanging.
    if (!box) return CloseEveryDialog();
    // 0xFFFF is the id the message box's text control is read by.
    shown = ItemText(box, 0xFFFF);
    SaveWindowPicture(box, "MessageBox");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(shown, kMessage);
  // Closing the box must reset DialogKind to dkNone.
  EXPECT_EQ(DialogKind, dkNone);
}

class ClassicDialog : public ExceptionDialogs {
 protected:
  void SetUp() override {
    ExceptionDialogs::SetUp();
    // Send mode 1 makes the dialog offer sending. loAskReproduceSteps adds the description field,
    // 109; text 26 is the header shown in 102.
    options_->SetEmailSendMode(1);
    options_->SetDialogOptions(doOfferSending | doShowDetails);
    options_->SetLogOptions(loAskReproduceSteps);
    options_->SetCustomizedText(3, "Quillory - error");
    options_->SetCustomizedText(26, "Quillory ran into a problem and is sorry for it.");
  }
};

TEST_F(ClassicDialog, RefusesAnAddressWithoutDotThenStoresTheGoodOne) {
  std::string header, refusal, reloaded;
  bool stayedOpen = false;
  Show(dkClassic, [&] {
    HWND dialog = FindDialog("Quillory - error");
    if (!dialog) return CloseEveryDialog();
    header = ItemText(dialog, 102);
    SaveWindowPicture(dialog, "ClassicDialog");
    ExpectTidyLayout(dialog);
    // "a@b" has no dot, so pressing send (1000) must bring up the "Error." box and leave the
    // dialog open.
    SetDlgItemTextA(dialog, 111, "a@b");
    SetDlgItemTextA(dialog, 109, "  pressed Add twice  ");
    ClickButton(dialog, 1000);
    HWND box = FindDialog("Error.");
    if (!box) return CloseEveryDialog();
    refusal = ItemText(box, 0xFFFF);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Waits until the box is gone before judging whether the dialog stayed open, because checking
    // while the box is up would say nothing.
    WaitUntil([&] { return !IsWindow(box); });
    stayedOpen = IsWindowVisible(dialog);
    SetDlgItemTextA(dialog, 111, "me@example.com");
    // A second press with a good address must choose sending, and must add the description only
    // once.
    ClickButton(dialog, 1000);
  });
  EXPECT_EQ(header, "Quillory ran into a problem and is sorry for it.");
  EXPECT_EQ(refusal, "Invalid email.");
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(SendChosen);
  EXPECT_EQ(DialogKind, dkNone);
  // The accepted address is stored under User/Email.
  EXPECT_EQ(IniValue("User", "Email"), "me@example.com");
  ASSERT_EQ(blocks_.size(), 1u);
  EXPECT_EQ(blocks_[0].Number, 7);
  EXPECT_EQ(blocks_[0].Title, "Request");
  // The description becomes block 7, "Request", with the spaces around it trimmed.
  EXPECT_EQ(blocks_[0].Lines, (TLabelledLines{{"", "pressed Add twice"}}));

  Show(dkClassic, [&] {
    HWND dialog = FindDialog("Quillory - error");
    if (!dialog) return CloseEveryDialog();
    // The second show must offer the stored address again. Closing with 1001 must not choose
    // sending.
    reloaded = ItemText(dialog, 111);
    ClickButton(dialog, 1001);
  });
  EXPECT_EQ(reloaded, "me@example.com");
  EXPECT_FALSE(SendChosen);
}

// A handler that vetoes the terminate request makes the same dialog show again; the
// description typed the first time is in the report once.
TEST_F(ClassicDialog, ShowsAgainAfterATerminateVetoAndAddsTheDescriptionOnce) {
  // With terminate operation 1 and one handled exception, closing asks the handler each time, and
  // the first veto makes the dialog show again.
  options_->SetTerminateBtnOperation(1);
  DialogReport().HandledExceptionCount = 1;
  int vetoes = 0;
  DialogReport().TerminateActionEvent = [&](bool& terminate) {
    if (vetoes++ == 0) terminate = false;
  };
  std::vector<HWND> shown;
  Show(dkClassic, [&] {
    for (int showing = 0; showing < 2; ++showing) {
      HWND dialog = FindDialog("Quillory - error");
      if (!dialog) return CloseEveryDialog();
      shown.push_back(dialog);
      SetDlgItemTextA(dialog, 109, "typed once");
      ClickButton(dialog, 104);
      ClickButton(dialog, 1001);
      // The closing window must be gone before the next round, or FindDialog could return it a
      // second time.
      WaitUntil([&] { return !IsWindow(dialog); });
    }
  });
  EXPECT_EQ(shown.size(), 2u);
  // Two vetoes counted means the event ran on both closes; the second call leaves terminate as it
  // is, so TerminateChosen ends true.
  EXPECT_EQ(vetoes, 2);
  EXPECT_TRUE(TerminateChosen);
  // The description was typed into both shows but must be added to the report only once.
  EXPECT_EQ(blocks_.size(), 1u);
}

TEST_F(ClassicDialog, WithoutASendMethodOffersOnlyOK) {
  options_->SetEmailSendMode(0);
  bool sendShown = true, okDefault = false;
  std::string ok;
  Show(dkClassic, [&] {
    HWND dialog = FindDialog("Quillory - error");
    if (!dialog) return CloseEveryDialog();
    sendShown = IsWindowVisible(GetDlgItem(dialog, 1000));
    // DM_GETDEFID carries the default button's id in its low word.
    okDefault = LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)) == 1001;
    ok = ItemText(dialog, 1001);
    ClickButton(dialog, 1001);
  });
  EXPECT_FALSE(sendShown);
  EXPECT_TRUE(okDefault);
  EXPECT_EQ(ok, "&OK");
}

// Auto-close asks the dialog to close once; the refused address's box then waits for its
// answer, which counts as input, and only then the count starts again.
TEST_F(ClassicDialog, AutoCloseAsksOnceAndWaitsForTheAnswerToTheRefusal) {
  // Auto-close time 1. After the address is typed, auto-close tries to close the dialog, which
  // refuses the address and shows the "Error." box.
  options_->SetAutoCloseTime(1);
  int mostBoxes = 0;
  bool closedAfterAnswer = false;
  Show(dkClassic, [&] {
    HWND dialog = FindDialog("Quillory - error");
    if (!dialog) return CloseEveryDialog();
    SetDlgItemTextA(dialog, 111, "nobody");
    HWND box = FindDialog("Error.", 10000);
    if (!box) return CloseEveryDialog();
    // Three more auto-close periods with the box unanswered.
    WaitUntil([&] { mostBoxes = std::max(mostBoxes, CountDialogs("Error.")); return false; }, 3500);
    // With the address cleared, answering the box lets the next auto-close period actually close
    // the dialog.
    SetDlgItemTextA(dialog, 111, "");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    closedAfterAnswer = WaitUntil([&] { return !IsWindow(dialog); });
  });
  EXPECT_EQ(mostBoxes, 1);
  EXPECT_TRUE(closedAfterAnswer);
  EXPECT_EQ(DialogKind, dkNone);
}

// A message of many lines scrolls inside the window: neither dialog is taller than the
// work area, and the buttons stay on it.
TEST_F(ClassicDialog, ALongMessageScrollsInsideWindowsThatFitTheWorkArea) {
  std::string message;
  // 90 CRLF-terminated lines, far taller than any work area.
  for (int line = 1; line <= 90; ++line) message += "Line " + std::to_string(line) + " of the message\r\n";
  DialogReport().ExceptionMessage = message;
  // Copy-to-clipboard adds a button, so the layout must still fit with it.
  options_->SetDialogOptions(doOfferSending | doShowDetails | doShowCopyToClipboard);
  struct TCase {
    uint8_t Kind;
    int MessageId, CloseId;
    const char* Picture;
  };
  // The classic dialog shows the message in 103 and closes with 1001; the detailed dialog uses 101
  // and closes with IDCANCEL.
  for (const TCase& c : {TCase{dkClassic, 103, 1001, "ClassicLongMessage"},
                         TCase{dkDetailed, 101, IDCANCEL, "DetailedCompactLongMessage90Lines"}}) {
    RECT window{};
    bool scrolls = false;
    int lines = 0, firstShown = -1;
    Show(c.Kind, [&] {
      HWND dialog = FindDialog("Quillory - error");
      if (!dialog) return CloseEveryDialog();
      window = WindowRect(dialog);
      HWND text = GetDlgItem(dialog, c.MessageId);
      // The message edit must scroll inside the dialog rather than grow the window past the work
      // area.
      scrolls = GetWindowLongA(text, GWL_STYLE) & WS_VSCROLL;
      lines = static_cast<int>(SendMessageA(text, EM_GETLINECOUNT, 0, 0));
      firstShown = static_cast<int>(SendMessageA(text, EM_GETFIRSTVISIBLELINE, 0, 0));
      SaveWindowPicture(dialog, c.Picture);
      ExpectTidyLayout(dialog);
      ClickButton(dialog, c.CloseId);
    });
    EXPECT_TRUE(Inside(window, DesktopWorkArea())) << c.Picture << ": " << window.left << "," << window.top << ","
                                                   << window.right << "," << window.bottom;
    EXPECT_TRUE(scrolls) << c.Picture;
    EXPECT_GE(lines, 90) << c.Picture;
    // The first visible line must be 0, meaning the edit opens at the top of the message.
    EXPECT_EQ(firstShown, 0) << c.Picture;
  }
}

// "click here." ends the classic dialog and asks for the detailed one, which the handling
// then shows again: detailed from the start, without its Details button.
TEST_F(ClassicDialog, LinkOpensTheDetailedDialogInDetailedModeKeepingWhatWasTyped) {
  Show(dkClassic, [&] {
    HWND dialog = FindDialog("Quillory - error");
    if (!dialog) return CloseEveryDialog();
    SetDlgItemTextA(dialog, 109, "pressed Add");
    SetDlgItemTextA(dialog, 111, "me@example.com");
    RECT label = WindowRect(GetDlgItem(dialog, 107));
    // The label rectangle is converted from screen to the dialog's client coordinates, which is
    // what mouse messages expect.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&label), 2);
    // The link lies just right of label 107: the click lands 6 past its right edge, at its
    // vertical middle, and a mouse move comes first as the pointer would.
    const LPARAM point = MAKELPARAM(label.right + 6, (label.top + label.bottom) / 2);
    PostMessageA(dialog, WM_MOUSEMOVE, 0, point);
    PostMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(dialog, WM_LBUTTONUP, 0, point);
  });
  // The link ends the classic dialog with DialogKind set to dkDetailed, after storing the e-mail
  // and adding the description block.
  ASSERT_EQ(DialogKind, dkDetailed);
  EXPECT_EQ(IniValue("User", "Email"), "me@example.com");
  ASSERT_EQ(blocks_.size(), 1u);
  EXPECT_EQ(blocks_[0].Lines, (TLabelledLines{{"", "pressed Add"}}));
  // Marks the next show as the re-show, which must open with the tabs visible and the Details
  // button (4) hidden.
  ReShown = true;
  bool tabsShown = false, detailsShown = true;
  options_->SetCustomizedText(3, "Quillory - details");
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    tabsShown = IsWindowVisible(GetDlgItem(dialog, 1000));
    detailsShown = IsWindowVisible(GetDlgItem(dialog, 4));
    ClickButton(dialog, IDCANCEL);
  });
  EXPECT_TRUE(tabsShown);
  EXPECT_FALSE(detailsShown);
}

class DetailedDialog : public ExceptionDialogs {
 protected:
  void SetUp() override {
    ExceptionDialogs::SetUp();
    options_->SetCustomizedText(3, "Quillory - details");
    // Gives the General page text to show.
    DialogReport().GeneralSectionText = "General:\r\n1.1 Date      : 2026-12-12\r\n";
  }
  // The open page: the one child dialog.
  static HWND Page(HWND dialog) {
    // EnumChildWindows also walks grandchildren; the first child dialog found is taken as the open
    // page.
    HWND page = nullptr;
    EnumChildWindows(dialog, KeepChildDialog, reinterpret_cast<LPARAM>(&page));
    return page;
  }
  // Stores the first child dialog through the LPARAM and returns FALSE to stop the walk.
  static BOOL CALLBACK KeepChildDialog(HWND child, LPARAM page) {
    if (!IsChildDialog(child)) return TRUE;
    *reinterpret_cast<HWND*>(page) = child;
    return FALSE;
  }
  static int CurrentTab(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageA(dialog, 1000, TCM_GETCURSEL, 0, 0));
  }
  // The dialog's thread has handled the click, and so opened the page, once the tab
  // control answers with the new tab.
  static void ClickTab(HWND dialog, int tab) {
    HWND tabs = GetDlgItem(dialog, 1000);
    RECT rect{};
    // TCM_GETITEMRECT gives the tab's rectangle in the tab control's client coordinates, the same
    // ones ClickAt posts.
    SendMessageA(tabs, TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&rect));
    ClickAt(tabs, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // The click is posted, so it is waited for: the current tab changes only once the dialog's
    // thread has handled it.
    WaitUntil([&] { return CurrentTab(dialog) == tab; });
  }
};

// A stored size too small to paint (the window then never showed again), or larger than
// the screen, is fitted to a usable size in the work area; the window cannot be made
// smaller than a size at which every control still fits.
TEST_F(DetailedDialog, FitsAStoredSizeToTheWorkAreaAndKeepsAUsableSize) {
  options_->SetEmailSendMode(1);
  options_->SetDialogOptions(doDetailsExpanded | doOfferSending | doShowCopyToClipboard | doShowDetails);
  std::vector<std::string> warnings;
  DialogReport().InternalWarning = [&](const std::string& warning) { warnings.push_back(warning); };
  struct TCase {
    const char *Width, *Height, *Left, *Top;
  };
  for (const TCase& c : {TCase{"745", "7", "10", "10"}, TCase{"27", "468", "10", "10"},
                         TCase{"99999", "99999999999", "-400", "-400"}, TCase{"745", "468", "5000", "5000"}}) {
    WriteIniString(VeltrixIniFileName, "Coordinates", "Width", c.Width);
    WriteIniString(VeltrixIniFileName, "Coordinates", "Height", c.Height);
    WriteIniString(VeltrixIniFileName, "Coordinates", "Left", c.Left);
    WriteIniString(VeltrixIniFileName, "Coordinates", "Top", c.Top);
    RECT shown{};
    int smallestPageHeight = 0;
    Show(dkDetailed, [&] {
      HWND dialog = FindDialog("Quillory - details");
      // The tab control must exist, which shows that the dialog opened expanded.
      if (!dialog || !IsWindow(GetDlgItem(dialog, 1000))) return CloseEveryDialog();
      shown = WindowRect(dialog);
      ExpectTidyLayout(dialog);
      MINMAXINFO limits{};
      // The dialog is asked for its own limits and then sized to the smallest tracking size; at
      // that size the layout must still be tidy and the page at least 100 high.
      SendMessageA(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
      SetWindowPos(dialog, nullptr, 0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y, SWP_NOMOVE | SWP_NOZORDER);
      SaveWindowPicture(dialog, "DetailedSmallest");
      ExpectTidyLayout(dialog);
      const RECT page = WindowRect(Page(dialog));
      smallestPageHeight = page.bottom - page.top;
      ClickButton(dialog, IDCANCEL);
    });
    EXPECT_TRUE(Inside(shown, DesktopWorkArea())) << c.Width << "x" << c.Height << ": " << shown.left << ","
                                                  << shown.top << "," << shown.right << "," << shown.bottom;
    EXPECT_GE(shown.bottom - shown.top, 200) << c.Height;
    EXPECT_GE(smallestPageHeight, 100) << c.Height;
  }
  // None of these stored values may be reported as an internal warning.
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

// Tab and Shift+Tab reach every control, the page's own included; Ctrl+Tab and
// Ctrl+Shift+Tab change pages; Esc and Enter in the report text act as in any dialog.
TEST_F(DetailedDialog, KeyboardReachesEveryControlAndChangesPages) {
  options_->SetDialogOptions(doDetailsExpanded | doShowDetails);
  for (const WORD closingKey : {VK_ESCAPE, VK_RETURN}) {
    std::set<int> forward, backward;
    std::vector<std::string> titles;
    bool focusInText = false, closed = false;
    Show(dkDetailed, [&] {
      HWND dialog = FindDialog("Quillory - details");
      // The dialog must be foreground, because SendInput goes to the foreground window.
      if (!dialog || !WaitUntil([&] { return GetForegroundWindow() == dialog; })) return CloseEveryDialog();
      auto press = [&](std::initializer_list<WORD> keys) {
        HWND before = FocusOf(dialog);
        PressKeys(keys);
        // Waits for the focus to move, so that each key press is counted once.
        WaitUntil([&] { return FocusOf(dialog) != before; }, 2000);
        return GetDlgCtrlID(FocusOf(dialog));
      };
      // Six presses each way must reach Cancel, Details (4), the tab control (1000) and the page's
      // text (103).
      for (int i = 0; i < 6; ++i) forward.insert(press({VK_TAB}));
      for (int i = 0; i < 6; ++i) backward.insert(press({VK_SHIFT, VK_TAB}));
      // Moves the focus into the page's text, from which Ctrl+Tab must still change pages.
      for (int i = 0; i < 6 && FocusOf(dialog) != GetDlgItem(Page(dialog), 103); ++i) press({VK_TAB});
      for (const int tab : {1, 0}) {
        if (tab == 1) PressKeys({VK_CONTROL, VK_TAB});
        else PressKeys({VK_CONTROL, VK_SHIFT, VK_TAB});
        // The focus must land in the new page's text (103) after each page change.
        WaitUntil([&] { return CurrentTab(dialog) == tab && FocusOf(dialog) == GetDlgItem(Page(dialog), 103); }, 2000);
        titles.push_back(ItemText(Page(dialog), 102));
      }
      focusInText = FocusOf(dialog) == GetDlgItem(Page(dialog), 103);
      SaveWindowPicture(dialog, "DetailedKeyboardFocus");
      // Esc, and also Enter in a multi-line text, must close the dialog as in any dialog.
      PressKeys({closingKey});
      closed = WaitUntil([&] { return !IsWindow(dialog); }, 5000);
    });
    const std::set<int> everyControl{IDCANCEL, 4, 1000, 103};
    auto reachesEveryControl = [&](const std::set<int>& reached) {
      return std::includes(reached.begin(), reached.end(), everyControl.begin(), everyControl.end());
    };
    EXPECT_TRUE(reachesEveryControl(forward)) << closingKey;
    EXPECT_TRUE(reachesEveryControl(backward)) << closingKey;
    EXPECT_EQ(titles, (std::vector<std::string>{"Call Stack Information", "General Information"}));
    EXPECT_TRUE(focusInText);
    EXPECT_TRUE(closed) << closingKey;
    EXPECT_EQ(DialogKind, dkNone);
  }
}

// The colour on the screen at a point of the window's client area.
COLORREF ScreenColour(HWND window, int x, int y) {
  // The colour is read from the screen, so it is what is actually displayed at that point.
  POINT point{x, y};
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// In the styled look the tab strip, beside the tabs and inside an unselected one, has the
// dialog's background.
TEST_F(DetailedDialog, MapsTabsToPagesWhenTheModulesPagesAreOff) {
  options_->SetDialogOptions(doDetailsExpanded | doOwnPainting);  // and the styled look
  options_->SetLogOptions(loAssemblerAndCPU);
  // Active page 4 opens the third tab: page numbers are not tab indexes when the modules pages are
  // off.
  options_->SetActivePage(4);
  options_->SetCustomizedText(15, "Registers");
  std::vector<std::string> titles, tabs;
  COLORREF strip = 0, tab = 0;
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    HWND tabControl = GetDlgItem(dialog, 1000);
    RECT last{}, first{};
    SendMessageA(tabControl, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&last));
    SendMessageA(tabControl, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // Painted now: the dialog's own background shows through until the control paints.
    RedrawWindow(tabControl, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // Sampled 20 right of the last tab, on the bare strip, and 4 inside the first tab, which is
    // unselected.
    strip = ScreenColour(tabControl, last.right + 20, (last.top + last.bottom) / 2);
    tab = ScreenColour(tabControl, first.left + 4, (first.top + first.bottom) / 2);
    for (int i = 0; i < 4; ++i) {
      char text[64] = {};
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(tabControl, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
      tabs.push_back(text);
    }
    titles.push_back(ItemText(Page(dialog), 102));
    SaveWindowPicture(dialog, "DetailedAssemblerPage");
    ExpectTidyLayout(dialog);
    // The fourth tab, captioned "Registers" by text 15, opens the page titled "CPU Information".
    ClickTab(dialog, 3);
    titles.push_back(ItemText(Page(dialog), 102));
    ClickTab(dialog, 0);
    titles.push_back(ItemText(Page(dialog), 102));
    SaveWindowPicture(dialog, "DetailedGeneralPage");
    ClickButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Call Stack", "Assembler", "Registers"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"Assembler Information", "CPU Information", "General Information"}));
  // The strip and the unselected tab must both show the dialog's background colour.
  EXPECT_EQ(strip, RGB(212, 208, 200));
  EXPECT_EQ(tab, RGB(212, 208, 200));
  EXPECT_EQ(DialogKind, dkNone);
}

TEST_F(DetailedDialog, ShowsAnExceptionMessageHoldingRtfLiterally) {
  const std::string message = "Bad {\\rtf1\\ansi {\\b bold}} \\par {braces} C:\\Temp";
  DialogReport().GeneralSectionText = "Exception:\r\n2.1 Message   : " + message + "\r\n";
  options_->SetDialogOptions(doDetailsExpanded);
  std::string shown;
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    shown = ItemText(Page(dialog), 103);
    ClickButton(dialog, IDCANCEL);
  });
  // The RTF markup, braces and backslashes must appear in the page's text exactly as given, not be
  // interpreted.
  EXPECT_NE(shown.find("2.1 Message   : " + message), std::string::npos) << shown;
}

TEST_F(DetailedDialog, KeepsItsGeometryAndFitsAStoredOneToTheScreen) {
  options_->SetDialogOptions(doDetailsExpanded);
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    // The geometry is set while the dialog is open; closing it must store all four values under
    // Coordinates.
    SetWindowPos(dialog, nullptr, 100, 120, 700, 500, SWP_NOZORDER);
    ClickButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(IniValue("Coordinates", "Left"), "100");
  EXPECT_EQ(IniValue("Coordinates", "Top"), "120");
  EXPECT_EQ(IniValue("Coordinates", "Width"), "700");
  EXPECT_EQ(IniValue("Coordinates", "Height"), "500");

  struct TCase {
    const char *Left, *Top, *Width;
    RECT Expected;
  };
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  // Left -50 is moved to 0. Left 900 with width 700 is moved to end at the screen edge: 580..1280
  // on a 1280 screen. An unreadable "x1" is centred: 290..990 on 1280. The height 500 stored
  // earlier still applies.
  for (const TCase& c : {TCase{"100", "120", "700", {100, 120, 800, 620}},
                         TCase{"-50", "120", "700", {0, 120, 700, 620}},
                         TCase{"900", "120", "700", {screen - 700, 120, screen, 620}},
                         TCase{"x1", "120", "700", {(screen - 700) / 2, 120, (screen - 700) / 2 + 700, 620}}}) {
    WriteIniString(VeltrixIniFileName, "Coordinates", "Left", c.Left);
    WriteIniString(VeltrixIniFileName, "Coordinates", "Top", c.Top);
    WriteIniString(VeltrixIniFileName, "Coordinates", "Width", c.Width);
    RECT shown{};
    Show(dkDetailed, [&] {
      HWND dialog = FindDialog("Quillory - details");
      if (!dialog) return CloseEveryDialog();
      shown = WindowRect(dialog);
      ClickButton(dialog, IDCANCEL);
    });
    EXPECT_TRUE(EqualRect(&shown, &c.Expected)) << "Left " << c.Left << ": " << shown.left << "," << shown.top << ","
                                                << shown.right << "," << shown.bottom;
  }
}

TEST_F(DetailedDialog, ClosesAfterTheAutoCloseTimeUnlessTheUserClicks) {
  options_->SetAutoCloseTime(2);
  bool openWhileClicking = false, closedAlone = false;
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    SaveWindowPicture(dialog, "DetailedCompact");
    ExpectTidyLayout(dialog);
    // Twelve clicks 200 apart take about 2.4, longer than the auto-close time of 2, so each click
    // must restart the count.
    for (int i = 0; i < 12; ++i) {
      ClickAt(dialog, 10, 60);
      Sleep(200);
    }
    openWhileClicking = IsWindow(dialog);
    closedAlone = WaitUntil([&] { return !IsWindow(dialog); }, 30000);
    // If it never closed by itself, it is cancelled so the test cannot hang.
    if (!closedAlone) CloseEveryDialog();
  });
  EXPECT_TRUE(openWhileClicking);
  EXPECT_TRUE(closedAlone);
  EXPECT_EQ(DialogKind, dkNone);
}

TEST_F(DetailedDialog, OffersTerminateFromTheExceptionAfterTheConfiguredCount) {
  options_->SetTerminateBtnOperation(1);
  options_->SetTerminateBtnAfter(1);
  for (const int handled : {1, 2}) {
    DialogReport().HandledExceptionCount = handled;
    bool terminateShown = false;
    Show(dkDetailed, [&] {
      HWND dialog = FindDialog("Quillory - details");
      if (!dialog) return CloseEveryDialog();
      // Button 3 must be hidden at a handled count of 1 and shown at 2 when the setting is 1.
      terminateShown = IsWindowVisible(GetDlgItem(dialog, 3));
      ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(terminateShown, handled == 2) << handled;
  }
}

TEST_F(DetailedDialog, CompactWindowWrapsAVeryLongMessage) {
  // 300 'W's without a space: the message can only wrap inside the word.
  DialogReport().ExceptionMessage = "Overflow in " + std::string(300, 'W') + " while counting";
  RECT window{}, text{};
  int lineHeight = 0;
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    window = WindowRect(dialog);
    text = WindowRect(GetDlgItem(dialog, 101));
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, 101, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    lineHeight = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    SaveWindowPicture(dialog, "DetailedCompactLongMessage");
    ExpectTidyLayout(dialog);
    ClickButton(dialog, IDCANCEL);
  });
  EXPECT_LE(window.right - window.left, 640);
  // The window must stay within 640 wide, with the message taking at least three lines instead.
  EXPECT_GE(text.bottom - text.top, 3 * lineHeight);
}

// The custom button's handlers decide whether the dialog closes.
TEST_F(DetailedDialog, CustomButtonClosesTheDialogWhenAHandlerAsks) {
  options_->SetDialogOptions(doShowHelp);
  options_->SetCustomizedText(21, "&Support");
  int clicks = 0;
  // The handler asks to close only on the second click.
  DialogReport().CustomButtonEvent = [&](bool& closeDialog) { closeDialog = ++clicks == 2; };
  std::string caption;
  bool openAfterFirst = false;
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    caption = ItemText(dialog, 5);
    // The first click is sent, not posted, so the handler has already run when visibility is
    // checked.
    SendMessageA(GetDlgItem(dialog, 5), BM_CLICK, 0, 0);
    openAfterFirst = IsWindowVisible(dialog);
    ClickButton(dialog, 5);
  });
  EXPECT_EQ(caption, "&Support");
  EXPECT_TRUE(openAfterFirst);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(DialogKind, dkNone);
}

TEST_F(DetailedDialog, ModulesPageKeepsItsColumnWidths) {
  TVeltrixModulesList modules;
  auto module = std::make_unique<TVeltrixModuleInfo>();
  module->Handle = 0x400000;
  module->FileName = "C:\\Quillory\\Bin\\Quillory.exe";
  modules.Add(std::move(module));
  DialogReport().Modules = &modules;
  options_->SetDialogOptions(doDetailsExpanded);
  options_->SetLogOptions(loModulesAndProcesses);
  options_->SetActivePage(2);
  std::vector<int> reopened;
  for (int showing = 0; showing < 2; ++showing) {
    Show(dkDetailed, [&] {
      HWND dialog = FindDialog("Quillory - details");
      if (!dialog) return CloseEveryDialog();
      HWND list = GetDlgItem(Page(dialog), 103);
      if (showing == 0) {
        // Widths set by the user on the modules page, in columns 5 and 6.
        SendMessageA(list, LVM_SETCOLUMNWIDTH, 5, 111);  // Modified
        SendMessageA(list, LVM_SETCOLUMNWIDTH, 6, 333);  // Path
      } else {
        for (int column : {5, 6}) reopened.push_back(static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0)));
      }
      ClickButton(dialog, IDCANCEL);
    });
  }
  // The stored keys are numbered one above the column index: column 5 is ColMod6, column 6 is
  // ColMod5.
  EXPECT_EQ(IniValue("Coordinates", "ColMod6"), "111");
  EXPECT_EQ(IniValue("Coordinates", "ColMod5"), "333");
  EXPECT_EQ(reopened, (std::vector<int>{111, 333}));
}

// A window of the program that existed when the dialog opened cannot keep the foreground,
// unless the dialog is kept on top anyway. (Other programs on the display may take the
// foreground meanwhile: only what the dialog does is checked.)
TEST_F(DetailedDialog, TakesTheForegroundBackFromTheProgramsOlderWindows) {
  for (const bool keepOnTop : {false, true}) {
    options_->SetDialogOptions(keepOnTop ? doTopMost : 0);
    // Created on the test thread before the dialog opens, so it counts as an older window of the
    // program.
    HWND older = CreateWindowExA(0, "STATIC", "program window", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND foreground = nullptr, dialogShown = nullptr;
    Show(dkDetailed, [&] {
      dialogShown = FindDialog("Quillory - details");
      if (!dialogShown) return CloseEveryDialog();
      SetForegroundWindow(older);  // done by the older window's thread
      WaitUntil([&] { return GetForegroundWindow() == older; }, 1000);
      // Waits for older to gain the foreground, then for it to lose it again. Without topmost, the
      // dialog must take the foreground back. With topmost the dialog stays above anyway, so it
      // must not take the foreground.
      WaitUntil([&] { return GetForegroundWindow() != older; }, 1000);
      foreground = GetForegroundWindow();
      ClickButton(dialogShown, IDCANCEL);
    });
    DestroyWindow(older);
    if (keepOnTop) EXPECT_NE(foreground, dialogShown);
    else EXPECT_NE(foreground, older);
  }
}

// Two threads' call stacks: a caption row for each, an empty row between them.
class CallStackPage : public DetailedDialog {
 protected:
  void SetUp() override {
    DetailedDialog::SetUp();
    auto module = std::make_unique<TVeltrixModuleInfo>();
    module->Handle = 0x400000;
    module->FileSize = 0x100000;
    module->FileName = "C:\\Quillory\\Bin\\Quillory.exe";
    module->Kind = TModuleKind::Executable;
    module->OptionDataDateTime = 46000.5;
    modules_.Add(std::move(module));
    // Thread 10 has three entries, the first on the error line; thread 20 has two.
    AddEntry(10, true, true, 0x401000, "QuilloryForm", 120, 3);
    AddEntry(10, true, false, 0x402000, "Calendar", 45, 0);
    AddEntry(10, true, false, 0x403000, "Application", 7, 1);
    AddEntry(20, true, false, 0x404000, "Thread", 88, 2);
    AddEntry(20, true, false, 0x405000, "Thread", 89, 0);
    DialogReport().CallStack = &stack_;
    DialogReport().Modules = &modules_;
    DialogReport().ComponentModuleFileName = "Quillory.exe";
    options_->SetDialogOptions(doDetailsExpanded);
    // Active page 1 opens the call stack.
    options_->SetActivePage(1);
  }
  void AddEntry(uint32_t thread, bool running, bool error, uint32_t address, const char* unit, int line, int offset) {
    auto entry = std::make_unique<TVeltrixStackEntry>();
    entry->EntryKind = TStackEntryKind::LineKnown;
    entry->ModuleInfo = modules_.Items(0);
    entry->ThreadID = thread;
    entry->RunningThreadFlag = running;
    entry->ErrorLineFlag = error;
    entry->Address = address;
    entry->UnitName = unit;
    entry->ProcedureName = "Run";
    entry->LineNumber = line;
    entry->LineOffset = offset;
    stack_.Add(std::move(entry));
  }
  static std::string RowText(HWND list, int row, int column) {
    char text[512] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  static std::vector<std::string> Rows(HWND list) {
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) rows.push_back(RowText(list, i, 2));
    return rows;
  }
  static void ClickRow(HWND list, int index, int x, bool twice = false) {
    // LVM_GETITEMRECT takes the kind of rectangle in the left field.
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    // Clicks x in from the row's left edge, 7 down; the Sleep gives the list time to handle the
    // posted click.
    ClickAt(list, rect.left + x, rect.top + 7, twice);
    Sleep(300);
  }

  TVeltrixStackList stack_;
  TVeltrixModulesList modules_;
};

TEST_F(CallStackPage, CollapsesAndExpandsAThreadKeepingTheRowOrder) {
  std::vector<std::string> before, collapsed, besideSign, expanded;
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    HWND list = GetDlgItem(Page(dialog), 103);
    before = Rows(list);
    SaveWindowPicture(dialog, "DetailedCallStackPage");
    // x = 7 hits the collapse sign of thread 10's caption row. The expected rows keep thread 20's
    // caption, the empty row and its entries in their order.
    ClickRow(list, 0, 7);
    collapsed = Rows(list);
    // A click on the same row far from the sign must change nothing.
    ClickRow(list, 0, 200);
    besideSign = Rows(list);
    ClickRow(list, 0, 7);
    expanded = Rows(list);
    ClickButton(dialog, IDCANCEL);
  });
  const std::vector<std::string> all{"", "QuilloryForm", "Calendar", "Application", "", "", "Thread", "Thread"};
  EXPECT_EQ(before, all);
  EXPECT_EQ(collapsed, (std::vector<std::string>{"", "", "", "Thread", "Thread"}));
  EXPECT_EQ(besideSign, collapsed);
  EXPECT_EQ(expanded, all);
}

// Every title and text of the lists fits its column at the default widths: the rows draw
// the first column's text from 20 pixels in and to 2 pixels off its right edge (thread
// rows' addresses indented further), the others' 6 pixels in from both edges, and the
// header 6 pixels in from both edges.
TEST_F(CallStackPage, ColumnsFitTheirTitlesAndTexts) {
  // An entry of a thread that is not running, giving nested rows whose addresses are indented
  // further.
  AddEntry(30, false, false, 0x406000, "Creator", 12, 0);  // a calling thread: nested, indented rows
  TVeltrixProcessesList processes;
  auto process = std::make_unique<TVeltrixProcessInfo>();
  process->ProcessID = 4242;
  process->FileName = "C:\\Quillory\\Bin\\Quillory.exe";
  process->Version = "1.0.0.0";
  process->WorkingSetSize = 12345678;
  process->PriorityClass = NORMAL_PRIORITY_CLASS;
  process->ThreadCount = 12;
  processes.Add(std::move(process));
  DialogReport().Processes = &processes;
  modules_.Items(0)->Version = "1.0.0.0";
  options_->SetLogOptions(loModulesAndProcesses);
  auto stringWidth = [](HWND list, const std::string& text) {
    return static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
  };
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    for (const int tab : {1, 2, 3}) {
      ClickTab(dialog, tab);
      HWND list = GetDlgItem(Page(dialog), 103);
      EXPECT_NE(list, nullptr) << tab;
      SaveWindowPicture(dialog, "DetailedListPage" + std::to_string(tab));
      HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
      const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
      const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
      for (int column = 0; column < columns; ++column) {
        const int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
        char title[64] = {};
        LVCOLUMNA info{};
        info.mask = LVCF_TEXT;
        info.pszText = title;
        info.cchTextMax = sizeof title;
        SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
        // The title needs 6 on each side: one 50 wide needs a column of at least 62.
        EXPECT_LE(stringWidth(list, title) + 12, width) << "tab " << tab << ": " << title;
        for (int row = 0; row < rows; ++row) {
          const std::string text = RowText(list, row, column);
          // The first column's cells need 20 on the left and 2 on the right, which adds 22.
          EXPECT_LE(stringWidth(list, text) + (column == 0 ? 22 : 12), width) << "tab " << tab << ": " << text;
        }
      }
    }
    ClickButton(dialog, IDCANCEL);
  });
}

TEST_F(CallStackPage, DoubleClickSendsTheLineToTheMailslots) {
  // Created before the dialog opens, so the record written on the double-click is waiting to be
  // read after Show returns.
  HANDLE slot = CreateMailslotA("\\\\.\\mailslot\\Veltrix2", 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    ClickRow(GetDlgItem(Page(dialog), 103), 1, 60, true);
    ClickButton(dialog, IDCANCEL);
  });
  uint8_t record[400] = {};
  DWORD read = 0;
  const bool got = ReadFile(slot, record, sizeof record, &read, nullptr);
  CloseHandle(slot);
  ASSERT_TRUE(got);
  // The whole 376-byte record must arrive in one read.
  ASSERT_EQ(read, 376u);
  // The module name, unit and procedure are zero-terminated at fixed offsets 0, 90 and 270,
  // followed by two 32-bit ints and a double.
  EXPECT_STREQ(reinterpret_cast<char*>(record), "Quillory.exe");
  EXPECT_STREQ(reinterpret_cast<char*>(record + 90), "QuilloryForm");
  EXPECT_STREQ(reinterpret_cast<char*>(record + 270), "Run");
  EXPECT_EQ(*reinterpret_cast<int32_t*>(record + 360), 120);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(record + 364), 3);
  EXPECT_EQ(*reinterpret_cast<double*>(record + 368), 46000.5);
}

TEST_F(ExceptionDialogs, RequestDialogAddsTheStepsAsABlock) {
  options_->SetLogOptions(loAskReproduceSteps);
  options_->SetSaveLogFile(true);
  options_->SetCustomizedText(123, "Steps");
  // A description padded with spaces, then one made only of spaces, which must add nothing.
  for (const std::string typed : {"  opened Count, pressed Add  ", "   "}) {
    TDriver driver([&] {
      HWND dialog = FindDialog("Steps");
      if (!dialog) return CloseEveryDialog();
      SaveWindowPicture(dialog, "RequestDialog");
      ExpectTidyLayout(dialog);
      SetDlgItemTextA(dialog, 101, typed.c_str());
      // Even cancelled, the typed text becomes a block.
      ClickButton(dialog, IDCANCEL);
    });
    ShowRequestDialog();
  }
  ASSERT_EQ(blocks_.size(), 1u);
  EXPECT_EQ(blocks_[0].Title, "Steps");
  // Only the trimmed text, under the title from text 123.
  EXPECT_EQ(blocks_[0].Lines, (TLabelledLines{{"", "opened Count, pressed Add"}}));
  DialogReport().DuplicateReport = true;
  // No driver runs here, so a dialog shown for a duplicate report would hang the test; returning
  // at all is the check.
  ShowRequestDialog();  // returns at once: no dialog for a duplicate
}

// The window follows the upload as the delivery reports it.
TEST_F(ExceptionDialogs, SendProgressDialogFollowsTheUpload) {
  options_->SetEmailSendMode(1);
  options_->SetSendOptions(soShowProgress);
  options_->SetCustomizedText(110, "Sending");
  StartSendProgressDialog(true);
  HWND dialog = SendProgress().ProgressDialog;
  ASSERT_NE(dialog, nullptr);
  SetSendProgressWindow(dialog);
  HWND bar = GetDlgItem(dialog, SendProgressControl);
  // Kind 0 shows the connecting status.
  UploadProgress(0, 2048, 0);
  EXPECT_EQ(ItemText(dialog, SendStatusControl), "Connecting with server...");
  // Kind 2 with 1024 of 2048 done sets the bar to 50 and the sending status.
  UploadProgress(2, 2048, 1024);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(ItemText(dialog, SendStatusControl), "Sending message...");
  SaveWindowPicture(dialog, "SendProgress");
  // A total of 0 puts the bar at 100.
  UploadProgress(2, 0, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(WindowText(dialog), "Sending");
  CloseSendProgressDialog();
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));

  options_->SetSendOptions(0);
  // Without soShowProgress, no dialog is created.
  StartSendProgressDialog(true);
  EXPECT_EQ(SendProgress().ProgressDialog, nullptr);
}

// In the background the window sits in the work area's lower right corner; when the
// handling runs inline it is modeless on the sending thread. The starter never waits for
// the keyboard focus, which the window may not get.
TEST_F(ExceptionDialogs, SendProgressDialogInTheBackgroundAndInline) {
  options_->SetEmailSendMode(1);
  options_->SetSendOptions(soShowProgress);
  const RECT workArea = DesktopWorkArea();
  HWND program = CreateWindowExA(0, "STATIC", "program window", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, nullptr,
                                 nullptr, nullptr, nullptr);
  for (const bool handledInline : {false, true}) {
    DialogReport().HandledInline = handledInline;
    // The program window is made foreground first, so the test can check that the progress window
    // does not take it.
    SetForegroundWindow(program);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == program; }));
    StartSendProgressDialog(false);
    HWND dialog = SendProgress().ProgressDialog;
    ASSERT_NE(dialog, nullptr) << handledInline;
    // The window runs on the calling thread only when the handling runs inline.
    EXPECT_EQ(GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId(), handledInline);
    // Everything the window's thread had to do before it was shown is done.
    SendMessageA(dialog, WM_NULL, 0, 0);
    // Not the program itself: other tests' windows on the shared display may come and go.
    EXPECT_NE(GetForegroundWindow(), dialog) << handledInline;
    SaveWindowPicture(dialog, handledInline ? "SendProgressInline" : "SendProgressBackground");
    const RECT rect = WindowRect(dialog);
    // The bottom-right corner must sit on the work area's corner in both modes.
    EXPECT_EQ(rect.right, workArea.right);
    EXPECT_EQ(rect.bottom, workArea.bottom);
    // Sent synchronously. The window goes away only later, so it is waited for.
    SendMessageA(dialog, WM_CLOSE_SEND_PROGRESS, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
  }
  DestroyWindow(program);
}

// Sessions one after another: each closes its window and the next starts at once, while
// the closed window's thread may still be ending. Every start gets a window of its own, and
// none is left on the screen after the last session.
TEST_F(ExceptionDialogs, SendProgressWindowsOfSessionsInARowEachShowAndGo) {
  options_->SetEmailSendMode(1);
  options_->SetSendOptions(soShowProgress);
  options_->SetCustomizedText(110, "Sending in a row");
  // Thirty sessions back to back, each closed right after start, so the next start overlaps the
  // previous window's end.
  for (int session = 0; session < 30; ++session) {
    StartSendProgressDialog(false);
    HWND dialog = SendProgress().ProgressDialog;
    ASSERT_NE(dialog, nullptr) << "session " << session;
    SetSendProgressWindow(dialog);
    CloseSendProgressDialog();
  }
  // Every window must be gone in the end.
  EXPECT_TRUE(WaitUntil([] { return CountDialogs("Sending in a row") == 0; })) << "a progress window stayed";
}

// The dialogs laid out with a larger message font, as a user with a larger system font
// sees them.
TEST_F(ClassicDialog, LayOutWithALargerSystemFont) {
  NONCLIENTMETRICSA saved{};
  saved.cbSize = 340;
  // The current metrics are saved first, because the change below affects every window in the
  // session and must be undone at the end.
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &saved, 0);
  NONCLIENTMETRICSA larger = saved;
  // A message font of height -17, larger than the usual default.
  larger.lfMessageFont.lfHeight = -17;
  SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, 340, &larger, 0);
  // Terminate operation 2 with one handled exception adds the terminate control to the classic
  // layout.
  options_->SetTerminateBtnOperation(2);
  DialogReport().HandledExceptionCount = 1;
  Show(dkClassic, [&] {
    HWND dialog = FindDialog("Quillory - error");
    if (!dialog) return CloseEveryDialog();
    SaveWindowPicture(dialog, "ClassicDialogLargeFont");
    ExpectTidyLayout(dialog);
    ClickButton(dialog, 1001);
  });
  options_->SetCustomizedText(3, "Quillory - details");
  options_->SetDialogOptions(doOfferSending | doShowCopyToClipboard | doShowDetails);
  options_->SetSupportURL("http://127.0.0.1/support");
  Show(dkDetailed, [&] {
    HWND dialog = FindDialog("Quillory - details");
    if (!dialog) return CloseEveryDialog();
    SaveWindowPicture(dialog, "DetailedCompactLargeFont");
    ExpectTidyLayout(dialog);
    // The compact detailed dialog is checked first, then expanded with Details (4) and checked
    // again once the tabs show.
    ClickButton(dialog, 4);  // Details
    WaitUntil([&] { return IsWindowVisible(GetDlgItem(dialog, 1000)); });
    SaveWindowPicture(dialog, "DetailedLargeFont");
    ExpectTidyLayout(dialog);
    ClickButton(dialog, IDCANCEL);
  });
  // The saved font is restored for later tests.
  SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, 340, &saved, 0);
}

}  // namespace
