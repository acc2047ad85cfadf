#pragma once
#include <array>
#include <cstdint>
#include <string>

// The component's user-visible texts, addressed by number. Option data may translate or
// reword any of them; the defaults below are what a new options object starts with.
constexpr int CustomizedTextCount = 158;

using TCustomizedTextIndex = uint8_t;
using TCustomizedTexts = std::array<std::string, CustomizedTextCount>;

TCustomizedTexts DefaultCustomizedTexts();
std::string DefaultCustomizedText(TCustomizedTextIndex index);

inline bool IsCustomizedTextIndex(unsigned index) { return index < CustomizedTextCount; }
