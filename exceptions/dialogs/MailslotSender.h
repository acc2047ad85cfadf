#pragma once
#include <string>

#include "dialogs/MailslotRecord.h"

// Writes the record once to each of the local mailslots base + "0" to base + "3" that
// exists; missing ones are skipped silently.
void SendLocationToMailslots(const std::string& base, const TMailslotRecord& record);
