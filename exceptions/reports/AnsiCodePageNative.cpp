/*
 * Native build: a byte's value is taken directly as its Latin-1 code point.
 */
#include "reports/AnsiCodePage.h"

uint32_t AnsiCharToUnicode(uint8_t byte) { return byte; }
