#pragma once

// The 16 MB of address space that the component keeps reserved while no exception is
// being handled, so that a handling has room to work even when the program ran out of
// memory. Both routines are safe to call from several threads and in any order: a
// release without a reserve, or a second reserve, does nothing. The first reserve also
// has a thread end, so that a thread's end needs no new room later.
void ReserveAddressSpace();
void ReleaseAddressSpace();
bool IsAddressSpaceReserved();

// A handling's use of the reserve: the first of overlapping handlings releases it, the
// last to end takes it again (so one handling never takes the room back from another
// that still runs). The reserve is taken again only when it was held before.
void BeginHandlingRoom();
void EndHandlingRoom();
