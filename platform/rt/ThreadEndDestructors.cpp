#include "rt/ThreadEndDestructors.h"

#include <cxxabi.h>

#include <cstdlib>

// The C++ library calls destructors with the convention of member functions (thiscall on
// this target).
using TDestroy = void(_GLIBCXX_CDTOR_CALLABI*)(void*);

namespace {

struct TThreadEndDestructor {
  TDestroy Destroy;
  void* Object;
};

// The landing of the destructor the thread runs: a buffer of __builtin_setjmp.
thread_local void** destructorLanding = nullptr;

}  // namespace

extern "C" {
int __real___cxa_thread_atexit(TDestroy destroy, void* object, void* module);
void __real___cxa_end_catch();
}

namespace {

void _GLIBCXX_CDTOR_CALLABI RunThreadEndDestructor(void* argument) {
  const TThreadEndDestructor destructor = *static_cast<TThreadEndDestructor*>(argument);
  std::free(argument);
  void* landing[5];
  void** const outer = destructorLanding;
  if (__builtin_setjmp(landing) == 0) {
    destructorLanding = landing;
    destructor.Destroy(destructor.Object);
  } else {
    // Not through the run-time's wrapper: this is no catch block of the program's, and
    // the exception must not be reported again as one it handled.
    __real___cxa_end_catch();
  }
  destructorLanding = outer;
}

}  // namespace

bool InThreadEndDestructor() { return destructorLanding != nullptr; }

void ReturnFromThreadEndDestructor() { __builtin_longjmp(destructorLanding, 1); }

// The record comes from the C library's heap, not the program's memory manager: a thread
// still running when the process ends keeps it, and the leak report must not list it.
extern "C" int __wrap___cxa_thread_atexit(TDestroy destroy, void* object, void* module) {
  auto* destructor = static_cast<TThreadEndDestructor*>(std::malloc(sizeof(TThreadEndDestructor)));
  if (!destructor) return __real___cxa_thread_atexit(destroy, object, module);
  *destructor = {destroy, object};
  return __real___cxa_thread_atexit(RunThreadEndDestructor, destructor, module);
}
