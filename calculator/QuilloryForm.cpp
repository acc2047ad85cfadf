/*
 * Builds the main window entirely in code: its actions, the menus, the four calculation pages and
 * the report pane below them. It then handles the window's events, the quick date and time
 * commands for pickers, the pane's edit and search commands and the Ask page's query. Actions are
 * created first because the menus and buttons refer to them, and the menus come before the pane,
 * which takes the editor popup. FormCreate then sets tags, picker formats and start values and
 * loads the read-me, and FormDestroy detaches the hour and minute handlers and saves the position.
 * Report text goes through report_, which wraps Editor.
 */
#include "QuilloryForm.h"

#include <algorithm>

#include "AboutForm.h"
#include "AskCalculator.h"
#include "Calendar.h"
#include "CommonHelpers.h"
#include "ProgramPaths.h"
#include "QuilloryCommands.h"
#include "ReportFormats.h"
#include "ShellLauncher.h"
#include "rt/FormatDateTime.h"
#include "ui/Application.h"

namespace {
const char* const kFeedbackAddress = "quillory@zorvane.example";
// Ask uses the list index plus one as the instance, so "first" gives 1 and "last" gives 5.
const std::vector<std::string> kInstances{"first", "second", "third", "fourth", "last"};
// The selected index goes unchanged to WeekMaskOfIndex, so the order of these entries decides
// which mask each one picks.
const std::vector<std::string> kWeekMasks{"Day",      "Weekday",    "Weekend day", "Sunday",  "Monday",
                                          "Tuesday",  "Wednesday ", "Thursday ",   "Friday ", "Saturday"};
// The index plus one is the month of a yearly Ask query, so January gives 1.
const std::vector<std::string> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "Auguest",  "September", "October", "November", "December"};
// Gap to the left and right of the report pane, so the pane's width is the client width minus
// twice this.
constexpr int kEditorMargin = 1;
// Shared height of pickers, spin edits and combo boxes, so that the fields of a row line up.
constexpr int kRowHeight = 21;
}  // namespace

TFrmQuillory::TFrmQuillory(TComponent* owner) : TForm(owner) {
  Name = "FrmQuillory";
  SetCaption("Quillory");
  SetFont(TFont("MS Sans Serif", 8));
  KeyPreview = true;
  // Only the initial size is set here; LoadFormPosition in FormCreate may still move or resize the
  // window.
  SetBounds(Left(), Top(), 585, 539);
  // Every field of the pages and a few lines of the pane stay in view.
  MinTrackSize = {585, 400};

  CreateActions();
  CreateMenus();
  PrintDialog1 = new TPrintDialog(this);
  FindDialog1 = new TFindDialog(this);
  FindDialog1->Options = frDown;
  // The dialog's Find button behaves like Find Next, searching from the caret in the dialog's
  // direction; frDown makes down the default.
  FindDialog1->OnFind = [this](TComponent*) { SearchEditor(false); };

  StatusBar1 = new TStatusBar(this, this);
  StatusBar1->AutoHint = true;
  // A single 200-pixel panel; with AutoHint it shows the hint of the action under the pointer.
  StatusBar1->SetPanels({200});

  PageControl1 = new TPageControl(this, this);
  // The page control has a fixed height and sits at the top; the pane fills the space from its
  // bottom edge down to the status bar.
  PageControl1->SetHeight(183);
  PageControl1->SetAlign(alTop);
  TabSheetBasic = new TTabSheet(this, PageControl1, "Basic");
  TabSheetCompare = new TTabSheet(this, PageControl1, "Compare");
  TabSheetAsk = new TTabSheet(this, PageControl1, "Ask");
  TabSheetCount = new TTabSheet(this, PageControl1, "Count");
  // Loads the tab icons as a strip of 32-pixel images, with magenta as the transparent colour. The
  // form owns the handle and destroys it in its destructor.
  tabImages_ = ImageList_LoadImageA(GetModuleHandleA(nullptr), "TABIMAGES", 32, 0, RGB(255, 0, 255), IMAGE_BITMAP,
                                    LR_CREATEDIBSECTION);
  PageControl1->SetImages(tabImages_);
  CreateBasicPage();
  CreateComparePage();
  CreateAskPage();
  CreateCountPage();
  PageControl1->SetActivePage(TabSheetCount);

  Editor = new TRichEdit(this, this);
  Editor->PopupMenu = PopupMenuEditor;
  // report_ refers to Editor, so it can only be made after the editor exists.
  report_ = std::make_unique<TReportPane>(*Editor);
  // The pane fills the space between the page control and the status bar; FormResize repeats this
  // calculation on every resize.
  Editor->SetBounds(kEditorMargin, PageControl1->Height(), ClientWidth() - 2 * kEditorMargin,
                    ClientHeight() - PageControl1->Height() - StatusBar1->Height());

  // Every picker gets the quick date and time popup. Pickers finds them among the components
  // created so far, so this must come after all four pages are built.
  for (TDateTimePicker* picker : Pickers()) picker->PopupMenu = PopupMenu1;

  // The life-cycle handlers are attached last, once every control they touch exists.
  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  OnDestroy = [this](TComponent* sender) { FormDestroy(sender); };
  OnResize = [this](TComponent* sender) { FormResize(sender); };
}

TFrmQuillory::~TFrmQuillory() {
  // Frees the tab image list loaded in the constructor; a failed load left the handle null and
  // needs no freeing.
  if (tabImages_) ImageList_Destroy(tabImages_);
}

TAction* TFrmQuillory::NewAction(unsigned command, const std::string& category, const std::string& caption,
                                 const std::string& hint, TShortCut shortCut) {
  // The command id becomes the action's id, which the menus send with WM_COMMAND so that the
  // window can run the matching action.
  auto* action = new TAction(ActionList1, command);
  action->Category = category;
  action->SetCaption(caption);
  action->SetHint(hint);
  action->SetShortCut(shortCut);
  return action;
}

void TFrmQuillory::CreateActions() {
  ActionList1 = new TActionList(this);
  // Wraps a member function into a callback bound to this form, so each action's OnExecute can
  // call the method directly.
  auto handler = [this](void (TFrmQuillory::*method)(TComponent*)) {
    return [this, method](TComponent* sender) { (this->*method)(sender); };
  };
  ActionToday = NewAction(cmToday, "Date", "Today", "Set the current date as today");
  ActionToday->OnExecute = handler(&TFrmQuillory::ActionTodayExecute);
  ActionYesterday = NewAction(cmYesterday, "Date", "Yesterday", "Set the current date as yesterday");
  ActionYesterday->OnExecute = handler(&TFrmQuillory::ActionYesterdayExecute);
  ActionTomorrow = NewAction(cmTomorrow, "Date", "Tomorrow", "Set the current date as tomorrow");
  ActionTomorrow->OnExecute = handler(&TFrmQuillory::ActionTomorrowExecute);
  ActionNow = NewAction(cmNow, "Date", "Now", "Set the current time as now");
  ActionNow->OnExecute = handler(&TFrmQuillory::ActionNowExecute);
  // Hour actions 1..23, with captions, ids from cmHour1 upward and Tag equal to the hour, so there
  // is no action for hour 0. No handler is set here: FormCreate assigns one to every action in the
  // category.
  for (int i = 0; i < 23; ++i) {
    ActionHour[i] = NewAction(cmHour1 + i, "Hour", std::to_string(i + 1), "");
    ActionHour[i]->Name = "ActionHour" + std::to_string(i + 1);
    ActionHour[i]->Tag = i + 1;
  }
  // Minute actions in steps of ten, with Tag equal to the minute; for example, i = 2 gives caption
  // "30", Tag 30 and id cmMinute1 + 2.
  for (int i = 0; i < 5; ++i) {
    ActionMinute[i] = NewAction(cmMinute1 + i, "Minute", std::to_string(10 * (i + 1)), "");
    ActionMinute[i]->Name = "ActionMinute" + std::to_string(i + 1);
    ActionMinute[i]->Tag = 10 * (i + 1);
  }
  ActionClear = NewAction(cmClear, "Edit", "C&lear", "Clear the output.");
  ActionClear->OnExecute = handler(&TFrmQuillory::ActionClearExecute);
  ActionPrintSetup = NewAction(cmPrintSetup, "File", "Print Set&up...", "Print Setup");
  ActionPrintSetup->OnExecute = handler(&TFrmQuillory::ActionPrintSetupExecute);
  ActionHolidays = NewAction(cmHolidays, "File", "Holidays...", "Show the Holidays Management dialog.");
  ActionHolidays->OnExecute = handler(&TFrmQuillory::ActionHolidaysExecute);
  ActionHolidays1 = NewAction(cmHolidays1, "File", "...", "Show the Holidays Management dialog.");
  ActionHolidays1->OnExecute = handler(&TFrmQuillory::ActionHolidaysExecute);
  ActionAbout = NewAction(cmAbout, "Help", "About...", "Show About dialog");
  ActionAbout->OnExecute = handler(&TFrmQuillory::ActionAboutExecute);
  ActionMail = NewAction(cmMail, "Help", "Mail...", "Any ideas, write to author.");
  ActionMail->OnExecute = handler(&TFrmQuillory::ActionMailExecute);
  ActionExit = NewAction(cmExit, "File", "E&xit", "Close the program.", scAlt | VK_F4);
  ActionExit->OnExecute = handler(&TFrmQuillory::ActionExitExecute);
  ActionOtherDays = NewAction(cmOtherDays, "File", "Other Days...", "Show the Other Days dialog.");
  ActionOtherDays->SetVisible(false);
  ActionOptions = NewAction(cmOptions, "File", "Options", "Specify the options of Quillory");

  ActionAddBasic = NewAction(cmAddBasic, "Calculate", "Add", "");
  ActionAddBasic->OnExecute = handler(&TFrmQuillory::ActionAddBasicExecute);
  ActionAddAdvanced = NewAction(cmAddAdvanced, "Calculate", "&Add", "");
  ActionAddAdvanced->OnExecute = handler(&TFrmQuillory::ActionAddAdvancedExecute);
  ActionSubtract = NewAction(cmSubtract, "Calculate", "&Subtract", "");
  ActionSubtract->OnExecute = handler(&TFrmQuillory::ActionSubtractExecute);
  ActionCompare = NewAction(cmCompare, "Calculate", "&Compare", "");
  ActionCompare->OnExecute = handler(&TFrmQuillory::ActionCompareExecute);
  ActionAskCalculate = NewAction(cmAskCalculate, "Calculate", "Calculate", "Calculate and show the result.");
  ActionAskCalculate->OnExecute = handler(&TFrmQuillory::ActionAskCalculateExecute);
  ActionCountCalculate = NewAction(cmCountCalculate, "Calculate", "Count", "");
  ActionAddDaysToCount = NewAction(cmAddDaysToCount, "Calculate", "&Add", "");
  ActionSubtractDaysToCount = NewAction(cmSubtractDaysToCount, "Calculate", "&Subtract", "");
  ActionCountCalculate->OnExecute = handler(&TFrmQuillory::ActionCountCalculateExecute);
  ActionAddDaysToCount->OnExecute = handler(&TFrmQuillory::ActionAddDaysToCountExecute);
  ActionSubtractDaysToCount->OnExecute = handler(&TFrmQuillory::ActionSubtractDaysToCountExecute);

  // The pane's editing commands act on it only while it has the focus, so that their
  // shortcuts stay with the other controls otherwise.
  auto onEditor = [this](TAction* action, void (TRichEdit::*command)()) {
    action->OnExecute = [this, command](TComponent*) { (Editor->*command)(); };
    // Enabled is recomputed on each update. Editor is checked because the actions exist before the
    // pane is created.
    action->OnUpdate = [this, action](TComponent*) { action->SetEnabled(Editor && Editor->Focused()); };
  };
  ActionEditCut = NewAction(cmEditCut, "Edit", "Cu&t", "Cut the selection to the clipboard", scCtrl | 'X');
  onEditor(ActionEditCut, &TRichEdit::CutToClipboard);
  ActionEditCopy = NewAction(cmEditCopy, "Edit", "&Copy", "Copy the selection to the clipboard", scCtrl | 'C');
  onEditor(ActionEditCopy, &TRichEdit::CopyToClipboard);
  ActionEditPaste = NewAction(cmEditPaste, "Edit", "&Paste", "Insert the clipboard's text", scCtrl | 'V');
  onEditor(ActionEditPaste, &TRichEdit::PasteFromClipboard);
  ActionEditDelete = NewAction(cmEditDelete, "Edit", "&Delete", "Delete the selection", VK_DELETE);
  onEditor(ActionEditDelete, &TRichEdit::ClearSelection);
  ActionEditSelectAll = NewAction(cmEditSelectAll, "Edit", "Select &All", "Select the whole output", scCtrl | 'A');
  onEditor(ActionEditSelectAll, &TRichEdit::SelectAll);
  ActionEditUndo = NewAction(cmEditUndo, "Edit", "&Undo", "Undo the last change", scCtrl | 'Z');
  onEditor(ActionEditUndo, &TRichEdit::Undo);
  ActionSearchFind = NewAction(cmSearchFind, "Search", "&Find...", "Find a text in the output", scCtrl | 'F');
  // Only opens the dialog, owned by this form; the search itself runs from the dialog's OnFind.
  ActionSearchFind->OnExecute = [this](TComponent*) { FindDialog1->Execute(this); };
  ActionSearchFindFirst = NewAction(cmSearchFindFirst, "Search", "F&ind First", "Find the first match in the output");
  ActionSearchFindFirst->OnExecute = [this](TComponent*) { SearchEditor(true); };
  ActionSearchFindNext = NewAction(cmSearchFindNext, "Search", "Find &Next", "Find the next match", VK_F3);
  ActionSearchFindNext->OnExecute = [this](TComponent*) { SearchEditor(false); };
}

// Builds three menus that share the actions, so captions, shortcuts and enabled state follow the
// action: the main menu, the quick popup used by every picker, and the pane's popup.
void TFrmQuillory::CreateMenus() {
  MainMenu1 = new TMainMenu(this);
  TMenuItem* file = MainMenu1->Items()->Add("&File");
  file->Add(ActionHolidays);
  file->Add(ActionOtherDays);
  file->AddSeparator();
  file->Add(ActionPrintSetup);
  file->AddSeparator();
  file->Add(ActionExit);
  TMenuItem* help = MainMenu1->Items()->Add("&Help");
  help->Add(ActionMail);
  help->AddSeparator();
  help->Add(ActionAbout);
  SetMenu(MainMenu1);

  PopupMenu1 = new TPopupMenu(this);
  TMenuItem* quick = PopupMenu1->Items();
  quick->Add(ActionYesterday);
  quick->Add(ActionToday);
  quick->Add(ActionTomorrow);
  quick->AddSeparator();
  quick->Add(ActionNow);
  quick->AddSeparator();
  TMenuItem* hours = quick->Add("Hour");
  // The hour and minute actions are listed in creation order, so the submenus read 1..23 and
  // 10..50.
  for (TAction* action : ActionHour) hours->Add(action);
  TMenuItem* minutes = quick->Add("Minute");
  for (TAction* action : ActionMinute) minutes->Add(action);

  PopupMenuEditor = new TPopupMenu(this);
  TMenuItem* edit = PopupMenuEditor->Items();
  edit->Add(ActionEditCut);
  edit->Add(ActionEditCopy);
  edit->Add(ActionEditPaste);
  edit->AddSeparator();
  edit->Add(ActionEditDelete);
  edit->Add(ActionClear);
  edit->AddSeparator();
  edit->Add(ActionEditSelectAll);
  edit->AddSeparator();
  edit->Add(ActionSearchFind);
  edit->Add(ActionSearchFindFirst);
  edit->Add(ActionSearchFindNext);
  edit->AddSeparator();
  edit->Add(ActionPrintSetup);
}

TLabel* TFrmQuillory::NewLabel(TControl* parent, const std::string& caption, int left, int top) {
  auto* label = new TLabel(this, parent, caption);
  // The label is moved 3 pixels down so that its text lines up with the 21-pixel field next to it
  // in the same row.
  label->SetBounds(left, top + 3, label->Width(), label->Height());
  return label;
}

TDateTimePicker* TFrmQuillory::NewPicker(TControl* parent, TDateTimeKind kind, int left, int top, int width) {
  auto* picker = new TDateTimePicker(this, parent, kind);
  picker->SetBounds(left, top, width, kRowHeight);
  return picker;
}

// The box grows beyond the width asked for when its widest number would not show whole.
TSpinEdit* TFrmQuillory::NewSpinEdit(TControl* parent, int left, int top, int width, int value) {
  auto* spin = new TSpinEdit(this, parent);
  spin->SetBounds(left, top, width, kRowHeight);
  // The width is fixed first and the value set afterwards, so the number is shown at the final
  // width.
  spin->SetWidth(std::max(width, spin->WidthForWidestNumber()));
  spin->SetValue(value);
  return spin;
}

TComboBox* TFrmQuillory::NewCombo(TControl* parent, const std::vector<std::string>& items, int left, int top,
                                  int width) {
  auto* combo = new TComboBox(this, parent);
  combo->SetBounds(left, top, width, kRowHeight);
  combo->SetItems(items);
  // The first item is selected from the start, so a new list never starts without a selection.
  combo->SetItemIndex(0);
  return combo;
}

TCheckBox* TFrmQuillory::NewCheckBox(TControl* parent, const std::string& caption, int left, int top, TColor color) {
  auto* box = new TCheckBox(this, parent, caption);
  if (color != clDefault) box->SetFontColor(color);
  // The width is the caption's width plus 24 pixels for the check mark; 17 pixels is the row
  // height used for check boxes.
  box->SetBounds(left, top, box->TextWidth(caption) + 24, 17);
  return box;
}

TButton* TFrmQuillory::NewButton(TControl* parent, TAction* action, int left, int top, int width) {
  auto* button = new TButton(this, parent);
  button->SetBounds(left, top, width, 25);
  button->SetAction(action);
  return button;
}

// Puts the 48×48 program icon in the page's top-right corner. Anchored to the right, it stays at
// that edge when the window resizes, and a click opens the About box. The icon is loaded with
// LR_SHARED, so the system manages it and it is not destroyed here.
TImage* TFrmQuillory::CreateProgramImage(TTabSheet* page) {
  auto* image = new TImage(this, page);
  auto icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, 48, 48, LR_SHARED));
  image->SetIcon(icon);
  image->SetBounds(page->ClientWidth() - 56, 2, 48, 48);
  image->SetAnchors(akTop | akRight);
  image->Cursor = crHandPoint;
  image->Hint = "About Quillory";
  image->OnClick = [this](TComponent* sender) { Image1Click(sender); };
  return image;
}

namespace {
// The x just past a control plus a gap; for example, Left 12 and Width 60 give 78 with the default
// gap of 6.
int RightOf(const TControl* control, int gap = 6) { return control->Left() + control->Width() + gap; }

// The left edge of the fields beside a column of labels.
int FieldColumn(std::initializer_list<const TLabel*> labels) {
  // Starting from 0 means an empty list gives column 0.
  int column = 0;
  for (const TLabel* label : labels) column = std::max(column, RightOf(label));
  return column;
}
}  // namespace

// Basic page: the start date and time pickers on one row, the delta and its unit on the next, the
// Add button below the time picker, and a note under both.
void TFrmQuillory::CreateBasicPage() {
  TTabSheet* page = TabSheetBasic;
  TLabel* start = NewLabel(page, "Start Time:", 12, 10);
  TLabel* delta = NewLabel(page, "Delta:", 12, 40);
  int column = FieldColumn({start, delta});
  DateTimePickerDateBasic = NewPicker(page, dtkDate, column, 10, 240);
  DateTimePickerTimeBasic = NewPicker(page, dtkTime, RightOf(DateTimePickerDateBasic), 10, 100);
  const TDateTime stored = EncodeDate(2008, 7, 1) + EncodeTime(21, 6, 10, 997);
  // Both pickers are given the same value: the date picker shows its date and the time picker its
  // time.
  DateTimePickerDateBasic->SetDateTime(stored);
  DateTimePickerTimeBasic->SetDateTime(stored);
  SpinEditDelta = NewSpinEdit(page, column, 40, 110, 7);
  ComboBoxUnit = NewCombo(page, {"Year", "Month", "Week", "Day", "Hour", "Minute", "Second"}, RightOf(SpinEditDelta),
                          40, 124);
  // Item 3 is "Day", so the page starts with a delta of 7 days.
  ComboBoxUnit->SetItemIndex(3);
  NewButton(page, ActionAddBasic, DateTimePickerTimeBasic->Left(), 38, 100)->SetDefault(true);
  auto* note = new TLabel(this, page, "Adds the delta in the chosen unit to the start time; a negative delta "
                                      "reaches back in time. Each result is added to the report below.");
  note->SetWordWrap(true);
  // The note spans from the labels' edge to the right edge of the time picker, and word wrap lets
  // it take two lines.
  note->SetBounds(12, 76, RightOf(DateTimePickerTimeBasic, 0) - 12, 44);
  Image1 = CreateProgramImage(page);
}

void TFrmQuillory::CreateComparePage() {
  TTabSheet* page = TabSheetCompare;
  TLabel* start = NewLabel(page, "Start Time:", 12, 6);
  TLabel* end = NewLabel(page, "End Time:", 12, 32);
  int column = FieldColumn({start, end});
  DateTimePickerDateStart = NewPicker(page, dtkDate, column, 6, 240);
  DateTimePickerTimeStart = NewPicker(page, dtkTime, RightOf(DateTimePickerDateStart), 6, 100);
  DateTimePickerDateEnd = NewPicker(page, dtkDate, column, 32, 240);
  DateTimePickerTimeEnd = NewPicker(page, dtkTime, RightOf(DateTimePickerDateEnd), 32, 100);
  // Boxes wide enough for any 32-bit number: four on a row, the other three below them,
  // and the buttons in a column beside them.
  const char* units[] = {"Years", "Months", "Weeks", "Days", "Hours", "Minutes", "Seconds"};
  TSpinEdit** spins[] = {&SpinEditYear, &SpinEditMonth,  &SpinEditWeek,  &SpinEditDay,
                         &SpinEditHour, &SpinEditMinute, &SpinEditSecond};
  // Boxes 0..3 go on the row at top 54 and boxes 4..6 on the row at 96, with left reset to 12 when
  // box 4 starts. Each label sits above its box (the box at top + 17), and left advances past each
  // box by its width plus 6.
  for (int i = 0, left = 12; i < 7; ++i) {
    if (i == 4) left = 12;
    const int top = i < 4 ? 54 : 96;
    NewLabel(page, units[i], left, top);
    *spins[i] = NewSpinEdit(page, left, top + 17, 64, 0);
    left = RightOf(*spins[i]);
  }
  // The buttons form a column 12 pixels to the right of the Days box, the last box of the first
  // row.
  const int buttons = RightOf(SpinEditDay, 12);
  NewButton(page, ActionAddAdvanced, buttons, 54);
  NewButton(page, ActionSubtract, buttons, 81);
  NewButton(page, ActionCompare, buttons, 108)->SetDefault(true);
  Image2 = CreateProgramImage(page);
}

void TFrmQuillory::CreateAskPage() {
  TTabSheet* page = TabSheetAsk;
  auto* showMe = new TGroupBox(this, page, " Show Me ");
  showMe->SetBounds(8, 0, 470, 72);
  RadioButtonMonthlyNth = new TRadioButton(this, showMe, "The");
  RadioButtonMonthlyNth->SetBounds(10, 20, RadioButtonMonthlyNth->TextWidth("The") + 24, 17);
  // Tags 3 and 6 are the values that AskComboChange passes to CheckAskRadio, linking each row's
  // lists to its radio button.
  RadioButtonMonthlyNth->Tag = 3;
  int column = RightOf(RadioButtonMonthlyNth, 2);
  ComboBoxMonthlyInstance = NewCombo(showMe, kInstances, column, 18, 80);
  ComboBoxMonthlyWeekMask = NewCombo(showMe, kWeekMasks, RightOf(ComboBoxMonthlyInstance), 18, 110);
  NewLabel(showMe, "of Every Month", RightOf(ComboBoxMonthlyWeekMask), 18);
  RadioButtonYearlyNth = new TRadioButton(this, showMe, "The");
  // Same width as the first radio button, so that both rows' lists start at the same column.
  RadioButtonYearlyNth->SetBounds(10, 46, RadioButtonMonthlyNth->Width(), 17);
  RadioButtonYearlyNth->Tag = 6;
  ComboBoxYearlyWeekNum = NewCombo(showMe, kInstances, column, 44, 80);
  ComboBoxYearlyWeekMask = NewCombo(showMe, kWeekMasks, RightOf(ComboBoxYearlyWeekNum), 44, 110);
  LabelYearlyNth = NewLabel(showMe, "of", RightOf(ComboBoxYearlyWeekMask), 44);
  ComboBoxYearlyMonthNum2 = NewCombo(showMe, kMonths, RightOf(LabelYearlyNth), 44, 110);
  RadioButtonMonthlyNth->SetChecked(true);

  Image3 = CreateProgramImage(page);
  NewButton(page, ActionAskCalculate, RightOf(showMe, 8), 50, 75)->SetDefault(true);
  auto* range = new TGroupBox(this, page, " Range ");
  range->SetBounds(8, 76, page->ClientWidth() - 16, 54);
  TLabel* between = NewLabel(range, "Between", 10, 22);
  // Each picker gets half of the width left after "Between", "And" and 28 pixels of gaps. For
  // example, client width 500, RightOf(between) 60 and "And" 20 wide give (500 − 60 − 20 − 28) / 2
  // = 196.
  int pickerWidth = (range->ClientWidth() - RightOf(between) - range->TextWidth("And") - 28) / 2;
  DateTimePickerAsk1 = NewPicker(range, dtkDate, RightOf(between), 22, pickerWidth);
  TLabel* andLabel = NewLabel(range, "And", RightOf(DateTimePickerAsk1, 8), 22);
  DateTimePickerAsk2 = NewPicker(range, dtkDate, RightOf(andLabel), 22, pickerWidth);
}

void TFrmQuillory::CreateCountPage() {
  TTabSheet* page = TabSheetCount;
  TLabel* start = NewLabel(page, "Start Date:", 8, 6);
  TLabel* end = NewLabel(page, "End Date:", 8, 32);
  TLabel* days = NewLabel(page, "Days to count:", 8, 58);
  int column = FieldColumn({start, end, days});
  DateTimePickerListStart = NewPicker(page, dtkDate, column, 6, 240);
  DateTimePickerListEnd = NewPicker(page, dtkDate, column, 32, 240);
  SpinEditDaysToCount = NewSpinEdit(page, column, 58, 90, 10);
  SpinEditDaysToCount->Hint = "Days to count";
  NewButton(page, ActionCountCalculate, 8, 94)->SetDefault(true);
  NewButton(page, ActionAddDaysToCount, 89, 94);
  NewButton(page, ActionSubtractDaysToCount, 170, 94);

  // Both group boxes start 10 pixels right of the date pickers and reach to 6 pixels from the
  // page's right edge; their second column of boxes starts at half the group's width.
  int groups = RightOf(DateTimePickerListStart, 10);
  int groupWidth = page->ClientWidth() - groups - 6;
  auto* skip = new TGroupBox(this, page, " Skip (Do not count) ");
  skip->SetBounds(groups, 0, groupWidth, 86);
  int second = groupWidth / 2;
  CheckBoxMondays = NewCheckBox(skip, "Mondays", 10, 16);
  CheckBoxTuesdays = NewCheckBox(skip, "Tuesdays", 10, 33);
  CheckBoxWednesdays = NewCheckBox(skip, "Wednesdays", 10, 50);
  CheckBoxThursdays = NewCheckBox(skip, "Thursdays", 10, 67);
  CheckBoxFridays = NewCheckBox(skip, "Fridays", second, 16);
  CheckBoxSaturdays = NewCheckBox(skip, "Saturdays", second, 33, clRed);
  CheckBoxSundays = NewCheckBox(skip, "Sundays", second, 50, clRed);
  CheckBoxHolidays = NewCheckBox(skip, "Holidays", second, 67, clNavy);
  // The small "..." button next to Holidays runs the same action as the File menu item and opens
  // the holiday dialog.
  NewButton(skip, ActionHolidays1, RightOf(CheckBoxHolidays, 2), 64, 24)->SetHeight(21);
  CheckBoxOtherDays = NewCheckBox(skip, "Other days", 10, 84, clFuchsia);
  // The Other days box is created but hidden, as is the Other Days action.
  CheckBoxOtherDays->SetVisible(false);

  auto* include = new TGroupBox(this, page, " Include ");
  include->SetBounds(groups, 88, groupWidth, 42);
  CheckBoxStartDate = NewCheckBox(include, "Start date", 10, 18);
  CheckBoxEndDate = NewCheckBox(include, "End date", second, 18);
}

// All date-time pickers among the form's components, in component order; the dynamic_cast leaves
// out every other kind of component.
std::vector<TDateTimePicker*> TFrmQuillory::Pickers() const {
  std::vector<TDateTimePicker*> pickers;
  for (TComponent* component : Components())
    if (auto* picker = dynamic_cast<TDateTimePicker*>(component)) pickers.push_back(picker);
  return pickers;
}

// The actions whose category matches exactly, in the action list's order.
std::vector<TAction*> TFrmQuillory::ActionsOfCategory(const std::string& category) const {
  std::vector<TAction*> actions;
  for (TAction* action : ActionList1->Actions())
    if (action->Category == category) actions.push_back(action);
  return actions;
}

void TFrmQuillory::FormCreate(TComponent*) {
  LoadFormPosition(*this);

  // These tags drive AskComboChange: 131 and 141 belong to the monthly row's lists, and 132, 133
  // and 142 to the yearly row's. HookAskCombos hooks every combo box of the form, and one whose
  // Tag is none of these values changes no radio button.
  ComboBoxMonthlyInstance->Tag = 131;
  ComboBoxYearlyMonthNum2->Tag = 132;
  ComboBoxYearlyWeekNum->Tag = 133;
  ComboBoxYearlyWeekMask->Tag = 142;
  ComboBoxMonthlyWeekMask->Tag = 141;
  HookAskCombos();

  // The long date format with the weekday is applied to the seven date pickers; the time pickers
  // keep their own format.
  const std::string dateFormat = DatePickerFormat(LongDateFormatWithWeekday());
  for (TDateTimePicker* picker : {DateTimePickerDateStart, DateTimePickerDateEnd, DateTimePickerAsk1,
                                  DateTimePickerAsk2, DateTimePickerDateBasic, DateTimePickerListStart,
                                  DateTimePickerListEnd})
    picker->SetFormat(dateFormat);

  // The Compare page starts at the first day of the year, at the current time, and ends now. The
  // day box is set to the day number minus one, so adding it to the start gives today; for
  // example, 1 February is day 32, which gives 31.
  const TDateTime n = CurrentDateTime();
  DateTimePickerDateStart->SetDateTime(FirstDayOfYear(n));
  DateTimePickerTimeStart->SetDateTime(n);
  DateTimePickerDateEnd->SetDateTime(n);
  DateTimePickerTimeEnd->SetDateTime(n);
  SpinEditDay->SetValue(DayNumberInYear(n) - 1);
  DateTimePickerAsk1->SetDateTime(n);
  // The Ask and Count ranges both run from now to one year later.
  DateTimePickerAsk2->SetDateTime(AddYears(n, 1));
  DateTimePickerListStart->SetDateTime(n);
  DateTimePickerListEnd->SetDateTime(AddYears(n, 1));

  // Every Hour and Minute action gets a handler here; each sends the action itself as sender, so
  // its Tag supplies the value.
  for (TAction* action : ActionsOfCategory("Hour"))
    action->OnExecute = [this](TComponent* sender) { HourActionExecute(sender); };
  for (TAction* action : ActionsOfCategory("Minute"))
    action->OnExecute = [this](TComponent* sender) { MinuteActionExecute(sender); };

  try {
    Editor->LoadFromFile(ReadMeFilePath());
  } catch (...) {
    // Without a read-me the pane starts empty.
  }
}

void TFrmQuillory::FormDestroy(TComponent*) {
  // The hour and minute handlers capture this, so they are detached before the form goes away; the
  // window's position is saved afterwards.
  for (const char* category : {"Hour", "Minute"})
    for (TAction* action : ActionsOfCategory(category)) action->OnExecute = nullptr;
  SaveFormPosition(*this);
}

// Wine leaves parts of the pane and the status bar's size grip unpainted when the window
// grows: both are drawn anew.
void TFrmQuillory::FormResize(TComponent*) {
  // Resizes can arrive while Editor is still null, and those are skipped.
  if (!Editor) return;
  Editor->SetBounds(kEditorMargin, PageControl1->Height(), ClientWidth() - 2 * kEditorMargin,
                    ClientHeight() - PageControl1->Height() - StatusBar1->Height());
  InvalidateRect(Editor->Handle(), nullptr, TRUE);
  InvalidateRect(StatusBar1->Handle(), nullptr, TRUE);
}

void TFrmQuillory::SetFocusedPicker(TDateTime x) {
  // Acts only when the focused control is a picker; with any other control focused, nothing
  // changes.
  if (auto* picker = dynamic_cast<TDateTimePicker*>(ActiveControl())) picker->SetDateTime(x);
}

void TFrmQuillory::ActionTodayExecute(TComponent*) { SetFocusedPicker(CurrentDate()); }
// Dates count in days, so subtracting or adding 1 gives yesterday or tomorrow.
void TFrmQuillory::ActionYesterdayExecute(TComponent*) { SetFocusedPicker(CurrentDate() - 1); }
void TFrmQuillory::ActionTomorrowExecute(TComponent*) { SetFocusedPicker(CurrentDate() + 1); }
void TFrmQuillory::ActionNowExecute(TComponent*) { SetFocusedPicker(CurrentDateTime()); }

// Replaces the focused picker's hour or minute with the action's Tag and keeps the date and the
// other parts of the time. For example, 14:25:30 with minute action 30 becomes 14:30:30.
void TFrmQuillory::ChangeFocusedPickerTime(TComponent* sender, bool hour) {
  auto* picker = dynamic_cast<TDateTimePicker*>(ActiveControl());
  if (!picker) return;
  TDateTime value = picker->DateTime();
  int hours, minutes, seconds, milliseconds;
  SplitTime(value, hours, minutes, seconds, milliseconds);
  (hour ? hours : minutes) = sender->Tag;
  picker->SetDateTime(ComposeDateTime(value, MakeTime(hours, minutes, seconds, milliseconds)));
}

void TFrmQuillory::HourActionExecute(TComponent* sender) { ChangeFocusedPickerTime(sender, true); }
void TFrmQuillory::MinuteActionExecute(TComponent* sender) { ChangeFocusedPickerTime(sender, false); }

void TFrmQuillory::ActionClearExecute(TComponent*) { report_->Clear(); }

void TFrmQuillory::ActionPrintSetupExecute(TComponent*) {
  // The pane is printed only when the dialog is confirmed; the print title is the window caption
  // followed by today's date.
  if (PrintDialog1->Execute()) Editor->Print(Caption() + " " + DateToStr(CurrentDate()));
}

void TFrmQuillory::ActionMailExecute(TComponent*) {
  // Hands a mail link to the shell, which opens the user's mail handler; ShellExecuteChecked deals
  // with a failure.
  ShellExecuteChecked(Handle(), "", std::string("MailTo: ") + kFeedbackAddress, SW_SHOWNORMAL, "", "");
}

void TFrmQuillory::ActionExitExecute(TComponent*) { Close(); }

void TFrmQuillory::ActionAboutExecute(TComponent*) { TForm::Create<TFrmAbout>(this)->ShowModal(); }

// Clicking the program icon does the same as Help, About.
void TFrmQuillory::Image1Click(TComponent*) { ActionAbout->Execute(); }

namespace {
// The chosen item of a list, empty without a selection.
std::string SelectedText(const TComboBox* combo) {
  const int index = combo->ItemIndex();
  return index < 0 ? std::string() : combo->Items()[index];
}
}  // namespace

// Nothing is caught here: a week-mask list without a selection raises a range error that
// the application's exception handling reports.
void TFrmQuillory::ActionAskCalculateExecute(TComponent*) {
  TAskQuery query;
  // The query takes the pickers' full values, times included.
  query.From = DateTimePickerAsk1->DateTime();
  query.To = DateTimePickerAsk2->DateTime();
  // The description is built from the monthly row first and replaced below when the yearly radio
  // button is checked.
  std::string description = AskDescription(SelectedText(ComboBoxMonthlyInstance), SelectedText(ComboBoxMonthlyWeekMask));
  if (RadioButtonMonthlyNth->Checked()) {
    // The list index plus one is the instance, so "last" (index 4) gives 5.
    query.Instance = ComboBoxMonthlyInstance->ItemIndex() + 1;
    query.WeekMask = WeekMaskOfIndex(ComboBoxMonthlyWeekMask->ItemIndex());
  }
  if (RadioButtonYearlyNth->Checked()) {
    query.Instance = ComboBoxYearlyWeekNum->ItemIndex() + 1;
    query.WeekMask = WeekMaskOfIndex(ComboBoxYearlyWeekMask->ItemIndex());
    query.Month = ComboBoxYearlyMonthNum2->ItemIndex() + 1;
    query.Yearly = true;
    description = AskDescription(SelectedText(ComboBoxYearlyWeekNum), SelectedText(ComboBoxYearlyWeekMask),
                                 SelectedText(ComboBoxYearlyMonthNum2));
  }
  const std::string report =
      AskReportText(query.From, query.To, description, FindAskDates(query), LongDateFormatWithWeekday());
  // Starts a new report in purple, and the Ask result is added in that colour.
  StartReport().SetColor(clPurple);
  report_->Add(report);
  Editor->ScrollToCaret();
}

void TFrmQuillory::HookAskCombos() {
  // Every combo box of the form gets the same change handler; AskComboChange then picks the row by
  // Tag.
  for (TComponent* component : Components())
    if (auto* combo = dynamic_cast<TComboBox*>(component))
      combo->OnChange = [this](TComponent* sender) { AskComboChange(sender); };
}

void TFrmQuillory::AskComboChange(TComponent* sender) {
  // Changing a list checks the radio button of its row, so the query uses the row just edited.
  switch (sender->Tag) {
    case 131:
    case 141: CheckAskRadio(3); break;
    case 132:
    case 133:
    case 142: CheckAskRadio(6); break;
  }
}

void TFrmQuillory::CheckAskRadio(int tag) {
  for (TRadioButton* radio : {RadioButtonMonthlyNth, RadioButtonYearlyNth})
    if (radio->Tag == tag) radio->SetChecked(true);
}

// Find First searches down from the start of the pane, Find Next from the caret in the
// dialog's direction (down from the end of the selection, up from its start); without a
// text to find they open the find dialog.
void TFrmQuillory::SearchEditor(bool fromStart) {
  if (FindDialog1->FindText.empty()) {
    FindDialog1->Execute(this);
    return;
  }
  // Converts the find dialog's case and whole-word flags into the editor's search flags.
  unsigned options = 0;
  if (FindDialog1->Options & frMatchCase) options |= stMatchCase;
  if (FindDialog1->Options & frWholeWord) options |= stWholeWord;
  const bool up = !fromStart && !(FindDialog1->Options & frDown);
  // Where the search begins. For example, with a selection at 10 of length 5, a downward search
  // starts at 15 and an upward one at 10; Find First starts at 0.
  const int start = fromStart ? 0 : Editor->SelStart() + (up ? 0 : Editor->SelLength());
  const int found = up ? Editor->FindTextBackward(FindDialog1->FindText, start, options)
                       : Editor->FindText(FindDialog1->FindText, start, Editor->TextLength() - start, options);
  if (found < 0) {
    Application->MessageBox("Search string '" + FindDialog1->FindText + "' not found", Application->EffectiveTitle(),
                            MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Selecting the match makes the next Find Next start just past it, or at its start when
  // searching up.
  Editor->SetSelStart(found);
  Editor->SetSelLength(static_cast<int>(FindDialog1->FindText.size()));
  Editor->ScrollToCaret();
}
