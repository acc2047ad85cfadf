#include "rt/RemadeAfterExit.h"

#include <cstddef>

namespace {

struct TRemadeObject {
  void* Object;
  void (*Remake)(void*);
};

// Constant-initialised and never destroyed: it outlives the objects it names.
constexpr size_t kMostObjects = 128;
TRemadeObject remadeObjects[kMostObjects];
size_t remadeCount = 0;

}  // namespace

void TRemadeAfterExit::Register(void* object, void (*remake)(void*)) {
  if (remadeCount < kMostObjects) remadeObjects[remadeCount++] = {object, remake};
}

void RemakeStaticsAfterExit() {
  for (size_t i = 0; i < remadeCount; ++i) remadeObjects[i].Remake(remadeObjects[i].Object);
}
