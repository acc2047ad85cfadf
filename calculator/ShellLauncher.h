#pragma once
#include <windows.h>

#include <string>

// Launches a file through the shell; a failure is explained in a message box owned by
// `owner`. An empty verb means the file's default verb. True when the launch succeeded.
bool ShellExecuteChecked(HWND owner, const std::string& verb, const std::string& file, int showCommand,
                         const std::string& directory, const std::string& parameters);
// The box for a shell result: nothing for a success (above 32) or an unlisted code.
void ShowShellExecuteError(HWND owner, int code, const std::string& file);
// The box's text for a shell result; empty when no box is shown.
std::string ShellExecuteErrorText(int code, const std::string& file);
