#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct THandlingRequest;

// The handling procedure: runs on the handler thread (or inline) for each exception the
// dispatcher hands over. It applies the filters, composes the report, takes the
// screenshot, shows the report on the output channel (the dialog, standard output in a
// console program, the error page in a web-server program), appends it to the log, sends
// it, and finally terminates or restarts the program when that was chosen. Every
// stage sets a step number first; a failure ends the handling and is reported through
// the internal-failure report with that number. Returns true when the caller's own
// standard handling should still run.
bool ProcessException(const THandlingRequest& request);

// Marks the program to end (1) or restart (2) once the handling is over; false when the
// component is not active.
bool SetPendingTerminateAction(uint8_t action);
bool TerminateActionPending();

// Starts the program again with its own command line, in the working directory it
// started in, when asked; then ends this process with exit code 1.
[[noreturn]] void TerminateOrRestart(bool restart);

// The bug identifier: the CRC-16 of the class name followed by the unit, class,
// procedure and line of every located call-stack entry of the exception's module, as
// four upper-case hexadecimal digits.
struct TBugLocation {
  std::string Unit, ClassName, Procedure;
  int Line = 0;
};
std::string BugIdentifier(const std::string& exceptionClass, const std::vector<TBugLocation>& locations);

// The number of exceptions the handling procedure reported in this process.
int HandledExceptionCount();
