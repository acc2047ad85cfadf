/*
 * Builds the pages of the detailed dialog. Each page is a modeless child dialog made from its own
 * template and given a title. It holds either a list view (call stack, modules, processes) or a
 * read-only rich edit text (general, assembler, CPU). A list page keeps a heap TListPage in
 * GWLP_USERDATA, which owner drawing and notifications read until WM_DESTROY frees it and writes
 * each column's width back to the "Coordinates" section of the ini file. Stored widths win over
 * defaults, and columns with no stored width are fitted to their text once the rows are filled.
 */
#include "dialogs/DetailedDialogPages.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixProcessesList.h"
#include "capture/VeltrixStackList.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DialogPainting.h"
#include "dialogs/DialogState.h"
#include "dialogs/DialogTimers.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/ListViewItems.h"
#include "dialogs/MailslotSender.h"
#include "dialogs/RichEditText.h"
#include "dialogs/RichTextRendering.h"
#include "options/IniAccess.h"
#include "options/LocaleInfo.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "debuginfo/ModuleTexts.h"
#include "reports/ThreadCaption.h"
#include "rt/ExceptProc.h"
#include "rt/Format.h"
#include "rt/FormatDateTime.h"

namespace {

// Control id of the title text that WM_INITDIALOG sets on every page.
constexpr int idTitle = 102;
// The order is the index into kTemplates and kTitleTexts and the value CreateDetailedPage passes
// as the page number, so the three must stay in step.
enum TPage { pgGeneral, pgCallStack, pgModules, pgProcesses, pgAssembler, pgCPU };

const char* const kTemplates[DetailedPageCount] = {"VX_TAB_GENERAL",     "VX_TAB_CALLSTACK", "VX_TAB_MODULESLIST",
                                                   "VX_TAB_PROCESSESLIST", "VX_TAB_ASSEMBLER", "VX_TAB_CPU"};
// DialogText ids of the page titles, indexed by TPage.
const int kTitleTexts[DetailedPageCount] = {6, 8, 10, 12, 14, 16};

// Title is a DialogText id and Key the ini key under "Coordinates". DefaultWidth is the pixel
// width used when nothing is stored and the lower bound when fitting. Right selects right
// alignment.
struct TColumn {
  int Title;
  const char* Key;
  int DefaultWidth;
  bool Right;
};
// Plain constant arrays: the leak report at the end of the process shows these pages after
// the static destructors have run.
constexpr TColumn kCallStackColumns[] = {{92, "Col0", 89, false},  {93, "Col1", 92, false},
                                         {94, "Col2", 126, false}, {95, "Col3", 126, false},
                                         {96, "Col4", 200, false}, {97, "Col5", 61, true}};
// The Modified column's width is kept under "ColMod6", the Path column's under "ColMod5".
constexpr TColumn kModuleColumns[] = {{126, "ColMod0", 80, false}, {127, "ColMod1", 96, false},
                                      {128, "ColMod2", 175, false}, {129, "ColMod3", 50, true},
                                      {130, "ColMod4", 54, true},   {131, "ColMod6", 80, false},
                                      {132, "ColMod5", 712, false}};
constexpr TColumn kProcessColumns[] = {{133, "ColPro0", 48, false}, {134, "ColPro1", 134, false},
                                       {135, "ColPro2", 232, false}, {136, "ColPro3", 56, true},
                                       {137, "ColPro4", 57, true},   {138, "ColPro5", 47, true},
                                       {139, "ColPro6", 52, true},   {140, "ColPro7", 330, false}};

// Every page other than the call stack and modules pages gets the process columns, so only list
// pages may be passed.
std::span<const TColumn> ColumnsOf(int page) {
  if (page == pgCallStack) return kCallStackColumns;
  return page == pgModules ? std::span<const TColumn>(kModuleColumns) : kProcessColumns;
}

// What one list page keeps while it is open.
struct TListPage {
  // A TPage value, used again at destruction to pick the column keys to save.
  int Page;
  // Owns the rows that WM_DRAWITEM paints and that clicks toggle.
  std::unique_ptr<TListViewItems> Items;
};

// For example, 0x401000 gives "00401000".
std::string Hex8(uint32_t value) { return Format("%.8X", {value}); }

// For example, "C:\\App\\b.dll" gives "b.dll"; a path with no separator comes back whole.
std::string FileNamePart(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A null module gives image 0, and a kind outside the listed cases gives 3, the same image
// FillCallStack uses for entries with a known line.
int ModuleImage(const TVeltrixModuleInfo* module) {
  if (!module) return 0;
  switch (module->Kind) {
    case TModuleKind::Executable: return 2;
    case TModuleKind::PackageLibrary: return 1;
    case TModuleKind::NotExamined:
    case TModuleKind::OtherLibrary: return 0;
  }
  return 3;
}

// Without the report's thread list, only the main-thread flag can be filled in.
TThreadCaptionInfo ThreadInfoOf(uint32_t threadID) {
  if (DialogReport().Threads) return DialogReport().Threads->ThreadInfo(threadID);
  TThreadCaptionInfo info;
  info.MainThread = threadID == MainThreadID();
  return info;
}

// The call stack options decide visibility. Entries with a known line always show and
// procedure-only entries show by their flag. Unit-only entries need their flag and must not lie in
// the executable module. Every other kind is hidden.
bool ShownEntry(const TVeltrixStackEntry& entry) {
  const uint8_t options = DialogOptionsInForce().CallStackOptions();
  switch (entry.EntryKind) {
    case TStackEntryKind::LineKnown: return true;
    case TStackEntryKind::ProcedureOnly: return options & csoProcedureOnlyEntries;
    case TStackEntryKind::UnitKnown:
      return (options & csoUnitOnlyEntries) &&
             !(entry.ModuleInfo && entry.ModuleInfo->Kind == TModuleKind::Executable);
    default: return false;
  }
}

// A header row opens each group: on the first shown entry, when the thread or running flag
// changes, and on every error-line entry. A blank row goes before a new running-thread group
// unless it is the first. The header's state value adds 1 for running and 2 for error line, so
// both give 3. previous only advances on shown entries.
void FillCallStack(TListViewItems& items) {
  const TVeltrixStackList* stack = DialogReport().CallStack;
  if (!stack) return;
  const TVeltrixStackEntry* previous = nullptr;
  for (int i = 0; i < stack->Count(); ++i) {
    const TVeltrixStackEntry& entry = *stack->Items(i);
    if (!ShownEntry(entry)) continue;
    if (!previous || entry.ThreadID != previous->ThreadID || entry.RunningThreadFlag != previous->RunningThreadFlag ||
        entry.ErrorLineFlag) {
      if (previous && entry.RunningThreadFlag) items.AddRow({}, "", false, 0, -1);
      items.AddRow({}, ThreadCaptionText(entry, false, DialogOptionsInForce(), ThreadInfoOf(entry.ThreadID)), true, entry.RunningThreadFlag + 2 * entry.ErrorLineFlag,
                   -1);
    }
    const std::string line =
        entry.LineNumber ? std::to_string(entry.LineNumber) + "[" + std::to_string(entry.LineOffset) + "]" : "";
    const std::string module = entry.EntryKind == TStackEntryKind::Nothing || !entry.ModuleInfo
                                   ? ""
                                   : FileNamePart(entry.ModuleInfo->FileName);
    items.AddRow({Hex8(entry.Address), module, entry.UnitName, entry.ClassName, entry.ProcedureName, line}, "", false,
                 0, entry.EntryKind == TStackEntryKind::LineKnown ? 3 : ModuleImage(entry.ModuleInfo));
    previous = &entry;
  }
}

// Compares the last four characters case-insensitively, so "tool.Exe" gives 2; names shorter than
// four characters give 0.
int ModuleFileImage(const std::string& fileName) {
  std::string extension = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
  for (char& c : extension) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (extension == ".QMX" || extension == ".QRZ") return 1;
  return extension == ".EXE" ? 2 : 0;
}

// Cells follow kModuleColumns: handle, name, description, version, size, modified time, then
// folder.
void FillModules(TListViewItems& items) {
  const TVeltrixModulesList* modules = DialogReport().Modules;
  if (!modules) return;
  for (int i = 0; i < modules->Count(); ++i) {
    const TVeltrixModuleInfo& module = *modules->Items(i);
    items.AddRow({Hex8(module.Handle), FileNamePart(module.FileName), module.Description, module.Version,
                  std::to_string(module.FileSize), FormatDateTime("yyyy-mm-dd hh:nn:ss", module.FileDateTime),
                  ModuleFolderText(module.FileName)},
                 "", false, 0, ModuleFileImage(module.FileName));
  }
}

void FillProcesses(TListViewItems& items) {
  const TVeltrixProcessesList* processes = DialogReport().Processes;
  if (!processes) return;
  for (int i = 0; i < processes->Count(); ++i) {
    const TVeltrixProcessInfo& process = *processes->Items(i);
    items.AddRow({std::to_string(process.ProcessID), FileNamePart(process.FileName), process.Description,
                  process.Version, std::to_string(process.WorkingSetSize), PriorityClassName(process.PriorityClass),
                  process.ThreadCount ? std::to_string(process.ThreadCount) : "??", ModuleFolderText(process.FileName)},
                 "", false, 0, 2);
  }
}

// Reads at most 511 characters, truncating longer texts; the zeroed buffer makes the result empty
// if the list fills nothing.
std::string ListText(HWND list, int item, int column) {
  char text[512] = {};
  LVITEMA request{};
  request.iSubItem = column;
  request.pszText = text;
  request.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&request));
  return text;
}

// The width the user left the column at; -1 when none (or no whole number) is stored.
int StoredColumnWidth(const char* key) {
  // For example, "120" gives 120, while "", "12px", "-5" and "10000" all give -1.
  const std::string stored = ReadIniString(VeltrixIniFileName, "Coordinates", key, "");
  char* end = nullptr;
  const long width = std::strtol(stored.c_str(), &end, 10);
  return !stored.empty() && *end == '\0' && width >= 0 && width < 10000 ? static_cast<int>(width) : -1;
}

// The default width, widened to the title and to the widest text of the column (the rows
// are drawn with the first column's text 20 pixels and the others' 6 pixels in from
// the left, and 6 pixels off the right, less 4 for the first), up to a limit.
int FittingColumnWidth(HWND list, int column, const TColumn& columnInfo) {
  // For example, take column 0 with default 89, a 40-pixel title and a widest cell of 150. The
  // title gives 56 and the cell 150 + 23 = 173, so the result is max(89, min(173, 1000)) = 173.
  constexpr int kTitleMargin = 16, kWidestFitted = 1000;
  auto textWidth = [list](const std::string& text) {
    return static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
  };
  int width = textWidth(DialogText(columnInfo.Title)) + kTitleMargin;
  const int margins = column == 0 ? 20 + 2 + 1 : 6 + 6 + 1;
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int item = 0; item < count; ++item) width = std::max(width, textWidth(ListText(list, item, column)) + margins);
  return std::max(columnInfo.DefaultWidth, std::min(width, kWidestFitted));
}

void InitListPage(HWND page, int pageIndex) {
  HWND list = GetDlgItem(page, PageMainControl);
  // The page owns this state through GWLP_USERDATA until DestroyListPage takes it back.
  auto* state = new TListPage{pageIndex, std::make_unique<TListViewItems>(list)};
  SetWindowLongPtrA(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFonts().FixedB), FALSE);
  const std::span<const TColumn> columns = ColumnsOf(pageIndex);
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string title = DialogText(columns[i].Title);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = columns[i].Right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    // A stored width is applied now; columns without one are fitted after filling, because fitting
    // measures the rows.
    const int stored = StoredColumnWidth(columns[i].Key);
    column.cx = stored >= 0 ? stored : columns[i].DefaultWidth;
    column.pszText = title.data();
    SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
  SendMessageA(list, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
  SendMessageA(list, LVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  if (pageIndex == pgCallStack) FillCallStack(*state->Items);
  else if (pageIndex == pgModules) FillModules(*state->Items);
  else FillProcesses(*state->Items);
  // Runs after the fill so that ListText sees every row.
  for (size_t i = 0; i < columns.size(); ++i)
    if (StoredColumnWidth(columns[i].Key) < 0)
      SendMessageA(list, LVM_SETCOLUMNWIDTH, i, FittingColumnWidth(list, static_cast<int>(i), columns[i]));
}

void DestroyListPage(HWND page) {
  // Rich pages have no state and stop here. Clearing the pointer keeps any later WM_DRAWITEM or
  // WM_NOTIFY from reaching freed state.
  std::unique_ptr<TListPage> state(reinterpret_cast<TListPage*>(GetWindowLongPtrA(page, GWLP_USERDATA)));
  if (!state) return;
  SetWindowLongPtrA(page, GWLP_USERDATA, 0);
  state->Items.reset();
  const std::span<const TColumn> columns = ColumnsOf(state->Page);
  HWND list = GetDlgItem(page, PageMainControl);
  for (size_t i = 0; i < columns.size(); ++i) {
    // Every width is saved, changed or not, so later openings use stored widths and skip fitting.
    const LRESULT width = SendMessageA(list, LVM_GETCOLUMNWIDTH, i, 0);
    WriteIniString(VeltrixIniFileName, "Coordinates", columns[i].Key, std::to_string(width));
  }
}

// Finds the first module whose range [Handle, Handle + FileSize) holds the address. It subtracts
// instead of adding so the sum cannot wrap. It returns 0 when no module matches or there is no
// list.
double OptionDataDateTimeAt(uint32_t address) {
  const TVeltrixModulesList* modules = DialogReport().Modules;
  if (!modules) return 0;
  for (int i = 0; i < modules->Count(); ++i) {
    const TVeltrixModuleInfo& module = *modules->Items(i);
    if (address >= module.Handle && address - module.Handle < module.FileSize) return module.OptionDataDateTime;
  }
  return 0;
}

// Reads the row's cells by column: 0 is the hex address, 2 the unit (trimmed), 3 the class, 4 the
// procedure and 5 the line text.
void SendSelectedLocation(HWND list, int item) {
  TMailslotLocation location;
  location.ModuleFileName = DialogReport().ComponentModuleFileName;
  location.UnitName = TrimmedText(ListText(list, item, 2));
  location.ClassName = ListText(list, item, 3);
  location.ProcedureName = ListText(list, item, 4);
  location.LineText = ListText(list, item, 5);
  location.OptionDataDateTime =
      OptionDataDateTimeAt(static_cast<uint32_t>(std::strtoul(TrimmedText(ListText(list, item, 0)).c_str(), nullptr, 16)));
  SendLocationToMailslots("Veltrix", BuildMailslotRecord(location));
}

// Any user notification restarts the auto-close timer, but only the call stack's own list acts
// further and only with a selected row. A click toggles the group at the click point. Activating a
// row whose line cell is empty, such as a thread header, toggles its group; any other row sends
// its location.
void ListNotify(HWND page, const NMHDR& header) {
  if (IsUserNotification(header)) ResetAutoCloseTimer();
  auto* state = reinterpret_cast<TListPage*>(GetWindowLongPtrA(page, GWLP_USERDATA));
  if (!state || state->Page != pgCallStack || header.idFrom != PageMainControl) return;
  HWND list = header.hwndFrom;
  const int selected = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (selected < 0) return;
  if (header.code == NM_CLICK) {
    state->Items->ToggleGroup(selected, reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction, true);
  } else if (header.code == LVN_ITEMACTIVATE) {
    if (ListText(list, selected, 5).empty()) state->Items->ToggleGroup(selected, {}, false);
    else SendSelectedLocation(list, selected);
  }
}

// The report text is read-only: Tab, Enter and Esc are left to the dialog manager, which
// moves the focus, presses the default button and closes, as in any dialog.
LRESULT CALLBACK ReadOnlyTextProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // Asking only for arrow keys leaves Tab, Enter and Esc to the dialog; the subclass is removed at
  // WM_NCDESTROY as the window goes away.
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS;
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, ReadOnlyTextProc, 0);
  return DefSubclassProc(edit, message, wParam, lParam);
}

void InitRichPage(HWND page, int pageIndex) {
  HWND edit = GetDlgItem(page, PageMainControl);
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFonts().FixedA), FALSE);
  // The RTF text takes the default charset and the face and size of the FixedA font.
  const TRtfFont font{static_cast<int>(GetDefaultCharset()), DialogFonts().FixedFaceA, DialogFonts().PointSize};
  const TDialogReport& report = DialogReport();
  std::string rtf;
  if (pageIndex == pgGeneral) {
    rtf = GeneralTextToRtf(report.GeneralSectionText, font);
  } else if (pageIndex == pgAssembler) {
    rtf = AssemblerTextToRtf(report.AssemblerSectionText, font);
  } else {
    // The CPU text's column width is the width of 21 dashes in FixedA, measured against the
    // desktop window.
    HWND screen = GetDesktopWindow();
    rtf = CpuTextToRtf(report.CPUSectionText, font, MeasureTextWidth(screen, DialogFonts().FixedA, std::string(21, '-')));
  }
  LoadRichEditText(edit, rtf);
  SetRichEditBackColor(edit, RGB(255, 255, 255));
  SetWindowSubclass(edit, ReadOnlyTextProc, 0, 0);
}

bool IsListPage(int page) { return page == pgCallStack || page == pgModules || page == pgProcesses; }

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Any user input on a page restarts the auto-close timer before the message is handled.
  if (IsUserInputMessage(message)) ResetAutoCloseTimer();
  switch (message) {
    case WM_INITDIALOG: {
      // lParam carries the TPage index that CreateDetailedPage passed.
      const int pageIndex = static_cast<int>(lParam);
      // The template's caption gives the page a title bar; a page has none.
      SetWindowLongA(page, GWL_STYLE, GetWindowLongA(page, GWL_STYLE) & ~WS_CAPTION);
      SetItemTextAndFont(page, idTitle, DialogText(kTitleTexts[pageIndex]), DialogFonts().Message);
      if (IsListPage(pageIndex)) InitListPage(page, pageIndex);
      else InitRichPage(page, pageIndex);
      // FALSE keeps the dialog manager from setting the focus.
      return FALSE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      // The detailed dialog decides the colours of the styled look.
      return static_cast<INT_PTR>(SendMessageA(GetParent(page), message, wParam, lParam));
    // Only list pages have state, so rich pages and other controls report the item as not drawn.
    case WM_DRAWITEM: {
      auto* state = reinterpret_cast<TListPage*>(GetWindowLongPtrA(page, GWLP_USERDATA));
      if (!state || wParam != PageMainControl) return FALSE;
      return state->Items->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    }
    // ListNotify returns at once for pages without list state.
    case WM_NOTIFY:
      ListNotify(page, *reinterpret_cast<const NMHDR*>(lParam));
      return FALSE;
    case WM_DESTROY:
      DestroyListPage(page);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// page must be a TPage index below DetailedPageCount. The result is the modeless page window, or
// null if CreateDialogParamA fails.
HWND CreateDetailedPage(HWND dialog, int page) {
  return CreateDialogParamA(DialogResourceModule(), kTemplates[page], dialog, PageProc, page);
}
