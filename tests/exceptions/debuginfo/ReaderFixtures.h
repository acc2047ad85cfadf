#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "HexBytes.h"

// Debug data of the three formats written by hand from the formats' descriptions, so
// that a writer and a reader sharing one misreading cannot agree by accident.

// A detailed map file as its linker writes it: two units in the code segment, one unit's
// data in segment 2, publics by name and by value, and line numbers per unit.
inline const char* const kClassTable =
    "\r\n"
    " Start         Length     Name                   Class\r\n"
    " 0001:00401000 00000200H .text                   CODE\r\n"
    " 0002:00402000 00000010H .data                   DATA\r\n"
    "\r\n\r\n";
inline const char* const kSegments =
    "Detailed map of segments\r\n"
    "\r\n"
    " 0001:00000000 00000100 C=CODE     S=.text    G=(none)   M=Alpha    ACBP=A9\r\n"
    " 0001:00000100 00000100 C=CODE     S=.text    G=(none)   M=Beta     ACBP=A9\r\n"
    " 0002:00000000 00000010 C=DATA     S=.data    G=DGROUP   M=Alpha    ACBP=A9\r\n"
    "\r\n\r\n";
inline const char* const kPublicsByName =
    "  Address         Publics by Name\r\n"
    "\r\n"
    " 0001:00000010       Alpha.First\r\n"
    " 0001:00000040       Alpha.Second\r\n"
    " 0001:00000120       Beta.Third\r\n"
    "\r\n\r\n";
inline const char* const kPublicsByValue =
    "  Address         Publics by Value\r\n"
    "\r\n"
    " 0001:00000010       Alpha.First\r\n"
    " 0001:00000040       Alpha.Second\r\n"
    " 0001:00000120       Beta.Third\r\n"
    " 0002:00000004       Alpha.Data\r\n"
    "\r\n\r\n";
inline const char* const kLineNumbers =
    "Line numbers for Alpha(alpha.src) segment .text\r\n"
    "\r\n"
    "    10 0001:00000010    11 0001:00000018    12 0001:00000020    20 0001:00000040\r\n"
    "    21 0001:00000048\r\n"
    "\r\n"
    "Line numbers for Beta(beta.src) segment .text\r\n"
    "\r\n"
    "    30 0001:00000120    31 0001:00000130\r\n"
    "\r\n"
    "Bound resource files\r\n";

inline std::string FullMap() {
  return std::string(kClassTable) + kSegments + kPublicsByName + kPublicsByValue + kLineNumbers;
}

// JDBG data laid out by hand: units Alpha at 0x10 and Beta at 0x100; sources alpha.src
// and beta.src (exclusive-ored names); procedures Alpha.First 0x10, Alpha.Second 0x40 and
// "@Third" 0x120 (first name byte 2, no second name: the second-name column falls back
// by a negative delta); lines 10, 11, 12, 20 at 0x10, 0x18, 0x20, 0x40 and 30, 31 at
// 0x120, 0x130. No check sum.
inline const char* const kJdbg =
    "4a444247 01 24000000 2e000000 38000000 4b000000 5d000000 00000000 00000000 00 0000"
    "1001 f00105 ffffffff07"                                      // units at 36
    "101b f0010b ffffffff07"                                      // sources at 46
    "10010a 300005 e00114f1ffffff0f ffffffff07"                   // procedures at 56
    "100a 0801 0801 2008 e0010a 1001 ffffffff07"                  // lines at 75
    "0b4cb32500 4c8a9700 506bdf3800 5d7ace320a00 021edbda2800"    // names at 93: Alpha Beta First Second @Third
    "01cbc6dac2cb84d9d8c900 01c8cfdecb84d9d8c900";                //   alpha.src beta.src

inline std::vector<uint8_t> JdbgFixture() { return HexBytes(kJdbg); }

// TD32 data laid out by hand. Leading "FB09" with the directory at 0x158; subsections:
// global names at 8 (1 Alpha, 2 @Alpha@TThing@Run$qqrv, 3 alpha.src, 4 @Alpha@Stop$qqrv,
// 5 @Alphabet@Go$qqrv); module at 0x5C (name 1, one segment item 0x10 + 0xF0); source
// module at 0x84 (file alpha.src over 0x10..0x100, lines 10, 11, 12, 20 at 0x10, 0x18,
// 0x20, 0x40); symbols at 0xBC (global procedure Run 0x10 + 0x30, a global data record,
// local procedure Stop 0x40 + 0x20, global procedure Go 0x60 + 0x10). Trailer "FB09"
// with the distance 0x1A0 back to the start.
inline const char* const kTD32 =
    "46423039 58010000"
    "05000000 05416c70686100 1640416c70686140545468696e674052756e2471717276 00"
    "09616c7068612e73726300 1040416c7068614053746f702471717276 00 1140416c70686162657440476f2471717276 00 00"
    "0000 0100 00000000 01000000 00000000000000000000000000000000 0100 0000 10000000 f0000000"
    "0100 0100 08000000 0100 03000000 1a000000 10000000 00010000 0100 0400 10000000 18000000 20000000 40000000"
    "0a00 0b00 0c00 1400 0000"
    "00000000"
    "2a00 0502 000000000000000000000000 30000000 0000000000000000 10000000 0000000000000000 02000000"
    "1200 0202 80000000 00000000 00000000 01000000"
    "2a00 0402 000000000000000000000000 20000000 0000000000000000 40000000 0000000000000000 04000000"
    "2a00 0502 000000000000000000000000 10000000 0000000000000000 60000000 0000000000000000 05000000"
    "1000 0c00 04000000 00000000 00000000"
    "3001 0100 08000000 53000000 2001 0100 5c000000 28000000 2701 0100 84000000 36000000 2501 0100 bc000000 9c000000"
    "46423039 a0010000";

inline std::vector<uint8_t> TD32Fixture() { return HexBytes(kTD32); }
