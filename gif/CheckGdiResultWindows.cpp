/*
 * Converts the last system error code into a message for graphics failures, falling back to a
 * fixed text.
 */
#include <windows.h>

#include <string>

#include "gif/CheckGdiResult.h"

std::string GdiErrorText() {
  const DWORD code = GetLastError();
  char text[256] = "";
  DWORD length = 0;
  if (code != 0)
    length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                            MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message.empty() ? "Out of system resources" : message;
}
