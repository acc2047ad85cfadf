/*
 * Tells which web host, if any, runs the program, from the environment, the command line with its
 * request file, the component module's exports, or a registered callback. IsWinCgiApplication
 * stores the output file it finds as a side effect, and each call recomputes it. CanShowDialogs
 * combines all the checks with the console test.
 */
#include "webhost/WebHostDetection.h"

#include <windows.h>
#include <shellapi.h>

#include "io/FileStream.h"
#include "options/IniAccess.h"
#include "rt/ExceptProc.h"

std::string WinCGIOutputFile;
TIntraWebShowMessage IntraWebShowMessage = nullptr;

namespace {

// A larger file is not taken for a WinCGI request file.
constexpr int64_t kMaxRequestFileSize = 102400;

// The command line's arguments as the run-time splits them ("" beyond the last).
std::string Argument(int index) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string result;
  if (arguments && index < count) {
    const int size = WideCharToMultiByte(CP_ACP, 0, arguments[index], -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating NUL. For example, "abc" gives 4 and a string of length 3.
    result.resize(size > 0 ? size - 1 : 0);
    if (size > 1) WideCharToMultiByte(CP_ACP, 0, arguments[index], -1, result.data(), size, nullptr, nullptr);
  }
  LocalFree(arguments);
  return result;
}

bool IsReadableSmallFile(const std::string& fileName) {
  if (fileName.empty() || fileName.find_first_of("*?") != std::string::npos || !FileExists(fileName)) return false;
  try {
    return TFileStream(fileName, fmOpenRead | fmShareDenyNone).Size() <= kMaxRequestFileSize;
  } catch (...) {
    return false;
  }
}

HMODULE ComponentModule() {
  HMODULE module = nullptr;
  // The address of this function finds the module holding the component, whether that is an
  // executable or a library. The reference count is left unchanged.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&ComponentModule), &module);
  return module;
}

}  // namespace

std::string WinCgiOutputFileFor(const std::string& requestFile, const std::string& outputArgument) {
  // A [CGI] section with an empty "Request Method" also rejects the file.
  if (!IsReadableSmallFile(requestFile) || ReadIniString(requestFile, "CGI", "Request Method", "").empty()) return {};
  const std::string output =
      outputArgument.empty() ? ReadIniString(requestFile, "System", "Output File", "") : outputArgument;
  return !output.empty() && FileExists(output) ? output : std::string();
}

bool IsCgiApplication() { return IsConsoleProgram() && GetEnvironmentVariableA("REQUEST_METHOD", nullptr, 0) > 0; }

bool IsWinCgiApplication() {
  if (IsConsoleProgram()) return false;
  // Argument 1 is the request file and argument 3 the output file.
  WinCGIOutputFile = WinCgiOutputFileFor(Argument(1), Argument(3));
  return !WinCGIOutputFile.empty();
}

bool IsIsapiApplication() {
  HMODULE module = ComponentModule();
  // A module other than the process's executable is a library, and its export marks it as an ISAPI
  // extension.
  return module && module != GetModuleHandleA(nullptr) && GetProcAddress(module, "HttpExtensionProc");
}

bool IsIntraWebApplication() { return IntraWebShowMessage != nullptr; }

bool IsWebApplication() {
  return IsIsapiApplication() || IsCgiApplication() || IsWinCgiApplication() || IsIntraWebApplication();
}

// Console programs never show dialogs either.
bool CanShowDialogs() { return !IsWebApplication() && !IsConsoleProgram(); }
