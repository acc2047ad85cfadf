#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "rt/DateTime.h"

class TStringList;

// The name under which a kept or sent copy of a file goes: its file-name part, with
// "__" and the computer name (SendOptions 0x200) and then "__" and the handling's start
// time as yyyymmddhhnnss (SendOptions 0x100) before the extension.
std::string DecorateCopyFileName(const std::string& fileName, uint16_t sendOptions, const std::string& computerName,
                                 TDateTime handlingStart);

// The trimmed, non-empty pieces of the text between any of the separators.
void SplitToList(std::string_view text, TStringList& list, std::string_view separators);
