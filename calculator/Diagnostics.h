#pragma once
#include <functional>
#include <string>

// One-line diagnostics from the calculator's logic: a sender name and a text. Nothing is
// sent until the program installs a sender (the Windows program hands them to the debug
// server window, DebugAgent.h).
using TDiagnosticSender = std::function<void(const std::string& sender, const std::string& text)>;
// Tells whether anyone receives the diagnostics right now.
using TDiagnosticListenerProbe = std::function<bool()>;

// Without a probe, every diagnostic goes to the sender.
void SetDiagnosticSender(TDiagnosticSender sender, TDiagnosticListenerProbe probe = nullptr);
// True when a sender is installed and its probe (if any) finds a listener: callers build
// their diagnostic texts only then.
bool HasDiagnosticSender();
void SendDiagnostic(const std::string& sender, const std::string& text);
