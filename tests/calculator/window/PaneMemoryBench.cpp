// Memory and time of the report pane under long listings, in the real program: the Ask
// listing of the first day of every month from 1753-01-01 to 9999-12-01 (98,964 dates)
// three times appended and three times each after a Clear, a Count over 6,333 years with
// 25 holidays skipped, and 1,000 mixed actions with a resize after every 250. Memory is
// the program's working set and private bytes (page-file usage) as the system reports
// them; under Wine these are the wine process's resident set (VmRSS) and its anonymous
// resident memory (RssAnon). Run by hand under Wine; see
// tests/calculator/window/CMakeLists.txt. Arguments: the part to run ("appended",
// "cleared", "count", "mixed"; all when left out) and another build of the program to
// measure (a Windows path).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ProgramKeys.h"
#include "QuilloryCommands.h"
#include "RunningProgram.h"

namespace {

constexpr UINT kCommandLimit = 300'000;  // ms a step may take before it counts as hung
constexpr UINT kAnswerLimit = 60'000;

struct Figures {
  bool done = false;
  double seconds = 0;
  double answerSeconds = -1;  // -1: no answer within the limit
  double workingSetMB = 0, privateMB = 0;
  long lines = -1;
};

double MB(SIZE_T bytes) { return bytes / (1024.0 * 1024.0); }

Figures Measure(RunningProgram& program, unsigned command) {
  Figures figures;
  DWORD_PTR result = 0;
  DWORD start = GetTickCount();
  figures.done = SendMessageTimeoutA(program.Window(), WM_COMMAND, command, 0, SMTO_NORMAL, kCommandLimit, &result);
  figures.seconds = (GetTickCount() - start) / 1000.0;
  start = GetTickCount();
  if (SendMessageTimeoutA(program.Window(), WM_NULL, 0, 0, SMTO_NORMAL, kAnswerLimit, &result))
    figures.answerSeconds = (GetTickCount() - start) / 1000.0;
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(program.Process(), &memory, sizeof memory)) {
    figures.workingSetMB = MB(memory.WorkingSetSize);
    figures.privateMB = MB(memory.PagefileUsage);
  }
  if (HWND pane = program.Find("RichEdit20A"); pane && figures.answerSeconds >= 0)
    if (SendMessageTimeoutA(pane, EM_GETLINECOUNT, 0, 0, SMTO_NORMAL, kAnswerLimit, &result))
      figures.lines = static_cast<long>(result);
  return figures;
}

// False when the program no longer answers: the rest of its steps are left out.
bool Print(const char* step, const Figures& f, RunningProgram& program) {
  if (program.WaitForExit(0)) {
    std::printf("  %-34s the program ended after %.1f s\n", step, f.seconds);
    return false;
  }
  if (!f.done) {
    std::printf("  %-34s no end within %.0f s\n", step, kCommandLimit / 1000.0);
    return false;
  }
  std::printf("  %-34s %7.1f s, answers after %5.2f s, %7.1f MB working set, %7.1f MB private, %7ld lines shown\n",
              step, f.seconds, f.answerSeconds, f.workingSetMB, f.privateMB, f.lines);
  std::fflush(stdout);
  return f.answerSeconds >= 0;
}

void AskFirstDayOfEveryMonth(RunningProgram& program) {
  program.SetAskRange(MakeSystemTime(1753, 1, 1, 0, 0, 0), MakeSystemTime(9999, 12, 1, 0, 0, 0));
  SendMessageA(program.AskRowList("first"), CB_SETCURSEL, 0, 0);   // "first"
  SendMessageA(program.AskRowList("Monday"), CB_SETCURSEL, 0, 0);  // "Day"
}

const char* programPath = QUILLORY_EXE;

Figures Resize(RunningProgram& program);

void AskListings(bool clearFirst) {
  RunningProgram program(false, programPath);
  if (!program.Window()) return void(std::fprintf(stderr, "Quillory did not start\n"));
  AskFirstDayOfEveryMonth(program);
  std::printf("Ask, the first Day of every month 1753-01-01 to 9999-12-01, three times%s:\n",
              clearFirst ? ", each after Clear" : " appended");
  if (!Print("started", Measure(program, WM_NULL), program)) return;
  for (int i = 1; i <= 3; ++i) {
    if (clearFirst && !Print("Clear", Measure(program, cmClear), program)) return;
    if (!Print(("listing " + std::to_string(i)).c_str(), Measure(program, cmAskCalculate), program)) return;
  }
  if (Print("resize", Resize(program), program)) program.Close();
}

// 25 holidays on 19 dates a year: every list of the report has over 100,000 dates.
void WriteHolidays(const std::string& base) {
  CreateDirectoryA((base + "Config").c_str(), nullptr);
  std::ofstream file(base + "Config\\Holiday.INI", std::ios::binary);
  for (int i = 0; i < 25; ++i)
    file << "[Holiday " << i + 1 << "]\r\nHolidayName=Day " << i + 1
         << "\r\nHolidayEnabled=1\r\nHolidayType=2\r\nMonthOfYear=" << (i % 19) % 12 << "\r\nDayOfMonth=" << 1 + i % 19
         << "\r\n";
}

void LongCount() {
  RunningProgram program(false, programPath);
  if (!program.Window()) return void(std::fprintf(stderr, "Quillory did not start\n"));
  WriteHolidays(program.Base());
  HWND countPage = GetParent(GetParent(ChildWithText(program.Window(), "Button", "Saturdays")));
  std::vector<HWND> pickers = Descendants(countPage, "SysDateTimePick32");
  program.SetPickerTime(pickers.at(0), MakeSystemTime(2026, 12, 13, 0, 0, 0));
  program.SetPickerTime(pickers.at(1), MakeSystemTime(8359, 12, 6, 0, 0, 0));
  SendMessageA(ChildWithText(program.Window(), "Button", "Holidays"), BM_SETCHECK, BST_CHECKED, 0);
  std::printf("Count, 2026-12-13 to 8359-12-06 with 25 holidays skipped:\n");
  if (Print("started", Measure(program, WM_NULL), program) &&
      Print("count", Measure(program, cmCountCalculate), program))
    program.Close();
  DeleteFileA((program.Base() + "Config\\Holiday.INI").c_str());
  RemoveDirectoryA((program.Base() + "Config").c_str());
}

// Resizes the window as a drag of its frame ends, there and back.
Figures Resize(RunningProgram& program) {
  Figures figures;
  RECT r;
  GetWindowRect(program.Window(), &r);
  const DWORD start = GetTickCount();
  SetWindowPos(program.Window(), nullptr, 0, 0, r.right - r.left + 215, r.bottom - r.top + 160,
               SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(program.Window(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  figures = Measure(program, WM_NULL);
  figures.seconds = (GetTickCount() - start) / 1000.0;
  return figures;
}

// Basic, Compare, Count and Ask in turn with their defaults, a resize after every 250.
void MixedActions() {
  RunningProgram program(false, programPath);
  if (!program.Window()) return void(std::fprintf(stderr, "Quillory did not start\n"));
  std::printf("1,000 mixed actions (Basic, Compare, Count, Ask in turn), a resize after every 250:\n");
  const unsigned commands[] = {cmAddBasic, cmCompare, cmCountCalculate, cmAskCalculate};
  if (!Print("started", Measure(program, WM_NULL), program)) return;
  DWORD start = GetTickCount();
  for (int action = 1; action <= 1000; ++action) {
    Figures figures = Measure(program, commands[action % 4]);
    if (action % 250) continue;
    figures.seconds = (GetTickCount() - start) / 1000.0;
    if (!Print((std::to_string(action) + " actions").c_str(), figures, program)) return;
    if (!Print("resize", Resize(program), program)) return;
    start = GetTickCount();
  }
  program.Close();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (argc > 2) programPath = argv[2];
  RemoveProgramKeys();
  if (only.empty() || only == "appended") AskListings(false);
  if (only.empty() || only == "cleared") AskListings(true);
  if (only.empty() || only == "count") LongCount();
  if (only.empty() || only == "mixed") MixedActions();
  RemoveProgramKeys();
  return 0;
}
