#pragma once
#include <string>
#include <vector>

#include "HolidayRule.h"
#include "io/IniFileSnapshot.h"
#include "rt/Exception.h"

// A value of the holiday file that cannot be read; the message names the file, the
// section and the key.
QUILLORY_EXCEPTION_CLASS(EHolidayFileError, Exception)

// base folder + "Config\Holiday.INI".
std::string HolidayIniPath();

// The holiday sections of the file, in file order.
std::vector<std::string> ReadHolidaySections(const TIniFileSnapshot& file);
// One section with the defaults for missing keys; only the keys of the holiday's kind are
// read. A one-off date that is missing or no date is the current date. A value that is
// present but no number, out of range or a yearly date that no year has (30 February)
// raises EHolidayFileError.
THolidayRule ReadHolidayRule(const TIniFileSnapshot& file, const std::string& section);
// Every holiday section, as the Count uses them: a disabled one with its name and flag
// only, so that a bad value in it cannot stop a Count.
std::vector<THolidayRule> ReadHolidayRules(const TIniFileSnapshot& file);

// Writes HolidayName, HolidayEnabled, HolidayType and the keys of the rule's kind, then
// HolidayRPDesc, into the rule's section of the file's text, key by key; a kind that is none
// of the three (no pattern chosen) writes no type and an empty description. Other keys and
// lines stay.
void WriteHolidayRule(TIniFileSnapshot& file, const THolidayRule& rule);

// Creates an empty file (and its folder) when there is none; false when that fails, with
// the system's error code of the failed step as the last error.
bool EnsureFileExists(const std::string& path);
