// The deliberate leak of the leak-checking build of Quillory: linked with
// --wrap=_Z17AddProgramModulesR12TModuleTable, it appends a module whose start-up, when
// the environment variable QUILLORY_LEAK_PROBE is 1, 2 or 3, allocates an object that makes a
// part of its own, and a data block, and never frees them. With 2, a thread of its own
// also raises an exception that nothing handles once the main window shows; with 3, the
// reports' dialogs open on their details.
#include <windows.h>

#include <cstring>
#include <vector>

#include "ProgramModules.h"
#include "dialogs/DialogState.h"
#include "handling/ExceptionLog.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/ModuleTable.h"
#include "rt/StandardErrors.h"
#include "ui/Component.h"

extern "C" void __real__Z17AddProgramModulesR12TModuleTable(TModuleTable& modules);

// Its constructor is a call of its own, as one in another unit would be: the part it makes
// is then told as the object's.
class TLeakProbe : public TComponent {
 public:
  [[gnu::noinline]] explicit TLeakProbe(TComponent* owner) : TComponent(owner), Part(new TComponent(this)) {}
  TComponent* Part;
};

namespace {

// Memory a static object holds until its destructor runs is no leak: a clean run of the
// leak-checking build must report nothing although this is still allocated at exit.
std::vector<char> heldByAStaticObject;

TComponent* volatile leakedObject;
char* volatile leakedData;

[[gnu::noinline]] void LeakOnStartUp() {
  leakedObject = new TLeakProbe(nullptr);
  leakedData = new char[100];
}

BOOL CALLBACK NoteOwnMainWindow(HWND window, LPARAM shown) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char caption[16] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) || std::strcmp(caption, "Quillory") != 0) return TRUE;
  *reinterpret_cast<bool*>(shown) = true;
  return FALSE;
}

DWORD WINAPI RaiseOnceTheWindowShows(void*) {
  for (bool shown = false; EnumWindows(NoteOwnMainWindow, reinterpret_cast<LPARAM>(&shown)), !shown;) Sleep(50);
  throw EConvertError("'32.01.' is not a valid date");
}

void ShowDetailedDialogs() {
  TVeltrixModuleOptions& options = *CurrentVeltrixLogOptions();
  options.SetExceptionDialogType(dkDetailed);
  options.SetDialogOptions(options.DialogOptions() | doDetailsExpanded);
}

void StartLeakProbe() {
  heldByAStaticObject.resize(4000);
  char wanted[4] = {};
  GetEnvironmentVariableA("QUILLORY_LEAK_PROBE", wanted, sizeof wanted);
  const int probe = wanted[0] && !wanted[1] ? wanted[0] - '0' : 0;
  if (probe >= 1 && probe <= 3) LeakOnStartUp();
  if (probe == 2) CloseHandle(CreateThread(nullptr, 0, RaiseOnceTheWindowShows, nullptr, 0, nullptr));
  if (probe == 3) ShowDetailedDialogs();
}

}  // namespace

extern "C" void __wrap__Z17AddProgramModulesR12TModuleTable(TModuleTable& modules) {
  __real__Z17AddProgramModulesR12TModuleTable(modules);
  modules.Add("LeakProbe", StartLeakProbe, nullptr);
}
