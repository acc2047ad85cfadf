/*
 * Runs ShellExecuteA and, when its return value is one of the documented error codes of 32 or
 * below, shows a message box with the reason, the file and steps to try. ShellExecuteErrorText
 * builds the text alone, ShowShellExecuteError shows it, and ShellExecuteChecked makes the call
 * and passes every result through them.
 */
#include "ShellLauncher.h"

#include <shellapi.h>

namespace {

// Any code not listed here, including every success value above 32, gives nullptr.
const char* ReasonOf(int code) {
  switch (code) {
    case 0: return "The operating system is out of memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The filename association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30: return "The DDE transaction could not be completed because other DDE transactions were being processed.";
    case 31: return "There is no application associated with the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return nullptr;
  }
}

// Empty arguments pass as null, so ShellExecute falls back to its defaults: the default verb, no
// parameters, the current directory.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

std::string ShellExecuteErrorText(int code, const std::string& file) {
  const char* reason = ReasonOf(code);
  // An empty text tells ShowShellExecuteError to show nothing.
  if (!reason) return {};
  return std::string(reason) + "\r\n" + "\r\n" + "\r\n" + "To success executing this application: " + "\r\n" +
         "1, please make sure that " + file + "\r\n" + "   is not corrupted or deleted, or " + "\r\n" +
         "2, you have installed this application or component properly, or " + "\r\n" +
         "3, the file has been associated with the right application, or " + "\r\n" +
         "4, your computer is not locked." + "\r\n" + "\r\n" + "Please take corrective actions and try again.";
}

void ShowShellExecuteError(HWND owner, int code, const std::string& file) {
  const std::string text = ShellExecuteErrorText(code, file);
  if (!text.empty()) MessageBoxA(owner, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

bool ShellExecuteChecked(HWND owner, const std::string& verb, const std::string& file, int showCommand,
                         const std::string& directory, const std::string& parameters) {
  // ShellExecuteA returns an HINSTANCE that only carries an integer result code, hence the cast.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(owner, OrNull(verb), file.c_str(), OrNull(parameters), OrNull(directory), showCommand));
  // Called on every result; a success finds no reason and shows no box.
  ShowShellExecuteError(owner, static_cast<int>(result), file);
  // Values above 32 mean the launch succeeded.
  return result > 32;
}
