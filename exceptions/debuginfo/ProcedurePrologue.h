#pragma once

// The small tests of a procedure's first instruction, by which the own tables' reader
// tells where a procedure's first line lies.

// Push of the frame register and frame set-up: 55 8B EC, or GCC's encoding 55 89 E5.
bool HasFramePrologue(const void* address);
bool StartsWithPushBx(const void* address);
