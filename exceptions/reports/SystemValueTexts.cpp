/*
 * Formats raw system values as report text without calling the system: sizes, display mode,
 * privileges, processor, messages, time stamps and network adapter lines. NetworkTexts joins one
 * padded part per adapter into six texts, using AppendPart to add separators and
 * WithoutLastSeparator to drop the final one.
 */
#include "reports/SystemValueTexts.h"

#include <cmath>

#include "capture/EngineText.h"
#include "rt/Format.h"
#include "rt/NumberText.h"

namespace {

constexpr uint32_t kUnixEpochDay = 25569;  // 1 January 1970 as a date-time value

void AppendPart(std::string& text, const std::string& part) {
  if (part.empty()) return;
  text += part + " - ";
}

std::string WithoutLastSeparator(std::string text) {
  // Removes one trailing " - " left by AppendPart or by the DHCP part.
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, " - ") == 0) text.erase(text.size() - 3);
  return text;
}

}  // namespace

// 4294967296 bytes divided by 1048576 rounds to "4096 Mb".
std::string MemoryMbText(uint64_t bytes) { return std::to_string(std::llround(bytes / 1048576.0)) + " Mb"; }

std::string DiskGbText(uint64_t bytes) {
  // Rounded to hundredths first. 40000000000 bytes is 37.2529 Gb, so 3725 hundredths, giving
  // "37.25". 42949672960 bytes gives "40.00", whose zeros and then point are stripped to leave
  // "40".
  const double hundredths = std::round(bytes / 1073741824.0 * 100);
  std::string text = Format("%.2f", {hundredths / 100});
  text.erase(text.find_last_not_of('0') + 1);
  // A trailing comma is removed as well as a point, in case the decimal separator is a comma.
  if (!text.empty() && (text.back() == '.' || text.back() == ',')) text.pop_back();
  return text + " Gb";
}

std::string DisplayModeText(int width, int height, int bitsPerPixel) {
  return Format("%d x %d, %d bit", {width, height, bitsPerPixel});
}

std::string PrivilegeLine(const std::string& name, bool enabled) {
  return PadRight(name, 31) + (enabled ? " - ON" : " - OFF") + "\r\n";
}

std::string ProcessorText(const std::string& name, const std::string& vendor, const std::string& identifier) {
  if (!name.empty()) return name;
  std::string text = vendor;
  // The identifier is added only after a vendor; an identifier on its own is dropped.
  if (!vendor.empty() && !identifier.empty()) text += " - " + identifier;
  return text.empty() ? "Unknown processor" : text;
}

std::string ParametersText(const std::vector<std::string>& parameters) {
  std::string text;
  for (const std::string& parameter : parameters) text += (text.empty() ? "\"" : " \"") + parameter + "\"";
  return text;
}

std::string AccessViolationText(uint32_t address, const std::string& moduleName, const std::string& operation,
                                uint32_t target) {
  if (moduleName.empty())
    return Format("Access violation at address %s. %s of address %s",
                  {IntToHex(address, 8), operation, IntToHex(target, 8)});
  return Format("Access violation at address %s in module '%s'. %s of address %s",
                {IntToHex(address, 8), moduleName, operation, IntToHex(target, 8)});
}

std::string MessageWithFullStop(const std::string& message) {
  return message.empty() || message.back() == '.' ? message : message + ".";
}

std::string ReplaceControlCharacters(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';
  return result;
}

TDateTime LinkTimeToLocal(uint32_t timeStamp, int utcOffsetMinutes) {
  // Adds whole days of 86400 seconds to day 25569: a stamp of 86400 with offset 60 gives 25569 +
  // 90000/86400 = 25570.0417.
  return kUnixEpochDay + (static_cast<double>(timeStamp) + utcOffsetMinutes * 60.0) / 86400.0;
}

double MillisecondsToDays(uint64_t milliseconds) { return static_cast<double>(milliseconds) / MSecsPerDay; }

std::string PaddedAddressText(const std::string& address) {
  if (address.empty()) return "000.000.000.000";
  std::string text, part;
  for (size_t i = 0; i <= address.size(); ++i) {
    if (i < address.size() && address[i] != '.') {
      part += address[i];
      continue;
    }
    text += (text.empty() ? "" : ".") + std::string(part.size() < 3 ? 3 - part.size() : 0, '0') + part;
    part.clear();
  }
  return text;
}

std::vector<std::string> NetworkTexts(const std::vector<TNetworkAdapter>& adapters) {
  std::string address, mask, gateway, dns1, dns2, dhcp;
  for (const TNetworkAdapter& adapter : adapters) {
    AppendPart(address, PaddedAddressText(adapter.Address));
    AppendPart(mask, PaddedAddressText(adapter.Mask));
    AppendPart(gateway, PaddedAddressText(adapter.Gateway));
    // DHCP parts are padded to 15 characters, the width of a padded address. Each gets a
    // separator, which WithoutLastSeparator removes at the end.
    dhcp += adapter.Dhcp ? "ON              - " : "OFF             - ";
    if (!adapter.DnsServers.empty()) AppendPart(dns1, PaddedAddressText(adapter.DnsServers[0]));
    if (adapter.DnsServers.size() >= 2) AppendPart(dns2, PaddedAddressText(adapter.DnsServers[1]));
    // An adapter with one DNS server gets a zero address in DNS 2, keeping that text in step with
    // DNS 1; an adapter with none adds to neither.
    if (adapter.DnsServers.size() == 1) AppendPart(dns2, "000.000.000.000");
  }
  return {WithoutLastSeparator(address), WithoutLastSeparator(mask), WithoutLastSeparator(gateway),
          WithoutLastSeparator(dns1), WithoutLastSeparator(dns2), WithoutLastSeparator(dhcp)};
}
