#pragma once
#include <windows.h>

#include <cstdint>

class TVeltrixStackList;
class TVeltrixThreadsList;
struct TVeltrixThreadRecord;

// Appends the call stack of the thread that started `record`'s thread, built from the copy
// of its stack kept when it resumed that thread.
void AppendCreatorCallStack(TVeltrixStackList& list, const TVeltrixThreadRecord& record);

// Appends the call stacks of the registered threads that `callStackOptions` selects (0x04
// class-library threads and the main thread, 0x08 the others), each followed by its
// creator's, except the calling and the raising thread. Each thread is suspended only
// while its registers are read and its stack is copied into a buffer allocated before:
// nothing is allocated while another thread is stopped (it may hold the heap's lock).
void AppendOtherThreadsCallStacks(TVeltrixStackList& list, const TVeltrixThreadsList& snapshot,
                                  uint8_t callStackOptions, DWORD raisingThread);
