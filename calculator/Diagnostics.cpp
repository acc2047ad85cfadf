#include "Diagnostics.h"

namespace {

TDiagnosticSender& Sender() {
  static TDiagnosticSender sender;
  return sender;
}

}  // namespace

void SetDiagnosticSender(TDiagnosticSender sender) { Sender() = std::move(sender); }

bool HasDiagnosticSender() { return static_cast<bool>(Sender()); }

void SendDiagnostic(const std::string& sender, const std::string& text) {
  if (Sender()) Sender()(sender, text);
}
