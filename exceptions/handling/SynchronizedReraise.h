#pragma once
#include <cstdint>
#include <memory>

class TVeltrixStackList;

// What a method that the main thread ran for another thread raised goes back to that
// thread, whose synchronise routine raises it again: the report made there keeps the
// call stacks taken in the main thread, which show where the method raised it.

// Keeps the call stacks of a raise inside such a method.
void KeepSynchronizedCallStack(std::unique_ptr<TVeltrixStackList> stack);

// The kept call stacks when the raise address is the synchronise routine's; otherwise
// none, and the kept ones go.
std::unique_ptr<TVeltrixStackList> TakeSynchronizedCallStack(uintptr_t address);
