/*
 * Runs start-up and shut-down steps so that an exception inside one ends in one of two ways. With
 * the hook installed, it is reported through the hook and followed by a silent abort. Without it,
 * a single "Critical error at" exception carries the step name and message.
 */
#include "options/GuardedCall.h"

#include <cstdint>
#include <exception>

#include "rt/Format.h"
#include "rt/NumberText.h"
#include "rt/StandardErrors.h"

TInternalErrorHook InternalErrorHook = nullptr;

namespace {

[[noreturn]] void ReportStepFailure(TGuardedStep step, const std::string& stepName, const std::string& message) {
  if (InternalErrorHook) {
    // The section names the step by its routine; the report itself records where the
    // exception was raised.
    const auto address = reinterpret_cast<uintptr_t>(step);
    // The step is identified by its function pointer, formatted as 8 hexadecimal digits.
    InternalErrorHook(Format("%s (Address: %s)", {stepName, IntToHex(address, 8)}));
    throw EAbort();
  }
  throw Exception(Format("Critical error at: \"%s\"\r\nError: \"%s\".", {stepName, message}));
}

}  // namespace

void GuardedCall(TGuardedStep step, const std::string& stepName) {
  try {
    step();
  } catch (const Exception& error) {
    // The component's own Exception is caught first so that its message is kept. Other
    // std::exception types get the fixed text below.
    ReportStepFailure(step, stepName, error.Message());
  } catch (const std::exception&) {
    ReportStepFailure(step, stepName, "General internal error.");
  }
}
