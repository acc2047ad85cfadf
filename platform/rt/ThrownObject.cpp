#include "rt/ThrownObject.h"

#include <cxxabi.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <exception>

// Exception headers of the C++ ABI for Itanium, which GCC follows on every target (its
// section 2.2): the header lies just before the thrown object and ends with the
// unwinder's header, so the object starts right after that. std::rethrow_exception
// raises a "dependent" header with the same layout whose first field points to the
// original object instead of holding the type.
namespace {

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

struct CxaGlobals {
  CxaException* caughtExceptions;
  unsigned int uncaughtExceptions;
};

// "GNUCC++" followed by 0 for a thrown object, 1 for a dependent header.
constexpr _Unwind_Exception_Class kGnuCppClass = 0x474E5543432B2B00ULL;

const CxaException* HeaderOfObject(const void* object) { return static_cast<const CxaException*>(object) - 1; }

}  // namespace

TThrownObject ThrownObjectOf(const _Unwind_Exception* header) {
  if (!header || (header->exception_class & ~_Unwind_Exception_Class{1}) != kGnuCppClass) return {};
  void* object = const_cast<_Unwind_Exception*>(header + 1);
  if (header->exception_class & 1) {
    const CxaException* dependent = reinterpret_cast<const CxaException*>(
        reinterpret_cast<const char*>(header) - offsetof(CxaException, unwindHeader));
    object = dependent->exceptionType;
  }
  return {object, HeaderOfObject(object)->exceptionType};
}

TThrownObject CaughtObject() {
  const CxaGlobals* globals = reinterpret_cast<const CxaGlobals*>(abi::__cxa_get_globals());
  if (!globals->caughtExceptions) return {};
  return ThrownObjectOf(&globals->caughtExceptions->unwindHeader);
}

bool CatchEndsHandling() {
  const CxaGlobals* globals = reinterpret_cast<const CxaGlobals*>(abi::__cxa_get_globals());
  const CxaException* header = globals->caughtExceptions;
  // A rethrown exception's count is negative; a count above 1 means another block is
  // still handling it.
  return header && (header->unwindHeader.exception_class & ~_Unwind_Exception_Class{1}) == kGnuCppClass &&
         header->handlerCount == 1 && globals->uncaughtExceptions == 0;
}

Exception* ExceptObject() { return CaughtObject().AsException(); }

Exception* TThrownObject::AsException() const {
  void* adjusted = Object;
  if (!Type || !typeid(Exception).__do_catch(Type, &adjusted, 1)) return nullptr;
  return static_cast<Exception*>(adjusted);
}

std::string TThrownObject::ClassName() const {
  if (!Type) return {};
  if (const Exception* e = AsException()) return e->ClassName();
  int status = 0;
  char* demangled = abi::__cxa_demangle(Type->name(), nullptr, nullptr, &status);
  std::string name = status == 0 ? demangled : Type->name();
  std::free(demangled);
  return name;
}

std::string TThrownObject::Message() const {
  void* adjusted = Object;
  if (Type && typeid(std::exception).__do_catch(Type, &adjusted, 1))
    return static_cast<std::exception*>(adjusted)->what();
  return {};
}
