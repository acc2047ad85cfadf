#pragma once
#include <span>
#include <string>

#include "rt/ClassInfo.h"
#include "rt/ThrownObject.h"

// Tests on exception objects that may come from anywhere (a stale pointer, another
// language's exception); none of them faults on an unreadable object.

// The object and its type description are readable.
bool IsValidObject(const TThrownObject& thrown);

// Whether the object's class, or one of its ancestors, carries the name (compared after
// trimming, without regard to case). Classes of the layer's Exception hierarchy are
// walked through their class descriptions; any other C++ class through its run-time type
// information (demangled names such as "std::out_of_range").
bool InheritsFromClassName(const TThrownObject& thrown, const std::string& name);

// The class description and its name are readable.
bool IsValidClass(const ClassInfo* classInfo);

// InheritsFromClassName with the given class's name: a class of another module with the
// same name counts.
bool InheritsFromClass(const TThrownObject& thrown, const ClassInfo* classInfo);
bool InheritsFromAnyClass(const TThrownObject& thrown, std::span<const ClassInfo* const> classes);

// A valid object that does not descend, by name, from "EAbort".
bool IsReportableObject(const TThrownObject& thrown);
// The same for an object the unwinder has in flight: it is valid by construction, and
// whether its type descends from "EAbort" is worked out once per type.
bool IsReportableThrow(const TThrownObject& thrown);

// An object known by its address alone (another module passed it): its type is that of
// its class table, when the object is readable and of a class with virtual methods.
// Without one, the object comes back without a type.
TThrownObject ThrownObjectAt(void* object);

// Not an operating-system exception turned into an object (no "EExternal" ancestor).
bool IsLanguageException(const TThrownObject& thrown);
