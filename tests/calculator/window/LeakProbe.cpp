// The deliberate leak of the leak-checking build of Quillory: linked with
// --wrap=_Z17AddProgramModulesR12TModuleTable, it appends a module whose start-up, when
// the environment variable QUILLORY_LEAK_PROBE is 1, allocates an object that makes a
// part of its own, and a data block, and never frees them.
#include <windows.h>

#include <cstring>
#include <vector>

#include "ProgramModules.h"
#include "rt/ModuleTable.h"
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

void StartLeakProbe() {
  heldByAStaticObject.resize(4000);
  char wanted[4] = {};
  if (GetEnvironmentVariableA("QUILLORY_LEAK_PROBE", wanted, sizeof wanted) && std::strcmp(wanted, "1") == 0)
    LeakOnStartUp();
}

}  // namespace

extern "C" void __wrap__Z17AddProgramModulesR12TModuleTable(TModuleTable& modules) {
  __real__Z17AddProgramModulesR12TModuleTable(modules);
  modules.Add("LeakProbe", StartLeakProbe, nullptr);
}
