#pragma once
#include <windows.h>

#include <string>

// Runs a program to its end and returns its exit code and what it wrote to its standard
// output and error.
struct TChildResult {
  DWORD ExitCode = ~0u;
  std::string Output;
};

// Reads the child's output until every writer has closed the pipe, or, once the child has
// ended, until a second passes without output: a process the child started may hold the
// pipe for good. A child still running after hangMs (two minutes unless a test bounds it
// closer) hangs: it is ended, and the output says so, so that a test names the hang
// instead of running into its time-out.
constexpr DWORD kChildHangMs = 120000;

inline void ReadUntilTheChildEnds(HANDLE readEnd, HANDLE child, std::string& output, DWORD hangMs = kChildHangMs) {
  constexpr DWORD kQuietAfterEndMs = 1000, kPollMs = 10;
  const DWORD start = GetTickCount();
  DWORD quietSince = 0;
  char buffer[512];
  for (;;) {
    DWORD available = 0, read = 0;
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) return;  // all writers gone
    if (available) {
      if (!ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr)) return;
      output.append(buffer, read);
      quietSince = 0;
      continue;
    }
    const bool ended = WaitForSingleObject(child, kPollMs) == WAIT_OBJECT_0;
    if (ended && !quietSince) quietSince = GetTickCount();
    if (ended && GetTickCount() - quietSince >= kQuietAfterEndMs) return;
    if (!ended && GetTickCount() - start >= hangMs) {
      TerminateProcess(child, ~0u);
      WaitForSingleObject(child, INFINITE);
      output += "\n[the child still ran after " + std::to_string(hangMs / 1000) + " s and was ended]\n";
      return;
    }
  }
}

inline TChildResult RunChild(std::string commandLine, DWORD hangMs = kChildHangMs) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return {~0u, "cannot start " + commandLine};
  }
  CloseHandle(writeEnd);
  TChildResult result{0, {}};
  ReadUntilTheChildEnds(readEnd, process.hProcess, result.Output, hangMs);
  GetExitCodeProcess(process.hProcess, &result.ExitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(readEnd);
  return result;
}

// The path of a program that lies beside the running one.
inline std::string ProgramBeside(const std::string& name) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string self(path);
  return self.substr(0, self.find_last_of('\\') + 1) + name;
}
