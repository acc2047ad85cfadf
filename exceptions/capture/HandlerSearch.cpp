/*
 * Replays the C++ personality routine's search phase frame by frame to learn which frames would
 * catch the exception in flight, without unwinding anything. SearchHandlers starts an
 * _Unwind_Backtrace whose callback VisitFrame skips raise-machinery frames, asks the personality,
 * reads back what it leaves in the exception header, and fills the shared TWalk result until two
 * handlers are counted or a stop case is met.
 */
#include "capture/HandlerSearch.h"

#include <unwind.h>

#include <cstring>

#include "rt/CxaException.h"
#include "rt/Synchronize.h"

// Called directly, not through the unwinder, so each frame can be asked in the search phase alone.
extern "C" _Unwind_Reason_Code __gxx_personality_v0(int version, _Unwind_Action actions,
                                                    _Unwind_Exception_Class exceptionClass,
                                                    _Unwind_Exception* header, _Unwind_Context* context);

namespace {

constexpr uint8_t kEncodingOmit = 0xFF;

const uint8_t* SkipLeb128(const uint8_t* p) {
  while (*p++ & 0x80) {
  }
  return p;
}

uintptr_t ReadUleb128(const uint8_t*& p) {
  uintptr_t value = 0;
  unsigned shift = 0;
  uint8_t byte;
  do {
    byte = *p++;
    value |= static_cast<uintptr_t>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  return value;
}

// Byte width of a fixed-size pointer encoding, judged by its low four bits; anything that is not a
// 2- or 8-byte form is taken as 4.
size_t EncodedSize(uint8_t encoding) {
  switch (encoding & 0x0F) {
    case 0x02: case 0x0A: return 2;
    case 0x04: case 0x0C: return 8;
    default: return 4;
  }
}

// Whether the type-table entry of the catch clause is null (catch(...)): the language-
// specific data's header holds the landing-pad base and the type table's encoding and
// offset; entries are counted backwards from the table's end.
bool IsCatchAllClause(const uint8_t* lsda, int switchValue) {
  const uint8_t* p = lsda;
  const uint8_t lpStartEncoding = *p++;
  if (lpStartEncoding != kEncodingOmit) p = (lpStartEncoding & 0x0F) == 0x01 ? SkipLeb128(p) : p + EncodedSize(lpStartEncoding);
  const uint8_t typeEncoding = *p++;
  if (typeEncoding == kEncodingOmit) return true;
  const uintptr_t offset = ReadUleb128(p);
  // Example: with offset 40 read after the ULEB128, switch value 2 and 4-byte entries, the entry
  // is at p + 32, the second entry back from the table's end.
  const uint8_t* entry = p + offset - static_cast<size_t>(switchValue) * EncodedSize(typeEncoding);
  uint8_t raw[8] = {};
  std::memcpy(raw, entry, EncodedSize(typeEncoding));
  for (uint8_t byte : raw)
    if (byte) return false;
  return true;
}

struct TWalk {
  _Unwind_Exception* Header;
  uintptr_t RaiseStackPointer;
  THandlerSearch Result;
};

_Unwind_Reason_Code VisitFrame(_Unwind_Context* frame, void* argument) {
  TWalk& walk = *static_cast<TWalk*>(argument);
  // The CFA seen here is the stack pointer of this frame at its call into the next frame.
  if (_Unwind_GetCFA(frame) < walk.RaiseStackPointer) return _URC_NO_REASON;
  if (!_Unwind_GetLanguageSpecificData(frame)) return _URC_NO_REASON;
  // The personality's search leaves the chosen clause's switch value and language-specific data in
  // the C++ header, which is read just below.
  if (__gxx_personality_v0(1, _UA_SEARCH_PHASE, walk.Header->exception_class, walk.Header, frame) !=
      _URC_HANDLER_FOUND)
    return _URC_NO_REASON;
  THandlerSearch& result = walk.Result;
  const CxaException* cxa = CxaHeaderOf(walk.Header);
  // A non-positive switch value is not a catch clause, so the walk ends here, as at the noexcept
  // boundary.
  if (cxa->handlerSwitchValue <= 0) return _URC_END_OF_STACK;
  if (result.HandlerCount == 0 &&
      _Unwind_GetRegionStart(frame) == reinterpret_cast<_Unwind_Ptr>(&RunSynchronizedCall)) {
    result.Outcome = TOutcomeKind::SynchronizeDispatcher;
    return _URC_END_OF_STACK;
  }
  if (result.HandlerCount == 0)
    result.FirstKind = IsCatchAllClause(cxa->languageSpecificData, cxa->handlerSwitchValue) ? THandlerKind::CatchAll
                                                                                           : THandlerKind::Typed;
  result.Handled = true;
  return ++result.HandlerCount == 2 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

THandlerSearch SearchHandlers(_Unwind_Exception* header, uintptr_t raiseStackPointer) {
  TWalk walk{header, raiseStackPointer, {}};
  // A foreign exception leaves the default result: not handled and no handlers.
  if (!IsCppException(header)) return walk.Result;
  _Unwind_Backtrace(VisitFrame, &walk);
  return walk.Result;
}
