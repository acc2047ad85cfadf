#pragma once
#include <string>
#include <vector>

// The system values of a report's general part that the running system answers; each
// is an empty text when the system cannot tell (Windows).

std::string RegisteredCompanyName();
std::string ProcessPrivilegesText();
std::string ForegroundWindowClass();
std::string ForegroundWindowText();
std::string TotalMemoryText();
std::string FreeMemoryText();
std::string TotalDiskText(const std::string& fileOnDisk);
std::string FreeDiskText(const std::string& fileOnDisk);
std::string SystemUpTimeText();
std::string ProcessorNameText();
std::string DisplayModeNow();
std::string DisplayDpiText();
std::string VideoCardText();
std::string DefaultPrinterText();
std::string SystemBuildText();
std::string ServicePackText();
std::string SystemLanguageText();
std::string DefaultCharsetText();
// The texts of the Network block's six items (address, mask, gateway, DNS 1, DNS 2, DHCP).
std::vector<std::string> NetworkItemTexts();
// The product version in a file's version resource; empty without one.
std::string FileProductVersion(const std::string& fileName);
