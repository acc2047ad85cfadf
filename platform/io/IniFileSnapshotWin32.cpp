#include <windows.h>

#include "io/IniFileSnapshot.h"
#include "io/SystemErrorText.h"

namespace {

[[noreturn]] void FailToRead(const std::string& fileName, DWORD error) {
  throw EIniFileException("Unable to read \"" + fileName + "\". " + SystemErrorText(error));
}

std::string WholeFile(HANDLE file, const std::string& fileName) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) FailToRead(fileName, GetLastError());
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, nullptr))
      FailToRead(fileName, GetLastError());
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

std::string AnsiOfWide(const wchar_t* text, int length) {
  std::string ansi(WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
  return ansi;
}

// The profile functions read a file that starts with a byte-order mark of UTF-16 or
// UTF-8 in that encoding and hand the ANSI functions its text in the ANSI code page.
std::string AnsiText(const std::string& bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe')
    return AnsiOfWide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), static_cast<int>((bytes.size() - 2) / 2));
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xef\xbb\xbf") == 0) {
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), nullptr, 0),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), wide.data(),
                        static_cast<int>(wide.size()));
    return AnsiOfWide(wide.data(), static_cast<int>(wide.size()));
  }
  return bytes;
}

}  // namespace

TIniFileSnapshot TIniFileSnapshot::Read(const std::string& fileName) {
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return TIniFileSnapshot("", fileName);
    FailToRead(fileName, error);
  }
  try {
    const std::string bytes = WholeFile(file, fileName);
    CloseHandle(file);
    return TIniFileSnapshot(AnsiText(bytes), fileName);
  } catch (...) {
    CloseHandle(file);
    throw;
  }
}
