#pragma once
#include <unwind.h>

#include <cstddef>
#include <typeinfo>

// Exception headers of the C++ ABI for Itanium, which GCC follows on every target (its
// section 2.2): the header lies just before the thrown object and ends with the
// unwinder's header, so the object starts right after that. std::rethrow_exception
// raises a "dependent" header with the same layout whose first field points to the
// original object instead of holding the type. A search-phase personality call leaves the
// handler it found in handlerSwitchValue and the frame's language-specific data.
struct CxaException {
  std::type_info* exceptionType;  // in a dependent header: the original thrown object
  void (*exceptionDestructor)(void*);
  void (*unexpectedHandler)();
  void (*terminateHandler)();
  CxaException* nextException;
  int handlerCount;
  int handlerSwitchValue;
  const unsigned char* actionRecord;
  const unsigned char* languageSpecificData;
  _Unwind_Ptr catchTemp;
  void* adjustedPtr;
  _Unwind_Exception unwindHeader;
};

// "GNUCC++" followed by 0 for a thrown object, 1 for a dependent header.
constexpr _Unwind_Exception_Class kGnuCppExceptionClass = 0x474E5543432B2B00ULL;

inline bool IsCppException(const _Unwind_Exception* header) {
  return header && (header->exception_class & ~_Unwind_Exception_Class{1}) == kGnuCppExceptionClass;
}

inline bool IsDependentException(const _Unwind_Exception* header) { return header->exception_class & 1; }

// The C++ header that ends with the given unwinder header.
inline const CxaException* CxaHeaderOf(const _Unwind_Exception* header) {
  return reinterpret_cast<const CxaException*>(reinterpret_cast<const char*>(header) -
                                               offsetof(CxaException, unwindHeader));
}
