#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rt/DateTime.h"

// How the report writes the values it asks the system for: pure logic.

// Physical memory in whole megabytes: "4096 Mb".
std::string MemoryMbText(uint64_t bytes);
// Disk space in gigabytes with up to two decimals: "37.25 Gb", "40 Gb".
std::string DiskGbText(uint64_t bytes);
std::string DisplayModeText(int width, int height, int bitsPerPixel);
// One privilege of the process token: the name padded to 31 characters, " - ON" or
// " - OFF", CR LF.
std::string PrivilegeLine(const std::string& name, bool enabled);
// The processor's name, else its vendor and identifier, else "Unknown processor".
std::string ProcessorText(const std::string& name, const std::string& vendor, const std::string& identifier);
// Every parameter in double quotes, separated by one blank.
std::string ParametersText(const std::vector<std::string>& parameters);

// The access-violation message the report shows; `moduleName` empty when the address
// lies in no module. The operation is "Read" or "Write".
std::string AccessViolationText(uint32_t address, const std::string& moduleName, const std::string& operation,
                                uint32_t target);
// A message that does not end in "." gets one; an empty message stays empty.
std::string MessageWithFullStop(const std::string& message);
// CR, LF and the characters 32 to 255 kept, every other character a blank.
std::string ReplaceControlCharacters(const std::string& text);

// The link time stamp (seconds since 1970, UTC) as local time, `utcOffsetMinutes` east.
TDateTime LinkTimeToLocal(uint32_t timeStamp, int utcOffsetMinutes);
// Milliseconds since the system started, in days (a 64-bit count: no wrap after 49.7 days).
double MillisecondsToDays(uint64_t milliseconds);

// One network adapter as the report lists it.
struct TNetworkAdapter {
  std::string Address, Mask, Gateway;
  bool Dhcp = false;
  std::vector<std::string> DnsServers;
};

// "192.168.1.10" as "192.168.001.010"; an empty address as "000.000.000.000".
std::string PaddedAddressText(const std::string& address);
// The texts of items 7.1 to 7.6 (address, mask, gateway, DNS 1, DNS 2, DHCP): one part per
// adapter, joined by " - ".
std::vector<std::string> NetworkTexts(const std::vector<TNetworkAdapter>& adapters);
