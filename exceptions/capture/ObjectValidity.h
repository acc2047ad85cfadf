#pragma once
#include <string>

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

// A valid object that does not descend, by name, from "EAbort".
bool IsReportableObject(const TThrownObject& thrown);

// Not an operating-system exception turned into an object (no "EExternal" ancestor).
bool IsLanguageException(const TThrownObject& thrown);
