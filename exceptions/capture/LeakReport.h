#pragma once
#include <cstdint>

#include "capture/LeakDetector.h"
#include "capture/VeltrixStackList.h"
#include "rt/Exception.h"

// What the leak detector finds, reported through the dispatcher as exceptions of their own.
QUILLORY_EXCEPTION_CLASS(EMemoryLeak, Exception)
QUILLORY_EXCEPTION_CLASS(EMemoryOverrun, Exception)
QUILLORY_EXCEPTION_CLASS(EMultiFree, Exception)

// Fills the entry with where the code address lies. Supplied by the layer that resolves
// addresses (null until then: no leak can be placed, so none is reported).
using TLeakLocator = void (*)(uint32_t address, TVeltrixStackEntry& entry);
extern TLeakLocator LeakLocator;

// The detector's callbacks that turn its findings into reports: the leaks as one
// EMemoryLeak ("Memory Leak: Total size=<n> - Count=<c>" from the options' texts) whose
// call stack lists every leak placed at a procedure; an overrun or a double free as
// EMemoryOverrun or EMultiFree with the stack that allocated the block.
TLeakCallbacks LeakReportCallbacks();
