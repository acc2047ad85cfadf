/*
 * Gets the Windows message text for an error code through FormatMessageA, falls back to a generic
 * text when there is none, and trims trailing line breaks and spaces.
 */
#include <windows.h>

#include "io/SystemErrorText.h"

std::string SystemErrorText(uint32_t code) {
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length ? std::string(text, length) : "System error code " + std::to_string(code) + ".";
  LocalFree(text);
  while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' ')) result.pop_back();
  return result;
}
