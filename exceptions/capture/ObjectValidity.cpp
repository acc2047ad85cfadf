#include "capture/ObjectValidity.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "options/MemoryAccess.h"

namespace {

std::string NormalizedName(std::string name) {
  const auto blank = [](unsigned char c) { return c <= ' '; };
  name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
  name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 ? demangled : type.name();
  std::free(demangled);
  return name;
}

bool TypeInheritsFrom(const std::type_info& type, const std::string& wanted) {
  if (NormalizedName(DemangledName(type)) == wanted) return true;
  if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
    return TypeInheritsFrom(*single->__base_type, wanted);
  if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    for (unsigned i = 0; i < multiple->__base_count; ++i)
      if (TypeInheritsFrom(*multiple->__base_info[i].__base_type, wanted)) return true;
  }
  return false;
}

}  // namespace

bool IsValidObject(const TThrownObject& thrown) {
  return thrown.Object && thrown.Type && IsValidBlockAddr(thrown.Object, sizeof(void*)) &&
         IsValidBlockAddr(thrown.Type, 2 * sizeof(void*));
}

bool InheritsFromClassName(const TThrownObject& thrown, const std::string& name) {
  if (!IsValidObject(thrown)) return false;
  const std::string wanted = NormalizedName(name);
  if (const Exception* object = thrown.AsException()) {
    for (const ClassInfo* c = &object->Class(); c; c = c->Parent)
      if (NormalizedName(c->Name) == wanted) return true;
    return false;
  }
  return TypeInheritsFrom(*thrown.Type, wanted);
}

bool IsReportableObject(const TThrownObject& thrown) {
  return IsValidObject(thrown) && !InheritsFromClassName(thrown, "EAbort");
}

bool IsLanguageException(const TThrownObject& thrown) { return !InheritsFromClassName(thrown, "EExternal"); }
