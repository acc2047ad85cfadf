/*
 * Tests the UI layer with real windows. Each test builds controls on a fresh TTestForm, drives
 * them with sent or posted messages, lets Application->ProcessMessages dispatch them, and checks
 * the control's state or what Application->OnException recorded. The fixture turns every reported
 * exception into an entry in reported_ and senders_. It also clears Ctrl and Alt in the thread's
 * keyboard state on teardown, because the key tests set them there. Controls are created with the
 * form as owner and the tests never delete them.
 */
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/StandardErrors.h"
#include "rt/Thread.h"
#include "ui/Action.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/DateTimePicker.h"
#include "ui/Edit.h"
#include "ui/FindDialog.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/RichEdit.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"
#include "ui/StringGrid.h"

namespace {

// A form carrying one edit and an action list, which most tests use.
class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {
    Edit = new TEdit(this, this);
    Edit->SetBounds(8, 8, 120, 21);
    Actions = new TActionList(this);
  }
  TEdit* Edit;
  TActionList* Actions;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made with no owner. form_ holds it, and reset() in TearDown destroys it.
    form_ = TForm::Create<TTestForm>(nullptr);
    form_->Show();
    // Records the class name, the message and the sender of each exception the application
    // reports, instead of showing it.
    Application->OnException = [this](TComponent* sender, const Exception& e) {
      reported_.push_back(std::string(e.ClassName()) + ": " + e.Message());
      senders_.push_back(sender);
    };
  }
  void TearDown() override {
    // Unhooked before the form goes, because the lambda captures this.
    Application->OnException = nullptr;
    // Keeps a Ctrl or Alt left down by a failed test from reaching the next one.
    SetModifierKeys(false, false);
    form_.reset();
  }

  // Key messages read the modifier keys from the thread's keyboard state.
  static void SetModifierKeys(bool ctrl, bool alt) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit 0x80 marks a key as down in a keyboard state array.
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
  }

  void PressKey(HWND target, UINT key, bool ctrl = false, bool alt = false) {
    SetModifierKeys(ctrl, alt);
    // Alt combinations are posted as WM_SYSKEYDOWN, as the system sends them. lParam 1 is a repeat
    // count of one.
    PostMessageA(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1);
    // Dispatches the posted key through the loop, where shortcuts are handled, before the
    // modifiers are cleared.
    Application->ProcessMessages();
    SetModifierKeys(false, false);
  }

  TForm::Ptr<TTestForm> form_;
  std::vector<std::string> reported_;
  std::vector<TComponent*> senders_;
};

// Four click handlers raise an Exception, a std::out_of_range, an int and EAbort. Only three
// reports are expected: EAbort stays silent, the library exception is reported as Exception with
// its text, and the int becomes "Unknown exception".
TEST_F(UiTest, ExceptionsOfEventHandlersReachTheApplicationHandlerAndTheLoopGoesOn) {
  auto* button = new TButton(form_.get(), form_.get(), "Go");
  button->SetBounds(8, 40, 75, 25);
  int clicks = 0;
  std::vector<std::function<void()>> raises{
      [] { throw EConvertError("'abc' is not a valid integer value"); },
      [] { std::vector<int>().at(3); },
      [] { throw 42; },
      [] { throw EAbort("silent"); },
  };
  for (auto& raise : raises) {
    // raise is captured by reference. BM_CLICK is sent, not posted, so the click runs within this
    // iteration.
    button->OnClick = [&](TComponent*) {
      ++clicks;
      raise();
    };
    SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  }
  EXPECT_EQ(clicks, 4);
  ASSERT_EQ(reported_.size(), 3u);
  EXPECT_EQ(reported_[0], "EConvertError: 'abc' is not a valid integer value");
  EXPECT_NE(reported_[1].find("Exception: "), std::string::npos);
  EXPECT_EQ(reported_[2], "Exception: Unknown exception");
  EXPECT_EQ(senders_[0], form_.get()) << "the window whose procedure caught it";

  // An action run by a posted command fails inside the loop, which carries on.
  auto* action = new TAction(form_->Actions);
  action->OnExecute = [](TComponent*) { throw EInvalidOperation("no"); };
  // Posting WM_COMMAND with the action's command id makes the loop run OnExecute.
  PostMessageA(form_->Handle(), WM_COMMAND, action->Command(), 0);
  Application->ProcessMessages();
  ASSERT_EQ(reported_.size(), 4u);
  EXPECT_EQ(reported_[3], "EInvalidOperation: no");
  // The failure must leave the application running.
  EXPECT_FALSE(Application->Terminated());
}

// Ctrl+F runs find, a plain F reaches the edit as the letter f, and Alt+F4 runs exit. Ctrl+C is
// pressed first while OnUpdate keeps copy disabled, so the key goes to the edit; it is pressed
// again once enabled, which gives one copy.
TEST_F(UiTest, ActionShortcutsRunEnabledActionsAndLeaveOtherKeysToTheControl) {
  int found = 0, exits = 0;
  auto* find = new TAction(form_->Actions);
  find->SetShortCut(scCtrl | 'F');
  find->OnExecute = [&](TComponent*) { ++found; };
  auto* exit = new TAction(form_->Actions);
  exit->SetShortCut(scAlt | VK_F4);
  exit->OnExecute = [&](TComponent*) { ++exits; };
  bool copyEnabled = false;
  int copies = 0;
  auto* copy = new TAction(form_->Actions);
  copy->SetShortCut(scCtrl | 'C');
  // OnUpdate sets the enabled state, which decides whether the shortcut is taken or passed on.
  copy->OnUpdate = [&](TComponent*) { copy->SetEnabled(copyEnabled); };
  copy->OnExecute = [&](TComponent*) { ++copies; };

  form_->Edit->SetFocus();
  PressKey(form_->Edit->Handle(), 'F', true);
  PressKey(form_->Edit->Handle(), 'F');
  PressKey(form_->Edit->Handle(), VK_F4, false, true);
  PressKey(form_->Edit->Handle(), 'C', true);
  copyEnabled = true;
  PressKey(form_->Edit->Handle(), 'C', true);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(copies, 1) << "a disabled action leaves its key to the control";
  EXPECT_EQ(form_->Edit->Text(), "f") << "a plain key is typed";
}

TEST_F(UiTest, ShortcutTextsAndMenusShowTheActionsState) {
  const std::pair<TShortCut, const char*> texts[] = {
      {scCtrl | 'X', "Ctrl+X"}, {VK_DELETE, "Del"}, {VK_F3, "F3"}, {scAlt | VK_F4, "Alt+F4"},
      {scShift | scCtrl | VK_INSERT, "Shift+Ctrl+Ins"}, {scNone, ""}};
  // Modifiers appear in the order Shift, Ctrl, Alt; scNone gives an empty text.
  for (auto [shortCut, text] : texts) EXPECT_EQ(ShortCutToText(shortCut), text);

  auto* cut = new TAction(form_->Actions);
  cut->SetCaption("Cu&t");
  cut->SetShortCut(scCtrl | 'X');
  auto* hidden = new TAction(form_->Actions);
  hidden->SetCaption("Hidden");
  hidden->SetVisible(false);
  auto* menu = new TMainMenu(form_.get());
  TMenuItem* edit = menu->Items()->Add("&Edit");
  edit->Add(cut);
  edit->Add(hidden);
  edit->Add("Plain", VK_F3);
  form_->SetMenu(menu);
  // Sends WM_INITMENUPOPUP so the menu refreshes from its actions, then reads each item's text and
  // marks the greyed ones.
  auto texts_of = [&] {
    HMENU sub = GetSubMenu(GetMenu(form_->Handle()), 0);
    SendMessageA(form_->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), 0);
    std::vector<std::string> result;
    for (int i = 0; i < GetMenuItemCount(sub); ++i) {
      char text[64] = {};
      GetMenuStringA(sub, i, text, sizeof text, MF_BYPOSITION);
      result.push_back(text + std::string((GetMenuState(sub, i, MF_BYPOSITION) & MF_GRAYED) ? " (grey)" : ""));
    }
    return result;
  };
  // The hidden action has no item. The caption keeps its & marker, and a tab separates the
  // shortcut text.
  EXPECT_EQ(texts_of(), (std::vector<std::string>{"Cu&t\tCtrl+X", "Plain\tF3"}));
  cut->SetEnabled(false);
  hidden->SetVisible(true);
  cut->SetCaption("Cut out");
  // Each change to an action shows at the next popup: the item greys, the hidden action appears,
  // and the caption changes.
  EXPECT_EQ(texts_of(), (std::vector<std::string>{"Cut out\tCtrl+X (grey)", "Hidden", "Plain\tF3"}));
}

// SetText clamps to the range, and text that does not parse, or is empty, gives the minimum. A
// 0..0 range means no limit, and numbers beyond 32 bits saturate, so "99999999999" gives INT_MAX.
TEST_F(UiTest, SpinEditKeepsItsRangeAndShowsNoThousandsSeparators) {
  auto* spin = new TSpinEdit(form_.get(), form_.get());
  struct Case {
    int32_t minValue, maxValue;
    std::string text;
    int32_t value;
  };
  const Case cases[] = {
      {-5, 5, "10", 5},           {-5, 5, "-10", -5},         {-5, 5, "abc", -5},
      {-5, 5, "", -5},            {0, 0, "2147483647", INT_MAX}, {0, 0, "-2147483648", INT_MIN},
      {0, 0, "99999999999", INT_MAX}, {0, 0, "1234567", 1234567},
  };
  for (const Case& c : cases) {
    spin->SetRange(c.minValue, c.maxValue);
    spin->SetText(c.text);
    EXPECT_EQ(spin->Value(), c.value) << c.minValue << ".." << c.maxValue << " \"" << c.text << "\"";
  }
  spin->SetRange(0, 0);
  spin->SetValue(999);
  spin->SetFocus();
  // VK_UP steps the value by one: 999 becomes 1000, shown without a separator.
  SendMessageA(spin->Handle(), WM_KEYDOWN, VK_UP, 0);
  SendMessageA(spin->Handle(), WM_KEYUP, VK_UP, 0);
  EXPECT_EQ(spin->Text(), "1000");
  spin->SetRange(1, 31);
  spin->SetValue(40);
  // 40 is clamped to the maximum, 31.
  EXPECT_EQ(spin->Text(), "31");
}

// Both picker kinds keep the full date and time. The display format does not change the value, and
// a date ten days before the first day of year 1 is rejected.
TEST_F(UiTest, DateTimePickerHoldsDateAndTime) {
  auto* date = new TDateTimePicker(form_.get(), form_.get(), dtkDate);
  auto* time = new TDateTimePicker(form_.get(), form_.get(), dtkTime);
  const TDateTime value = EncodeDate(2008, 7, 1) + EncodeTime(21, 6, 10, 0);
  for (TDateTimePicker* picker : {date, time}) {
    picker->SetDateTime(value);
    EXPECT_DOUBLE_EQ(picker->DateTime(), value);
  }
  date->SetFormat("dddd, MMMM d, yyyy");
  EXPECT_DOUBLE_EQ(date->DateTime(), value);
  EXPECT_THROW(date->SetDateTime(EncodeDate(1, 1, 1) - 10), EDateTimeError);
}

// Each added line takes the attributes set at the caret: "red" is red, then the two following
// lines and "kept" are blue and underlined. Line breaks count as one character, so position 4 is
// the b of "blue".
TEST_F(UiTest, RichEditAddsLinesWithTheAttributesAtTheCaret) {
  auto* edit = new TRichEdit(form_.get(), form_.get());
  edit->SetBounds(0, 40, 300, 100);
  edit->SelAttributes().SetColor(RGB(255, 0, 0));
  edit->Lines().Add("red");
  edit->SelAttributes().SetColor(RGB(0, 0, 255));
  edit->SelAttributes().SetStyle(edit->SelAttributes().Style() | fsUnderline);
  edit->Lines().Add("blue\r\nunderlined");
  edit->Lines().Add("kept");
  ASSERT_EQ(edit->Lines().Count(), 4);
  EXPECT_EQ(edit->Lines()[0], "red");
  EXPECT_EQ(edit->Lines()[3], "kept");
  auto attributesAt = [&](int position) {
    edit->SetSelStart(position);
    edit->SetSelLength(1);
    return std::pair{edit->SelAttributes().Color(), edit->SelAttributes().Style()};
  };
  EXPECT_EQ(attributesAt(0), std::pair(RGB(255, 0, 0), TFontStyles{0}));
  EXPECT_EQ(attributesAt(4), std::pair(RGB(0, 0, 255), TFontStyles{fsUnderline}));
  EXPECT_EQ(attributesAt(edit->TextLength() - 2), std::pair(RGB(0, 0, 255), TFontStyles{fsUnderline}));
  // Matching ignores case by default. "red" and "blue" with their breaks take 9 characters, so
  // "UNDER" is found at 9; with stMatchCase it is not found.
  EXPECT_EQ(edit->FindText("UNDER", 0, edit->TextLength(), 0), 9);
  EXPECT_EQ(edit->FindText("UNDER", 0, edit->TextLength(), stMatchCase), -1);
  edit->Clear();
  EXPECT_EQ(edit->TextLength(), 0);
  EXPECT_EQ(edit->SelAttributes().Style() & fsBold, 0u) << "the pane's own font, not the system's bold one";
  // A path in a missing folder raises EFOpenError.
  EXPECT_THROW(edit->LoadFromFile("C:\\no such folder\\ReadMe.RTF"), EFOpenError);
}

// Paragraphs are counted by breaks, not by wrapped lines, and an empty edit has one. The first
// paragraph is 31 characters plus a break, and "second" plus its break is 7 more, so paragraph 2
// starts at 39. A start beyond the last paragraph gives the text length.
TEST_F(UiTest, RichEditCountsParagraphsAndRemovesItsStartKeepingTheAttributes) {
  auto* edit = new TRichEdit(form_.get(), form_.get());
  edit->SetBounds(0, 40, 60, 100);  // narrow: wrapped lines are no paragraphs
  EXPECT_EQ(edit->ParagraphCount(), 1);
  edit->Lines().Add("first line, long enough to wrap");
  edit->SelAttributes().SetColor(RGB(0, 0, 255));
  edit->Lines().Add("second\r\nthird");
  edit->SelAttributes().SetColor(RGB(255, 0, 0));
  edit->Lines().Add("fourth");
  EXPECT_EQ(edit->ParagraphCount(), 4);
  EXPECT_GT(edit->Lines().Count(), 4);
  EXPECT_EQ(edit->ParagraphStart(0), 0);
  EXPECT_EQ(edit->ParagraphStart(2), 39);
  EXPECT_EQ(edit->ParagraphStart(9), edit->TextLength());

  // Removes the first two paragraphs, leaving "third" in blue and "fourth" in red.
  edit->RemoveStart(edit->ParagraphStart(2));
  EXPECT_EQ(edit->ParagraphCount(), 2);
  edit->SelectAll();
  EXPECT_EQ(edit->SelText(), "third\rfourth");
  edit->SetSelStart(0);
  edit->SetSelLength(1);
  EXPECT_EQ(edit->SelAttributes().Color(), RGB(0, 0, 255));
  edit->SetSelStart(edit->TextLength() - 1);
  edit->SetSelLength(1);
  EXPECT_EQ(edit->SelAttributes().Color(), RGB(255, 0, 0));
}

// Under Wine a new control made while the old one still held its text pinned the old
// one's memory (100 MB instead of 24 after a Clear here) and slowed every allocation of
// the next long text.
TEST_F(UiTest, RichEditClearGivesBackTheMemoryOfALongTextAndKeepsItsPlace) {
  // The neighbours on both sides let the test check that Clear keeps the edit's place in the
  // window order.
  auto* before = new TEdit(form_.get(), form_.get());
  auto* edit = new TRichEdit(form_.get(), form_.get());
  auto* after = new TEdit(form_.get(), form_.get());
  edit->SetBounds(0, 40, 575, 300);
  auto workingSet = [] {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory.WorkingSetSize / (1024.0 * 1024.0);
  };
  std::string text = "dates:";
  // 98,964 lines plus the "dates:" line give 98,965 paragraphs.
  for (int i = 0; i < 98'964; ++i)
    text += "\r\nWednesday, December " + std::to_string(1 + i % 28) + ", " + std::to_string(1753 + i / 12);
  const double empty = workingSet();
  edit->Lines().Add(text);
  EXPECT_EQ(edit->ParagraphCount(), 98'965);
  // The long text must take more than 300 MB, so the later drop to under 20 MB shows the memory
  // was given back.
  EXPECT_GT(workingSet(), empty + 300);
  edit->SetFocus();
  edit->Clear();
  EXPECT_EQ(edit->TextLength(), 0);
  EXPECT_LT(workingSet(), empty + 20);
  // Clear keeps the window between its neighbours and keeps the focus on it.
  EXPECT_EQ(GetWindow(edit->Handle(), GW_HWNDPREV), before->Handle());
  EXPECT_EQ(GetWindow(edit->Handle(), GW_HWNDNEXT), after->Handle());
  EXPECT_EQ(GetFocus(), edit->Handle());
}

// OnShow runs once the dialog is shown. The owner is disabled while the dialog is modal, and a
// posted Return on the edit presses the default button, whose ModalResult ends ShowModal.
TEST_F(UiTest, ModalFormEndsWithTheModalResultOfItsButton) {
  auto dialog = TForm::Create<TTestForm>(form_.get());
  auto* ok = new TButton(dialog.get(), dialog.get(), "OK");
  ok->ModalResult = mrOk;
  ok->SetDefault(true);
  bool ownerDisabled = false;
  dialog->OnShow = [&](TComponent*) {
    ownerDisabled = !IsWindowEnabled(form_->Handle());
    dialog->Edit->SetFocus();
    PostMessageA(dialog->Edit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  };
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(form_->Handle()));
  EXPECT_FALSE(dialog->Visible());
}

// Moving over the edit shows the part of its hint after the bar in the single simple panel.
// Selecting a menu item shows its action's hint. WM_MENUSELECT with flags 0xFFFF and no menu
// handle reports that the menu closed, which brings the panels back.
TEST_F(UiTest, StatusBarShowsTheHintOfTheControlUnderTheMouseAndOfMenuItems) {
  auto* bar = new TStatusBar(form_.get(), form_.get());
  bar->AutoHint = true;
  bar->SetPanels({200});
  form_->Edit->Hint = "Name|Enter the name of the holiday";
  // The real mouse away in the screen's corner, so that its own messages do not follow.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  Application->ProcessMessages();
  PostMessageA(form_->Edit->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  Application->ProcessMessages();
  EXPECT_EQ(Application->Hint(), "Enter the name of the holiday");
  EXPECT_TRUE(bar->SimplePanel());
  EXPECT_EQ(bar->SimpleText(), "Enter the name of the holiday");

  auto* action = new TAction(form_->Actions);
  action->SetCaption("Clear");
  action->SetHint("Clear the output.");
  auto* menu = new TMainMenu(form_.get());
  menu->Items()->Add("&Edit")->Add(action);
  form_->SetMenu(menu);
  SendMessageA(form_->Handle(), WM_MENUSELECT, MAKEWPARAM(action->Command(), MF_STRING), 0);
  EXPECT_EQ(bar->SimpleText(), "Clear the output.");
  SendMessageA(form_->Handle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_FALSE(bar->SimplePanel()) << "the panels come back when the menu closes";
}

TEST_F(UiTest, FindDialogReportsEachFindNextToItsOwner) {
  auto* find = new TFindDialog(form_.get());
  find->FindText = "old";
  std::vector<std::string> searches;
  find->OnFind = [&](TComponent*) {
    searches.push_back(find->FindText + ((find->Options & frMatchCase) ? " (case)" : ""));
  };
  // Shows the dialog without blocking. The text set below must come back as FindText, along with
  // the match-case option, when OnFind runs.
  find->Execute(form_.get());
  ASSERT_NE(find->Handle(), nullptr);
  HWND text = GetDlgItem(find->Handle(), 0x480);
  SetWindowTextA(text, "holiday");
  SendMessageA(GetDlgItem(find->Handle(), 0x411), BM_CLICK, 0, 0);  // match case
  SendMessageA(GetDlgItem(find->Handle(), IDOK), BM_CLICK, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(searches, std::vector<std::string>{"holiday (case)"});
  SendMessageA(GetDlgItem(find->Handle(), IDCANCEL), BM_CLICK, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(find->Handle(), nullptr) << "the closed dialog is forgotten";
}

TEST_F(UiTest, StringGridKeepsHeaderAndRowsAndItsTextCopiesThroughTheClipboard) {
  auto* grid = new TStringGrid(form_.get(), form_.get());
  grid->SetBounds(0, 40, 300, 120);
  grid->SetColCount(2);
  // Row 0 is the header, and Row() stays 0 until a data row is chosen.
  EXPECT_EQ(grid->Row(), 0) << "no data rows";
  grid->SetRowCount(3);
  const char* cells[3][2] = {{"No.", "Name"}, {"Holiday 1", "New Year"}, {"Holiday 2", "Midsummer"}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) grid->SetCell(column, row, cells[row][column]);
  EXPECT_EQ(grid->Row(), 0) << "nothing selected";
  grid->SetRow(2);
  EXPECT_EQ(grid->Row(), 2);
  std::string text;
  // Rows are tab-separated and end in CRLF, with the header row included.
  for (int row = 0; row < grid->RowCount(); ++row) text += grid->Cell(0, row) + "\t" + grid->Cell(1, row) + "\r\n";
  SetClipboardText(text);
  EXPECT_EQ(ClipboardText(), "No.\tName\r\nHoliday 1\tNew Year\r\nHoliday 2\tMidsummer\r\n");
  // The list view shows what the grid keeps, and a column fits its longest text.
  auto shown = [grid](int item, int column) {
    char text[64] = {};
    LVITEMA request{};
    request.iSubItem = column;
    request.pszText = text;
    request.cchTextMax = sizeof text;
    SendMessageA(grid->Handle(), LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&request));
    return std::string(text);
  };
  EXPECT_EQ(shown(1, 1), "Midsummer");
  const std::string longName = "A name much longer than its header";
  // SetRows replaces the data rows, and a short row leaves its missing cells empty.
  grid->SetRows({{"Holiday 10", longName}, {"Holiday 2"}});
  EXPECT_EQ(SendMessageA(grid->Handle(), LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(shown(0, 1), longName);
  EXPECT_EQ(shown(1, 1), "") << "a row without the cell";
  auto width = [grid](const std::string& text) {
    return SendMessageA(grid->Handle(), LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  // A fitting column is at least its longest text's width plus 12 pixels.
  EXPECT_GE(grid->FittingColWidth(0), width("Holiday 10") + 12);
  EXPECT_GE(grid->FittingColWidth(1), width(longName) + 12);
  // Shrinking to one row keeps only the header.
  grid->SetRowCount(1);
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_EQ(grid->Cell(1, 0), "Name");
}

}  // namespace

// A call another thread hands over with Synchronize runs on the thread of the message
// loop, woken by the application, and the caller gets the call's exception back.
TEST_F(UiTest, SynchronizedCallsRunInTheMessageLoop) {
  // Execute makes two Synchronize calls; the second call's exception must come back to the worker.
  class TWorker : public TThread {
   public:
    DWORD RanOn = 0;
    bool FailureCameBack = false;
    void Execute() override {
      Synchronize([this] { RanOn = GetCurrentThreadId(); });
      try {
        Synchronize([] { throw EConvertError("from the main thread"); });
      } catch (const EConvertError&) {
        FailureCameBack = true;
      }
    }
  };
  TWorker worker;
  worker.Start();
  const HANDLE thread = worker.Handle();
  // Waits at most 500 times 10 ms, waking on any input, so that ProcessMessages runs the queued
  // calls on this thread.
  for (int i = 0; i < 500 && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT; ++i) {
    MsgWaitForMultipleObjects(1, &thread, FALSE, 10, QS_ALLINPUT);
    Application->ProcessMessages();
  }
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
  EXPECT_EQ(GetCurrentThreadId(), worker.RanOn);
  EXPECT_TRUE(worker.FailureCameBack);
  // The exception went back to the worker and never reached the application's handler.
  EXPECT_TRUE(reported_.empty());
}

// Caption buttons and scroll arrows are letters of the Marlett font; without it in the
// prefix the system substitutes another face and the buttons show "0 1 r".
TEST(SystemFonts, TheSymbolFontOfCaptionButtonsIsInstalled) {
  // Asks for Marlett in the symbol character set. GetTextFaceA then reports the face the system
  // actually chose.
  HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof face, face);
  // The old object is selected back before the DC and the font are deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  EXPECT_STREQ(face, "Marlett");
}
