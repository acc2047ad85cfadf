#pragma once
#include <functional>
#include <string>

// One-line diagnostics from the calculator's logic: a sender name and a text. Nothing is
// sent until the program installs a sender (the Windows program hands them to the debug
// server window, DebugAgent.h).
using TDiagnosticSender = std::function<void(const std::string& sender, const std::string& text)>;

void SetDiagnosticSender(TDiagnosticSender sender);
bool HasDiagnosticSender();
void SendDiagnostic(const std::string& sender, const std::string& text);
