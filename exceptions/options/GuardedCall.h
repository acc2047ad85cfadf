#pragma once
#include <string>

// A start-up or shut-down step of the component: it must never take the program down.
using TGuardedStep = void (*)();

// The component's internal-failure report, once installed: receives the failing step as
// "<step name> (Address: XXXXXXXX)". Null until the component installs it.
using TInternalErrorHook = void (*)(const std::string& section);
extern TInternalErrorHook InternalErrorHook;

// Runs `step`. When it raises an exception object: with the internal-error hook
// installed, the hook is told and the step ends with a silent abort (EAbort); without
// it, an Exception "Critical error at: ..." is raised. Anything else thrown passes
// through unchanged.
void GuardedCall(TGuardedStep step, const std::string& stepName);
