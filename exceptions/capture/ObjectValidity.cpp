/*
 * Answers class-name questions about thrown objects whose memory may be unreadable. Names are
 * trimmed and upper-cased. They are then matched along the ClassInfo parent chain for the layer's
 * Exception objects, or through the C++ ABI base-class type descriptions for any other class.
 * Reads of the object, its class table and class names are checked with IsValidBlockAddr first. A
 * small per-type cache keeps the EAbort test cheap for in-flight throws.
 */
#include "capture/ObjectValidity.h"

#include <windows.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "options/MemoryAccess.h"
#include "rt/RemadeAfterExit.h"

namespace {

std::string NormalizedName(std::string name) {
  // Blank is any byte up to the space, control characters included; for example " eAbort" followed
  // by a tab becomes "EABORT".
  const auto blank = [](unsigned char c) { return c <= ' '; };
  name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
  name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails the mangled name is used instead; freeing the null result does nothing.
  std::string name = status == 0 ? demangled : type.name();
  std::free(demangled);
  return name;
}

// Searches depth first through single and multiple bases. A type without base information matches
// only by its own name.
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

bool InheritsFromNormalizedName(const TThrownObject& thrown, const std::string& wanted) {
  if (const Exception* object = thrown.AsException()) {
    // Objects of the Exception hierarchy are judged by their class chain alone, never by their
    // run-time type information.
    for (const ClassInfo* c = &object->Class(); c; c = c->Parent)
      if (NormalizedName(c->Name) == wanted) return true;
    return false;
  }
  return TypeInheritsFrom(*thrown.Type, wanted);
}

// Whether a type descends from "EAbort", per type: a raise costs no memory queries.
class TAbortTypeCache {
 public:
  bool IsAbort(const TThrownObject& thrown) {
    AcquireSRWLockShared(&lock_);
    // The lookup runs under the shared lock. On a miss the name walk runs unlocked, so two threads
    // may both store the same type, each with the same answer.
    for (size_t i = 0; i < count_; ++i) {
      if (entries_[i].Type == thrown.Type) {
        const bool abort = entries_[i].Abort;
        ReleaseSRWLockShared(&lock_);
        return abort;
      }
    }
    ReleaseSRWLockShared(&lock_);
    const bool abort = InheritsFromNormalizedName(thrown, "EABORT");
    AcquireSRWLockExclusive(&lock_);
    entries_[next_] = {thrown.Type, abort};
    // The 32 slots form a ring: count_ stops at 32 and next_ wraps, so the 33rd new type
    // overwrites slot 0.
    next_ = (next_ + 1) % entries_.size();
    count_ = std::min(count_ + 1, entries_.size());
    ReleaseSRWLockExclusive(&lock_);
    return abort;
  }

 private:
  struct TEntry {
    const std::type_info* Type;
    bool Abort;
  };
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::array<TEntry, 32> entries_{};
  size_t count_ = 0;
  size_t next_ = 0;
};

constexpr size_t kMaxClassNameLength = 255;

}  // namespace

bool IsValidClass(const ClassInfo* classInfo) {
  if (!classInfo || !IsValidBlockAddr(classInfo, sizeof(ClassInfo)) || !classInfo->Name) return false;
  // The name is read one byte at a time, and each byte is checked first. Without a terminator
  // within its first 256 bytes, the class counts as invalid.
  for (size_t i = 0; i <= kMaxClassNameLength; ++i) {
    if (!IsValidBlockAddr(classInfo->Name + i, 1)) return false;
    if (classInfo->Name[i] == 0) return true;
  }
  return false;
}

bool InheritsFromClass(const TThrownObject& thrown, const ClassInfo* classInfo) {
  return IsValidClass(classInfo) && InheritsFromClassName(thrown, classInfo->Name);
}

bool InheritsFromAnyClass(const TThrownObject& thrown, std::span<const ClassInfo* const> classes) {
  return std::any_of(classes.begin(), classes.end(),
                     [&thrown](const ClassInfo* c) { return InheritsFromClass(thrown, c); });
}

bool IsReportableThrow(const TThrownObject& thrown) {
  static TAbortTypeCache cache;
  static const TRemadeAfterExit remade(cache);
  // Only null is ruled out here; the object's readability is not checked.
  return thrown.Object && thrown.Type && !cache.IsAbort(thrown);
}

bool IsValidObject(const TThrownObject& thrown) {
  // The object must hold a readable class-table pointer, and the type description must have two
  // readable pointer-sized words.
  return thrown.Object && thrown.Type && IsValidBlockAddr(thrown.Object, sizeof(void*)) &&
         IsValidBlockAddr(thrown.Type, 2 * sizeof(void*));
}

bool InheritsFromClassName(const TThrownObject& thrown, const std::string& name) {
  if (!IsValidObject(thrown)) return false;
  return InheritsFromNormalizedName(thrown, NormalizedName(name));
}

bool IsReportableObject(const TThrownObject& thrown) {
  return IsValidObject(thrown) && !InheritsFromClassName(thrown, "EAbort");
}

// An object that fails the validity test also counts as a language exception, since the name test
// then returns false.
bool IsLanguageException(const TThrownObject& thrown) { return !InheritsFromClassName(thrown, "EExternal"); }

TThrownObject ThrownObjectAt(void* object) {
  // A class table holds the offset to the object's top and the type before its first
  // slot; the offset is 0 for the whole object.
  const void* const* table = object && IsValidBlockAddr(object, sizeof(void*)) ? *static_cast<void* const* const*>(object)
                                                                                : nullptr;
  // The slot two before the table must hold a zero offset to the top. A pointer into a base part
  // of a larger object therefore gets no type.
  if (!table || !IsValidBlockAddr(table - 2, 2 * sizeof(void*)) || table[-2] != nullptr) return {object, nullptr};
  const auto* type = static_cast<const std::type_info*>(table[-1]);
  if (!IsValidBlockAddr(type, 2 * sizeof(void*))) return {object, nullptr};
  return {object, type};
}
