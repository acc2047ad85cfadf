#pragma once
#include <memory>

#include "DayCount.h"
#include "DayCountReport.h"
#include "ReportPane.h"
#include "rt/DateTime.h"
#include "ui/Action.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/DateTimePicker.h"
#include "ui/FindDialog.h"
#include "ui/Form.h"
#include "ui/GroupBox.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Menu.h"
#include "ui/PageControl.h"
#include "ui/PrintDialog.h"
#include "ui/RadioButton.h"
#include "ui/RichEdit.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBar.h"

// The main window: the Basic, Compare, Ask and Count pages above the report pane,
// with the menus, pop-up menus and actions that drive them.
class TFrmQuillory : public TForm {
 public:
  explicit TFrmQuillory(TComponent* owner);
  ~TFrmQuillory() override;

  TMainMenu* MainMenu1;
  TPopupMenu* PopupMenu1;
  TPopupMenu* PopupMenuEditor;
  TActionList* ActionList1;
  TPageControl* PageControl1;
  TTabSheet* TabSheetBasic;
  TTabSheet* TabSheetCompare;
  TTabSheet* TabSheetAsk;
  TTabSheet* TabSheetCount;
  TRichEdit* Editor;
  TStatusBar* StatusBar1;
  TPrintDialog* PrintDialog1;
  TFindDialog* FindDialog1;

  // Basic page
  TDateTimePicker* DateTimePickerDateBasic;
  TDateTimePicker* DateTimePickerTimeBasic;
  TSpinEdit* SpinEditDelta;
  TComboBox* ComboBoxUnit;
  TImage* Image1;
  // Compare page
  TDateTimePicker* DateTimePickerDateStart;
  TDateTimePicker* DateTimePickerTimeStart;
  TDateTimePicker* DateTimePickerDateEnd;
  TDateTimePicker* DateTimePickerTimeEnd;
  TSpinEdit* SpinEditYear;
  TSpinEdit* SpinEditMonth;
  TSpinEdit* SpinEditWeek;
  TSpinEdit* SpinEditDay;
  TSpinEdit* SpinEditHour;
  TSpinEdit* SpinEditMinute;
  TSpinEdit* SpinEditSecond;
  TImage* Image2;
  // Ask page
  TRadioButton* RadioButtonMonthlyNth;
  TComboBox* ComboBoxMonthlyInstance;
  TComboBox* ComboBoxMonthlyWeekMask;
  TRadioButton* RadioButtonYearlyNth;
  TComboBox* ComboBoxYearlyWeekNum;
  TComboBox* ComboBoxYearlyWeekMask;
  TLabel* LabelYearlyNth;
  TComboBox* ComboBoxYearlyMonthNum2;
  TDateTimePicker* DateTimePickerAsk1;
  TDateTimePicker* DateTimePickerAsk2;
  TImage* Image3;
  // Count page
  TDateTimePicker* DateTimePickerListStart;
  TDateTimePicker* DateTimePickerListEnd;
  TSpinEdit* SpinEditDaysToCount;
  TCheckBox* CheckBoxMondays;
  TCheckBox* CheckBoxTuesdays;
  TCheckBox* CheckBoxWednesdays;
  TCheckBox* CheckBoxThursdays;
  TCheckBox* CheckBoxFridays;
  TCheckBox* CheckBoxSaturdays;
  TCheckBox* CheckBoxSundays;
  TCheckBox* CheckBoxHolidays;
  TCheckBox* CheckBoxOtherDays;
  TCheckBox* CheckBoxStartDate;
  TCheckBox* CheckBoxEndDate;

  // Actions with their own behaviour
  TAction* ActionToday;
  TAction* ActionYesterday;
  TAction* ActionTomorrow;
  TAction* ActionNow;
  TAction* ActionHour[23];
  TAction* ActionMinute[5];
  TAction* ActionClear;
  TAction* ActionPrintSetup;
  TAction* ActionHolidays;
  TAction* ActionHolidays1;
  TAction* ActionAbout;
  TAction* ActionMail;
  TAction* ActionExit;
  TAction* ActionOtherDays;
  TAction* ActionOptions;
  // The calculators' actions
  TAction* ActionAddBasic;
  TAction* ActionAddAdvanced;
  TAction* ActionSubtract;
  TAction* ActionCompare;
  TAction* ActionAskCalculate;
  TAction* ActionCountCalculate;
  TAction* ActionAddDaysToCount;
  TAction* ActionSubtractDaysToCount;
  // The report pane's editing and search commands
  TAction* ActionEditCut;
  TAction* ActionEditCopy;
  TAction* ActionEditPaste;
  TAction* ActionEditDelete;
  TAction* ActionEditSelectAll;
  TAction* ActionEditUndo;
  TAction* ActionSearchFind;
  TAction* ActionSearchFindFirst;
  TAction* ActionSearchFindNext;

  void FormCreate(TComponent* sender);
  void FormDestroy(TComponent* sender);
  void FormResize(TComponent* sender);
  void ActionClearExecute(TComponent* sender);
  void ActionTodayExecute(TComponent* sender);
  void ActionYesterdayExecute(TComponent* sender);
  void ActionTomorrowExecute(TComponent* sender);
  void ActionNowExecute(TComponent* sender);
  void ActionPrintSetupExecute(TComponent* sender);
  void ActionMailExecute(TComponent* sender);
  void ActionExitExecute(TComponent* sender);
  void ActionAboutExecute(TComponent* sender);
  void ActionAskCalculateExecute(TComponent* sender);
  void Image1Click(TComponent* sender);
  void HourActionExecute(TComponent* sender);
  void MinuteActionExecute(TComponent* sender);
  void AskComboChange(TComponent* sender);
  void ActionAddBasicExecute(TComponent* sender);
  void ActionAddAdvancedExecute(TComponent* sender);
  void ActionSubtractExecute(TComponent* sender);
  void ActionCompareExecute(TComponent* sender);

  // Moves the Compare page's start by sign (+1 or -1) times its amounts into the end
  // pickers and reports it.
  void ApplyAdvancedDelta(int sign);
  // Appends the coloured duration report of p and q (in either order) to the pane.
  void WriteDurationReport(const std::string& formula, TDateTime p, TDateTime q);
  // Puts the caret at the pane's end in the pane's own style, where each report starts
  // whatever the text before it looks like.
  TTextAttributes& StartReport();
  // Tells in the pane that a computed date lies outside the date pickers' calendar, which
  // is why they keep their dates.
  void ReportUnshownDate(const std::string& which, bool withTime, TDateTime x);
  // x in the system default long date format with the weekday, and its long time format.
  std::string FormatReportTime(bool withTime, TDateTime x) const;

  // The Count page (QuilloryCountPage.cpp).
  void ActionCountCalculateExecute(TComponent* sender);
  void ActionAddDaysToCountExecute(TComponent* sender);
  void ActionSubtractDaysToCountExecute(TComponent* sender);
  void ActionHolidaysExecute(TComponent* sender);
  // The days of startIn..endIn left by the page's choices, with the Count report when
  // asked; a failure is shown and counts 0.
  int32_t CountDays(bool report, TDateTime startIn, TDateTime endIn);
  TDaySearchResult FindDaysToCountDate(bool forward, TDateTime start, TDateTime end);
  TDayCountOptions CountOptions() const;
  // Puts a found date into its picker, or says in the pane why the picker keeps its date.
  void ShowFoundDate(TDateTimePicker* picker, const std::string& which, TDateTime x);
  void AddReportBlocks(const std::vector<TReportBlock>& blocks);

  // Puts x into the focused control when it is a date-time picker.
  void SetFocusedPicker(TDateTime x);
  void HookAskCombos();
  void CheckAskRadio(int tag);

 private:
  TAction* NewAction(unsigned command, const std::string& category, const std::string& caption,
                     const std::string& hint, TShortCut shortCut = scNone);
  void CreateActions();
  void CreateMenus();
  void CreateBasicPage();
  void CreateComparePage();
  void CreateAskPage();
  void CreateCountPage();
  TImage* CreateProgramImage(TTabSheet* page);
  TLabel* NewLabel(TControl* parent, const std::string& caption, int left, int top);
  TDateTimePicker* NewPicker(TControl* parent, TDateTimeKind kind, int left, int top, int width);
  TSpinEdit* NewSpinEdit(TControl* parent, int left, int top, int width, int value);
  TComboBox* NewCombo(TControl* parent, const std::vector<std::string>& items, int left, int top, int width);
  TCheckBox* NewCheckBox(TControl* parent, const std::string& caption, int left, int top, TColor color = clDefault);
  TButton* NewButton(TControl* parent, TAction* action, int left, int top, int width = 75);
  std::vector<TDateTimePicker*> Pickers() const;
  std::vector<TAction*> ActionsOfCategory(const std::string& category) const;
  void SearchEditor(bool fromStart);
  void ChangeFocusedPickerTime(TComponent* sender, bool hour);
  void ShowCalculationFailure(const std::exception& e);
  HIMAGELIST tabImages_ = nullptr;
  // What the calculators append goes through it, within the pane's bounds.
  std::unique_ptr<TReportPane> report_;
};
