/*
 * Converts one byte through the system ANSI code page with MultiByteToWideChar; a byte it rejects
 * gives 0.
 */
#include <windows.h>

#include "reports/AnsiCodePage.h"

uint32_t AnsiCharToUnicode(uint8_t byte) {
  const char source = static_cast<char>(byte);
  wchar_t wide = 0;
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &source, 1, &wide, 1) != 1) return 0;
  return wide;
}
