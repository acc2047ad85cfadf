/*
 * Reads an INI file's bytes through the Win32 API and builds a TIniFileSnapshot from them; Write
 * turns the snapshot's text back into bytes and hands them to ReplaceFileContents. A leading
 * byte-order mark picks the encoding. Files marked UTF-8 or UTF-16 are held as UTF-8 text with
 * converters to and from the ANSI code page. Unmarked files are held as their raw bytes.
 * BytesOfText reverses what SnapshotOf did, putting the mark back. Errors from the system become
 * EIniFileException carrying the system's reason text.
 */
#include <windows.h>


#include "io/IniFileSnapshot.h"
#include "io/ReplaceFileContents.h"
#include "io/SystemErrorText.h"

namespace {

[[noreturn]] void FailToRead(const std::string& fileName, DWORD error) {
  throw EIniFileException("Unable to read \"" + fileName + "\". " + SystemErrorText(error));
}

// Reads up to the size found at the start. If the file shrinks meanwhile, the zero-byte read ends
// the loop and the resize drops the bytes that were never filled.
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

// The first call only measures the result, in UTF-16 units, and the second fills it. Both WideOf
// and BytesOf convert through UTF-16, because the system converts between code pages only that
// way.
std::wstring WideOf(UINT codePage, std::string_view text) {
  std::wstring wide(MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string BytesOf(UINT codePage, std::wstring_view wide) {
  std::string text(
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), static_cast<int>(text.size()),
                      nullptr, nullptr);
  return text;
}

std::string Utf8OfAnsi(std::string_view ansi) { return BytesOf(CP_UTF8, WideOf(CP_ACP, ansi)); }
std::string AnsiOfUtf8(std::string_view text) { return BytesOf(CP_ACP, WideOf(CP_UTF8, text)); }

// UTF-16 in the byte order of the file; the bytes after the byte-order mark.
std::wstring WideOfUtf16(std::string_view bytes, bool bigEndian) {
  // Example: the bytes 41 00 give 0x0041 little-endian, and 00 41 give the same unit big-endian.
  // An odd final byte is left out by the halving.
  std::wstring wide(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]), second = static_cast<unsigned char>(bytes[2 * i + 1]);
    wide[i] = static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return wide;
}

std::string Utf16Of(std::wstring_view wide, bool bigEndian) {
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (const wchar_t c : wide) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xff);
    bytes.append({bigEndian ? high : low, bigEndian ? low : high});
  }
  return bytes;
}

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf", kUtf16LEMark = "\xff\xfe", kUtf16BEMark = "\xfe\xff";

// The profile functions read a file that starts with a byte-order mark of UTF-8 or UTF-16
// (either byte order) in that encoding, and write it back in it.
TIniFileSnapshot SnapshotOf(std::string_view bytes, const std::string& fileName) {
  // Only the two marked cases below return this form with its converters. An unmarked file at the
  // end gets the default form without them, so its text is taken as ANSI.
  TIniTextForm form{TIniTextForm::Ansi, Utf8OfAnsi, AnsiOfUtf8};
  if (bytes.starts_with(kUtf8Mark)) {
    form.encoding = TIniTextForm::Utf8;
    return TIniFileSnapshot(bytes.substr(kUtf8Mark.size()), fileName, form);
  }
  if (bytes.starts_with(kUtf16LEMark) || bytes.starts_with(kUtf16BEMark)) {
    const bool bigEndian = bytes.starts_with(kUtf16BEMark);
    form.encoding = bigEndian ? TIniTextForm::Utf16BE : TIniTextForm::Utf16LE;
    // UTF-16 text is kept as UTF-8, so a single converter pair serves both marked encodings;
    // BytesOfText converts it back on writing.
    return TIniFileSnapshot(BytesOf(CP_UTF8, WideOfUtf16(bytes.substr(2), bigEndian)), fileName, form);
  }
  return TIniFileSnapshot(bytes, fileName);
}

std::string BytesOfText(const std::string& text, TIniTextForm::TEncoding encoding) {
  switch (encoding) {
    case TIniTextForm::Utf8:
      return std::string(kUtf8Mark) + text;
    case TIniTextForm::Utf16LE:
      return std::string(kUtf16LEMark) + Utf16Of(WideOf(CP_UTF8, text), false);
    case TIniTextForm::Utf16BE:
      return std::string(kUtf16BEMark) + Utf16Of(WideOf(CP_UTF8, text), true);
    case TIniTextForm::Ansi:
      break;
  }
  return text;
}

}  // namespace

TIniFileSnapshot TIniFileSnapshot::Read(const std::string& fileName) {
  // The share flags let other programs go on reading, writing or deleting the file while it is
  // read here.
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing file reads as empty but keeps its name, so Write can later create the file in
    // place.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return TIniFileSnapshot("", fileName);
    FailToRead(fileName, error);
  }
  // The handle is closed on both paths, including when WholeFile or SnapshotOf throws.
  try {
    const std::string bytes = WholeFile(file, fileName);
    CloseHandle(file);
    return SnapshotOf(bytes, fileName);
  } catch (...) {
    CloseHandle(file);
    throw;
  }
}

void TIniFileSnapshot::Write() const {
  // ReplaceFileContents returns 0 on success, so any other value is a system error code.
  if (const DWORD error = ReplaceFileContents(fileName_, BytesOfText(Text(), form_.encoding)))
    throw EIniFileException("Unable to write to \"" + fileName_ + "\". " + SystemErrorText(error));
}
