/*
 * Checks the helpers that turn system values into report text: byte counts as megabytes and
 * gigabytes, display modes, privilege lines, processor names with fallbacks, exception messages,
 * link times shifted by a zone offset, and per-adapter network addresses. Each test passes literal
 * values and compares exact strings, so the expected texts fix the rounding, padding and
 * line-break rules.
 */
#include <gtest/gtest.h>

#include "reports/SystemValueTexts.h"
#include "rt/FormatDateTime.h"

TEST(SystemValueTexts, SizesAndScreen) {
  // 4294967296 bytes is 4096 * 1048576, so the megabyte count comes out exact.
  EXPECT_EQ(MemoryMbText(4294967296ull), "4096 Mb");
  // 1.5 megabytes shows as 2, so the fraction is rounded and not cut off.
  EXPECT_EQ(MemoryMbText(1048576ull * 3 / 2), "2 Mb");
  EXPECT_EQ(MemoryMbText(0), "0 Mb");
  EXPECT_EQ(DiskGbText(40ull << 30), "40 Gb");
  // 37 gigabytes plus 2^28 bytes, a quarter gigabyte, gives 37.25; whole values such as 40 show no
  // decimals.
  EXPECT_EQ(DiskGbText((37ull << 30) + (1ull << 28)), "37.25 Gb");
  // 2^30 / 10 in integers is 107374182 bytes, a little under 0.1 Gb, and it still shows as 0.1.
  EXPECT_EQ(DiskGbText((1ull << 30) / 10), "0.1 Gb");
  EXPECT_EQ(DisplayModeText(1280, 1024, 24), "1280 x 1024, 24 bit");
  // A short name is padded with blanks before the dash, and every line ends in CR LF.
  EXPECT_EQ(PrivilegeLine("SeShutdownPrivilege", false), "SeShutdownPrivilege             - OFF\r\n");
  // A name longer than the pad keeps a single blank before the dash.
  EXPECT_EQ(PrivilegeLine("SeAVeryLongPrivilegeNameBeyondThePad", true), "SeAVeryLongPrivilegeNameBeyondThePad - ON\r\n");
}

TEST(SystemValueTexts, ProcessorFallsBackToVendorThenUnknown) {
  EXPECT_EQ(ProcessorText("Fast CPU @ 3 GHz", "Vendor", "Family 6"), "Fast CPU @ 3 GHz");
  // With no model name, vendor and family are joined by " - "; an empty family leaves the vendor
  // alone, but an empty vendor gives the unknown text even when a family is known.
  EXPECT_EQ(ProcessorText("", "Vendor", "Family 6"), "Vendor - Family 6");
  EXPECT_EQ(ProcessorText("", "Vendor", ""), "Vendor");
  EXPECT_EQ(ProcessorText("", "", "Family 6"), "Unknown processor");
}

TEST(SystemValueTexts, ExceptionTexts) {
  EXPECT_EQ(AccessViolationText(0x00401A2B, "Quillory.exe", "Read", 0),
            "Access violation at address 00401A2B in module 'Quillory.exe'. Read of address 00000000");
  // An empty module name drops the module part, and both addresses print as eight uppercase hex
  // digits.
  EXPECT_EQ(AccessViolationText(0x10, "", "Write", 0xFFFFFFFC), "Access violation at address 00000010. Write of address FFFFFFFC");
  // The full stop is added only when it is missing, and an empty message stays empty.
  EXPECT_EQ(MessageWithFullStop("Bad value"), "Bad value.");
  EXPECT_EQ(MessageWithFullStop("Done."), "Done.");
  EXPECT_EQ(MessageWithFullStop(""), "");
  // Tab and byte 0x01 become blanks, CR LF stays, and byte 0xE9 above 127 is kept as it is.
  EXPECT_EQ(ReplaceControlCharacters("a\tb\r\nc\x01\xE9"), "a b\r\nc \xE9");
  // Each argument is put in double quotes and the arguments are joined by one blank.
  EXPECT_EQ(ParametersText({"-x", "two words"}), "\"-x\" \"two words\"");
  EXPECT_EQ(ParametersText({}), "");
}

TEST(SystemValueTexts, TimesKeepHalfHourZonesAndLongUptimes) {
  // 2026-12-12 10:00:00 UTC in India (+05:30) and in Newfoundland (-03:30).
  const uint32_t stamp = 1797069600;
  // The offset is in minutes: 330 is +05:30 and -210 is -03:30, while 0 leaves the UTC time.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", LinkTimeToLocal(stamp, 0)), "2026-12-12 10:00:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", LinkTimeToLocal(stamp, 330)), "2026-12-12 15:30:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", LinkTimeToLocal(stamp, -210)), "2026-12-12 06:30:00");
  EXPECT_DOUBLE_EQ(MillisecondsToDays(50ull * 86400000), 50.0);  // beyond the 49.7 days of a 32-bit count
}

TEST(SystemValueTexts, NetworkAddressesPerAdapter) {
  // Each octet becomes three digits with leading zeros, and an empty address becomes all zeros.
  EXPECT_EQ(PaddedAddressText("192.168.1.10"), "192.168.001.010");
  EXPECT_EQ(PaddedAddressText(""), "000.000.000.000");
  // The lines are address, mask, gateway, two name-server lines, then the flag as ON or OFF; a
  // second server that is absent shows as zeros.
  const std::vector<std::string> one = NetworkTexts({{"10.0.0.2", "255.0.0.0", "10.0.0.1", true, {"10.0.0.1"}}});
  EXPECT_EQ(one, (std::vector<std::string>{"010.000.000.002", "255.000.000.000", "010.000.000.001", "010.000.000.001",
                                           "000.000.000.000", "ON             "}));
  // With two adapters, the address, mask, gateway and flag lines join the adapters' values with "
  // - ", while the server lines list only the servers that exist, here just the second adapter's.
  const std::vector<std::string> two = NetworkTexts({{"10.0.0.2", "255.0.0.0", "", false, {}},
                                                     {"192.168.1.5", "255.255.255.0", "192.168.1.1", true, {"1.1.1.1", "8.8.8.8"}}});
  EXPECT_EQ(two[0], "010.000.000.002 - 192.168.001.005");
  // The first adapter's empty gateway still takes its place, as zeros.
  EXPECT_EQ(two[2], "000.000.000.000 - 192.168.001.001");
  EXPECT_EQ(two[3], "001.001.001.001");
  EXPECT_EQ(two[4], "008.008.008.008");
  EXPECT_EQ(two[5], "OFF             - ON             ");
}
