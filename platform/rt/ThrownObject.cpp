/*
 * Reports the C++ exception a thread is throwing or handling by reading the run-time's own
 * exception headers. ThrownObjectOf turns an unwinder header into the thrown object and its
 * type_info. CaughtObject and CatchEndsHandling read the per-thread record that __cxa_get_globals
 * returns, whose two leading fields CxaGlobals lays out. AsException, ClassName and Message then
 * test the type the way a catch clause would.
 */
#include "rt/ThrownObject.h"

#include <cxxabi.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "rt/CxaException.h"

namespace {

// The innermost exception being handled and the count of exceptions thrown but not yet caught.
struct CxaGlobals {
  CxaException* caughtExceptions;
  unsigned int uncaughtExceptions;
};

const CxaException* HeaderOfObject(const void* object) { return static_cast<const CxaException*>(object) - 1; }

}  // namespace

TThrownObject ThrownObjectOf(const _Unwind_Exception* header) {
  if (!IsCppException(header)) return {};
  // The thrown object starts just past the unwind header, which ends the run-time's header.
  void* object = const_cast<_Unwind_Exception*>(header + 1);
  // A dependent exception, as rethrow_exception makes, holds the primary object's address in the
  // slot where a plain header holds the type.
  if (IsDependentException(header)) object = CxaHeaderOf(header)->exceptionType;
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
  return header && IsCppException(&header->unwindHeader) && header->handlerCount == 1 && globals->uncaughtExceptions == 0;
}

Exception* ExceptObject() { return CaughtObject().AsException(); }

Exception* TThrownObject::AsException() const {
  void* adjusted = Object;
  // __do_catch is the test a catch (Exception&) clause makes; on success it moves the pointer to
  // the Exception base inside the object.
  if (!Type || !typeid(Exception).__do_catch(Type, &adjusted, 1)) return nullptr;
  return static_cast<Exception*>(adjusted);
}

std::string TThrownObject::ClassName() const {
  if (!Type) return {};
  if (const Exception* e = AsException()) return e->ClassName();
  int status = 0;
  char* demangled = abi::__cxa_demangle(Type->name(), nullptr, nullptr, &status);
  // Status 0 means the name was demangled; otherwise the mangled name is kept.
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
