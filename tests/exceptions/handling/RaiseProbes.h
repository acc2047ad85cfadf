#pragma once
#include <string>

#include "rt/Exception.h"

// Raises of the raise probes, compiled into the program and into the library alike. Each
// object prints "object <address> <message>" when it is made.
class EProbe : public Exception {
 public:
  explicit EProbe(const std::string& message);
  QUILLORY_CLASS_INFO(EProbe, Exception)
};

// Raises "handled" and catches it.
void RaiseHandledProbe();
// Raises "reported".
void RaiseReportedProbe();
// Raises "outer"; its catch block raises and catches "inner", then raises "outer" again
// with `throw;` (or only raises it again, without the inner one).
void RethrowAfterInnerCatch();
void RethrowOnly();
