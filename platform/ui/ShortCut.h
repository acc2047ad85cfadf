#pragma once
#include <cstdint>
#include <string>

// A keyboard shortcut: a virtual-key code with modifier bits.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// "Ctrl+X", "Del", "F3", "Alt+F4", "Shift+Ctrl+Ins".
std::string ShortCutToText(TShortCut shortCut);
// The shortcut of a key-down message for the given key and the current modifier keys.
TShortCut ShortCutOfKey(unsigned virtualKey);
