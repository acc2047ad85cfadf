/*
 * Keeps one sender and one listener probe in function-local statics, replaced together.
 * HasDiagnosticSender consults the probe, while SendDiagnostic sends whenever a sender exists.
 */
#include "Diagnostics.h"

namespace {

TDiagnosticSender& Sender() {
  static TDiagnosticSender sender;
  return sender;
}

TDiagnosticListenerProbe& Probe() {
  static TDiagnosticListenerProbe probe;
  return probe;
}

}  // namespace

void SetDiagnosticSender(TDiagnosticSender sender, TDiagnosticListenerProbe probe) {
  Sender() = std::move(sender);
  Probe() = std::move(probe);
}

bool HasDiagnosticSender() { return Sender() && (!Probe() || Probe()()); }

void SendDiagnostic(const std::string& sender, const std::string& text) {
  if (Sender()) Sender()(sender, text);
}
