#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// One-line diagnostics for a developer: sent by WM_COPYDATA to the top-level window
// titled "Debug Server" when one runs, otherwise dropped at once.

// Level passed by the calculator's callers; accepted and not transmitted.
constexpr uint32_t DebugAgentLevel = 262144;

HWND FindDebugServerWindow();
// The names of this computer and of the user, or "Unkown" when they cannot be read.
std::string GetComputerNameText();
std::string GetUserNameText();
// computer + "\t" + user + "\t" + sender (at most 18 characters) + "\t" + text.
std::string DebugAgentMessageText(const std::string& sender, const std::string& text);
// True when a debug-server window was found and the message sent (synchronously).
bool SendDebugAgentMessage(const std::string& sender, uint32_t level, const std::string& text);
// Hands the calculator's diagnostics (Diagnostics.h) to SendDebugAgentMessage.
void InstallDebugAgentDiagnostics();
