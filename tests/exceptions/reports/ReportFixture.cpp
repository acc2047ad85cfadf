/*
 * Builds the made-up report inputs declared in ReportFixture.h. These are options with every
 * report field on, two modules, two processes, a six-entry stack, thread captions, general values
 * keyed "H.I", and fixed machine sections. AddEntry creates stack entries and is reused by the
 * constructor and FillLargeStack. The TReportSources overrides answer from the maps. Inputs
 * returns pointers into the fixture, so the fixture must outlive the inputs it gives.
 */
#include "ReportFixture.h"

#include "rt/DateTime.h"

TReportFixture::TReportFixture() : options(TVeltrixModuleOptions::Create("Quillory.exe", false)) {
  // Every report field is set, so each general item is a candidate for the report.
  options->SetReportFields(TReportFields().set());
  options->SetLogOptions(0x30);
  options->SetCallStackOptions(0x03);

  auto module = [this](uint32_t handle, const char* file, const char* description, const char* version, uint32_t size) {
    auto record = std::make_unique<TVeltrixModuleInfo>();
    record->Handle = handle;
    record->FileName = file;
    record->Description = description;
    record->Version = version;
    record->FileSize = size;
    // Every module gets the same file date and time, so the golden text does not depend on the
    // clock.
    record->FileDateTime = EncodeDate(2026, 12, 1) + EncodeTime(9, 30, 5, 0);
    modules.Add(std::move(record));
  };
  module(0x00400000, "C:\\Program Files\\Quillory\\Quillory.exe", "Date and time calculator", "1.2.0.7", 1843200);
  module(0x7B000000, "C:\\windows\\system32\\kernel32.dll", "", "", 524288);

  auto process = [this](uint32_t id, const char* file, uint32_t priority, uint32_t memory, uint32_t threadCount) {
    auto record = std::make_unique<TVeltrixProcessInfo>();
    record->ProcessID = id;
    record->FileName = file;
    record->PriorityClass = priority;
    record->WorkingSetSize = memory;
    record->ThreadCount = threadCount;
    processes.Add(std::move(record));
  };
  process(32, "C:\\windows\\system32\\services.exe", 32, 4096000, 7);
  process(288, "C:\\Program Files\\Quillory\\Quillory.exe", 0x8000, 12288000, 0);

  // The module argument is an index into `modules`: 0 is the executable, 1 is kernel32, and -1
  // means no module.
  TVeltrixStackEntry* fault = AddEntry(TStackEntryKind::LineKnown, 0x1F0, 0x00401A2B, 0, "CalcMain.cpp", "TFrmQuillory.ActAddExecute", 212);
  fault->ErrorLineFlag = true;
  fault->LineOffset = 4;
  // A Nothing entry with no module, which the report hides.
  AddEntry(TStackEntryKind::Nothing, 0x1F0, 0x00000010, -1, "", "", 0);
  AddEntry(TStackEntryKind::ProcedureOnly, 0x1F0, 0x7B012345, 1, "", "BaseThreadInitThunk", 0);
  AddEntry(TStackEntryKind::LineKnown, 0x2A4, 0x00402F00, 0, "Worker.cpp", "TWorker.Execute", 37)->LineOffset = 2;
  AddEntry(TStackEntryKind::LineKnown, 0x2A4, 0x00401100, 0, "Main.cpp", "WinMain", 20)->RunningThreadFlag = false;
  // Thread 0, not running, and flagged as a leak, with its block type, size and count filled in.
  TVeltrixStackEntry* leak = AddEntry(TStackEntryKind::LineKnown, 0, 0x00403000, 0, "Holidays.cpp", "LoadHolidays", 58);
  leak->LeakEntryFlag = true;
  leak->RunningThreadFlag = false;
  leak->LeakBlockType = "Data";
  leak->LeakSize = 48;
  leak->LeakCount = 3;

  threads[0x1F0] = {"0", "", true};
  threads[0x2A4] = {"2", "TWorker", false};

  // Only these keys have values; GeneralValue returns an empty string for every other item.
  values = {{"1.1", "Sat, 12 Dec 2026 09:00:00 +0100"},
            {"1.2", "Quillory.exe - (Date and time calculator)"},
            {"1.3", "1.2.0.7"},
            {"1.6", "1 hour, 0 second"},
            {"2.2", "00401A2B"},
            {"2.5", "EConvertError"},
            {"2.6", "'x' is not a valid date: use d/m/y.\r\nSecond line\r\n\r\nFourth."},
            {"3.1", "tester"},
            {"3.5", "SeShutdownPrivilege             - OFF\r\nSeChangeNotifyPrivilege         - ON\r\n"},
            {"5.2", "4096 Mb"}};
  // Returned unchanged by MachineSections; the composition test compares them with the texts the
  // report took over.
  machine = {"Assembler Information:\r\n----------------------", "00401A2B  ret\r\n", "Registers:\r\n---\r\n"};
}

TVeltrixStackEntry* TReportFixture::AddEntry(TStackEntryKind kind, uint32_t thread, uint32_t address, int module,
                                             const std::string& unit, const std::string& procedure, int line) {
  auto entry = std::make_unique<TVeltrixStackEntry>();
  entry->EntryKind = kind;
  entry->ThreadID = thread;
  entry->RunningThreadFlag = true;
  entry->Address = address;
  // Module records are looked up by index; a negative index leaves the entry without a module.
  entry->ModuleInfo = module >= 0 ? modules.Items(module) : nullptr;
  entry->UnitName = unit;
  // Splits at the first dot: "TFrmQuillory.ActAddExecute" becomes class "TFrmQuillory" and
  // procedure "ActAddExecute". With no dot the class is empty.
  const size_t dot = procedure.find('.');
  entry->ClassName = dot == std::string::npos ? "" : procedure.substr(0, dot);
  entry->ProcedureName = dot == std::string::npos ? procedure : procedure.substr(dot + 1);
  entry->LineNumber = line;
  // The stack takes ownership. The returned pointer lets callers set further flags on the entry
  // afterwards.
  return stack.Add(std::move(entry));
}

std::string TReportFixture::GeneralValue(int header, int item) {
  const auto found = values.find(std::to_string(header) + "." + std::to_string(item));
  return found == values.end() ? std::string() : found->second;
}

TThreadCaptionInfo TReportFixture::ThreadInfo(uint32_t threadID) {
  const auto found = threads.find(threadID);
  return found == threads.end() ? TThreadCaptionInfo() : found->second;
}

TReportInputs TReportFixture::Inputs() const {
  TReportInputs inputs;
  inputs.Options = options.get();
  inputs.Stack = &stack;
  inputs.Modules = &modules;
  inputs.Processes = &processes;
  inputs.BugIdentifier = "1A2B3C4D-5E6F7A8B";
  return inputs;
}

void FillLargeStack(TReportFixture& fixture, int threads, int entries) {
  // Clears only the stack. The constructor's captions for 0x1F0 and 0x2A4 stay in `threads`
  // alongside the new ones at 100 and up.
  fixture.stack.Clear();
  for (int thread = 0; thread < threads; ++thread) {
    fixture.threads[100 + thread] = {"0", "TWorkerThread", thread == 0};
    for (int i = 0; i < entries; ++i) {
      // Addresses rise by 16 per entry from 0x00401000. Units cycle through 7 names and classes
      // through 5, and every entry uses module 0. Only the first entry of the first thread is
      // flagged as the error line.
      TVeltrixStackEntry* entry = fixture.AddEntry(TStackEntryKind::LineKnown, 100 + thread, 0x00401000 + 16 * i, 0,
                                                   "Unit" + std::to_string(i % 7) + ".cpp",
                                                   "TClass" + std::to_string(i % 5) + ".Method" + std::to_string(i), 10 + i);
      entry->ErrorLineFlag = thread == 0 && i == 0;
    }
  }
}
