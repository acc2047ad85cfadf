#pragma once

// Command ids of the main window's actions: the menus send them with WM_COMMAND, and
// the window executes the action of any of them it receives.
enum QuilloryCommand : unsigned {
  cmToday = 1000,
  cmYesterday,
  cmTomorrow,
  cmNow,
  cmClear,
  cmPrintSetup,
  cmHolidays,
  cmHolidays1,
  cmAbout,
  cmMail,
  cmExit,
  cmOtherDays,
  cmOptions,
  cmAddBasic,
  cmAddAdvanced,
  cmSubtract,
  cmCompare,
  cmAskCalculate,
  cmCountCalculate,
  cmAddDaysToCount,
  cmSubtractDaysToCount,
  cmEditCut,
  cmEditCopy,
  cmEditPaste,
  cmEditDelete,
  cmEditSelectAll,
  cmEditUndo,
  cmSearchFind,
  cmSearchFindFirst,
  cmSearchFindNext,
  cmHour1 = 1101,   // to cmHour1 + 22 for hour 23
  cmMinute1 = 1201  // to cmMinute1 + 4 for minute 50
};
