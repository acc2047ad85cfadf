#pragma once
#include <cstdint>

// The Unicode character of a byte above 127 in the system's ANSI code page (Windows);
// the native build reads bytes as Latin-1. 0 when the code page has no character for it.
uint32_t AnsiCharToUnicode(uint8_t byte);
