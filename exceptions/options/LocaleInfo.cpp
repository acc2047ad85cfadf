/*
 * Derives the local UTC offset by converting the current local and universal times to
 * 100-nanosecond file-time ticks and subtracting them. Derives the GDI character set by
 * translating the system's default ANSI code page.
 */
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>

#include "options/LocaleInfo.h"

namespace {

int64_t FileTimeTicks(const SYSTEMTIME& time) {
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return static_cast<int64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime;
}

unsigned DefaultAnsiCodePage() {
  char text[7] = {};
  if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, text, 6) > 0) {
    char* end = nullptr;
    const unsigned long codePage = std::strtoul(text, &end, 10);
    // The locale's text is used only when it is entirely a decimal number; otherwise the process's
    // ANSI code page is used.
    if (end != text && *end == '\0') return static_cast<unsigned>(codePage);
  }
  return GetACP();
}

}  // namespace

// Example: 330 minutes gives 5.5, which lround takes to 6; -330 gives -6.
int GetUtcOffsetHours() { return static_cast<int>(std::lround(GetUtcOffsetMinutes() / 60.0)); }

int GetUtcOffsetMinutes() {
  SYSTEMTIME local, universal;
  GetLocalTime(&local);
  GetSystemTime(&universal);
  // File-time ticks are 100 ns each, so a minute is 600,000,000 of them.
  constexpr double TicksPerMinute = 6e8;
  // The two clocks are read one after the other, and rounding to whole minutes absorbs the small
  // gap between the reads.
  return static_cast<int>(std::lround((FileTimeTicks(local) - FileTimeTicks(universal)) / TicksPerMinute));
}

unsigned GetDefaultCharset() {
  CHARSETINFO info;
  // With TCI_SRCCODEPAGE, the code page itself is passed in the pointer argument, hence the
  // integer-to-pointer cast.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(DefaultAnsiCodePage())), &info,
                            TCI_SRCCODEPAGE))
    return 0;
  return info.ciCharset;
}
