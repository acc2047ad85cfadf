#pragma once
#include <cstdint>

#include "rt/FormatSettings.h"

// Format settings read from a Windows locale (a locale identifier) with GetLocaleInfoA;
// date and time pictures are converted to the run-time dialect (LocalePattern.h).
TFormatSettings LocaleFormatSettings(uint32_t localeId);
// The system default locale and the current user's locale.
TFormatSettings SystemDefaultFormatSettings();
TFormatSettings UserDefaultFormatSettings();
