#pragma once
#include <cstddef>
#include <cstdint>

// Whether all `size` bytes from `address` lie in committed memory with a plain readable
// protection (no guard, no-cache or no-access page among them).
bool IsValidBlockAddr(const void* address, size_t size);

// For scans that read on byte by byte: where the page holding the last of `size` bytes
// from `address` ends, when everything from `address` to there is readable as
// IsValidBlockAddr sees it (protection is per page, so one query answers for all reads
// before that end); null when it is not.
const uint8_t* ReadableToPageEnd(const void* address, size_t size);

// The target of an indirect jump stub (FF 25 and the address of the slot that holds the
// target), or `address` itself when it is no such stub or cannot be read.
const void* ResolveJumpThunk(const void* address);
