/*
 * Streams RTF from a string into a rich-edit control, and sets the control's background colour.
 */
#include "dialogs/RichEditText.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>

namespace {

struct TReadPosition {
  const std::string* Text;
  size_t Offset;
};

DWORD CALLBACK ReadFromText(DWORD_PTR cookie, BYTE* buffer, LONG wanted, LONG* read) {
  auto* position = reinterpret_cast<TReadPosition*>(cookie);
  // Hands out the next slice of at most wanted bytes. Once the text is used up it reports 0 bytes
  // read, which ends EM_STREAMIN, and the return value of 0 means no error.
  const size_t count = std::min<size_t>(wanted, position->Text->size() - position->Offset);
  std::memcpy(buffer, position->Text->data() + position->Offset, count);
  position->Offset += count;
  *read = static_cast<LONG>(count);
  return 0;
}

}  // namespace

void LoadRichEditText(HWND control, const std::string& rtf) {
  TReadPosition position{&rtf, 0};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&position), 0, ReadFromText};
  SendMessageA(control, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

void SetRichEditBackColor(HWND control, int colour) {
  const COLORREF value = colour < 0 ? GetSysColor(colour & 0xFF) : static_cast<COLORREF>(colour);
  SendMessageA(control, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(value));
}
