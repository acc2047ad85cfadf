#pragma once
#include <new>

// A static object that code running after the static destructors still uses: the leak
// report at the very end of the process. Destroyed, such an object still points into
// memory it gave back to the heap; once the destructors have run, RemakeStaticsAfterExit
// makes every registered object afresh and empty. Define it beside the object:
//   std::string lastText;
//   const TRemadeAfterExit lastTextRemade(lastText);
class TRemadeAfterExit {
 public:
  template <class T>
  explicit TRemadeAfterExit(T& object) {
    Register(&object, [](void* storage) { new (storage) T(); });
  }

 private:
  static void Register(void* object, void (*remake)(void*));
};

// Only after the static destructors: a live object would lose what it holds.
void RemakeStaticsAfterExit();
