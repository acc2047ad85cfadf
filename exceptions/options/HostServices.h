#pragma once
#include <string>

// What the options object asks of the system it runs on. Windows answers through its
// API (HostServicesWin32.cpp); the native build has small stand-ins of its own.

// Replaces each %NAME% reference to an existing environment variable by its value;
// references to variables that do not exist stay as written.
std::string ExpandEnvVars(const std::string& text);

// Whether the module of that file name is the module that contains this code (an empty
// name stands for the program's main module).
bool IsModuleOfRunningCode(const std::string& moduleName);

// The computer's name as the system reports it (at most 15 characters).
std::string LocalComputerName();

// The computer name with every character that a file name cannot hold replaced by "_".
std::string FileSafeComputerName(std::string computerName);
