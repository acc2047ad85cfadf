#pragma once
#include <windows.h>

#include <string>

// Loads an RTF document into a rich-edit control (EM_STREAMIN).
void LoadRichEditText(HWND control, const std::string& rtf);

// A negative colour is a system colour whose index is its low byte.
void SetRichEditBackColor(HWND control, int colour);
