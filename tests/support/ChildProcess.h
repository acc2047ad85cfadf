#pragma once
#include <windows.h>

#include <string>

// Runs a program to its end and returns its exit code and what it wrote to its standard
// output and error.
struct TChildResult {
  DWORD ExitCode = ~0u;
  std::string Output;
};

inline TChildResult RunChild(std::string commandLine) {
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
  char buffer[512];
  DWORD read;
  while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read) result.Output.append(buffer, read);
  WaitForSingleObject(process.hProcess, INFINITE);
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
