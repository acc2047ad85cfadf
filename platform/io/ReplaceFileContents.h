#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Puts the bytes in place of the file's contents so that a reader finds, at every moment,
// either the old contents or the new ones, whole: they go to a new file in the same
// folder, are read back and compared, and that file is renamed over the old one in one
// step. Returns 0, or the system's error code of the step that failed; the old file is
// then as it was and the new one is removed.
uint32_t ReplaceFileContents(const std::string& path, std::string_view bytes);
