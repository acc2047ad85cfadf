/*
 * Sends one location record to up to four mailslot readers on the local computer, opening each
 * slot, writing to it once and closing it.
 */
#include "dialogs/MailslotSender.h"

#include <windows.h>

void SendLocationToMailslots(const std::string& base, const TMailslotRecord& record) {
  for (int n = 0; n <= 3; ++n) {
    // "." names the local computer, as its own name would.
    const std::string name = "\\\\.\\mailslot\\" + base + std::to_string(n);
    HANDLE slot = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (slot == INVALID_HANDLE_VALUE) continue;
    DWORD written = 0;
    WriteFile(slot, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(slot);
  }
}
