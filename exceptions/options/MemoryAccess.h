#pragma once
#include <cstddef>

// Whether all `size` bytes from `address` lie in committed memory with a plain readable
// protection (no guard, no-cache or no-access page among them).
bool IsValidBlockAddr(const void* address, size_t size);

// The target of an indirect jump stub (FF 25 and the address of the slot that holds the
// target), or `address` itself when it is no such stub or cannot be read.
const void* ResolveJumpThunk(const void* address);
