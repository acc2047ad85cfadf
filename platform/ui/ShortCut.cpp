/*
 * Turns a shortcut value into menu text, and builds a shortcut from a key and the modifier keys
 * held at the moment of the call. ShortCutToText names the low byte through KeyName and puts the
 * modifiers before it in the order Shift, Ctrl, Alt.
 */
#include "ui/ShortCut.h"

#include <windows.h>

namespace {
// Digits and capital letters are their own virtual-key codes, so they name themselves. F1 to F24
// are consecutive codes, so VK_F1 + 2 gives "F3". Any key not listed gets an empty name.
std::string KeyName(unsigned key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
  switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_ESCAPE: return "Esc";
    case VK_RETURN: return "Enter";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    default: return {};
  }
}
}  // namespace

std::string ShortCutToText(TShortCut shortCut) {
  std::string name = KeyName(shortCut & 0xFF);
  // A key without a name makes the whole text empty, whatever modifier bits are set.
  if (name.empty()) return {};
  std::string text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

TShortCut ShortCutOfKey(unsigned virtualKey) {
  TShortCut shortCut = static_cast<TShortCut>(virtualKey & 0xFF);
  // GetKeyState's result is negative while the key is down.
  if (GetKeyState(VK_SHIFT) < 0) shortCut |= scShift;
  if (GetKeyState(VK_CONTROL) < 0) shortCut |= scCtrl;
  if (GetKeyState(VK_MENU) < 0) shortCut |= scAlt;
  return shortCut;
}
