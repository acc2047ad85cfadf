#pragma once
#include <cstdint>

struct _Unwind_Exception;

// What a frame's handler does with an exception. A C++ frame offers a typed catch, a
// catch(...) or a noexcept boundary; a safecall handler (turning exceptions into error
// results) has no counterpart in C++ and is never found.
enum class THandlerKind : uint8_t { Other = 0, CatchAll = 1, Typed = 2, Safecall = 3 };

// Beside the verdict: 1 the first handler is a safecall handler; 2 the first handler is
// the catch-all of the class library's synchronisation dispatcher.
enum class TOutcomeKind : uint8_t { None = 0, SafecallFirstHandler = 1, SynchronizeDispatcher = 2 };

struct THandlerSearch {
  bool Handled = false;
  int HandlerCount = 0;  // counted up to 2: the search stops at the second handler
  THandlerKind FirstKind = THandlerKind::Other;
  TOutcomeKind Outcome = TOutcomeKind::None;
};

// Asks each frame above the raising code, as the unwinder's search phase would, whether
// it takes the exception in flight, without disturbing the raise. Frames whose stack
// pointer lies below raiseStackPointer belong to the raise machinery and are skipped. The
// walk stops at a noexcept boundary (the exception would end the program there), at the
// synchronisation dispatcher's catch-all when it is the first handler, and at the first
// frame without unwind data.
THandlerSearch SearchHandlers(_Unwind_Exception* header, uintptr_t raiseStackPointer);
