#pragma once
#include <string>

// The system clipboard's text (CF_TEXT). Raises EOSError when the clipboard cannot be
// opened.
void SetClipboardText(const std::string& text);
std::string ClipboardText();
