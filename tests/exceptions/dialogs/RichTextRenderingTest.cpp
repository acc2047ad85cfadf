/*
 * Checks the RTF written for the rich-text pages: the header's font and colour tables, the
 * escaping that keeps message text literal, and the colour and bold codes given to general,
 * assembler and CPU lines. Each case is compared on the part that Body cuts out. A last test
 * checks how a line text splits into number and offset, and where BuildMailslotRecord places each
 * field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/MailslotRecord.h"
#include "dialogs/RichTextRendering.h"

// The rich-text pages' RTF: the body of each document (between the header and the final
// brace) for typical section lines, and the escaping that keeps exception texts literal.

namespace {

// Size 8 gives \fs16 because RTF counts half-points (10 gives \fs20 in the header test), and \fs16
// is the marker Body searches for.
const TRtfFont kFont{0, "Lucida Console", 8};

std::string Body(const std::string& document) {
  const std::string start = "\\f0\\fs16\r\n";
  const auto at = document.find(start);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(document.back(), '}');
  return document.substr(at + start.size(), document.size() - at - start.size() - 1);
}

TEST(RichTextRendering, HeaderNamesCharsetFontAndColours) {
  const std::string rtf = GeneralTextToRtf("x", {238, "Courier New", 10});
  // An rfind from position 0 that returns 0 means the text starts with this header; the colour
  // table's first entry is empty, so \cf1 names the first listed colour.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset238 "
                      "Courier New;}}\r\n{\\colortbl ;\\red0\\green100\\blue100;",
                      0),
            0u);
  EXPECT_NE(rtf.find("\\red0\\green100\\blue0;}\r\n\\f0\\fs20\r\n"), std::string::npos);
}

TEST(RichTextRendering, EscapesBracesBackslashesAndLineBreaks) {
  EXPECT_EQ(RtfEscape("a\\b{c}\r\nd"), "a\\\\b\\{c\\}\\par\r\nd");
  // An exception message that looks like RTF stays text.
  EXPECT_EQ(Body(GeneralTextToRtf("{\\rtf1 \\b x}", kFont)), "\\cf1\\b \\{\\\\rtf1 \\\\b x\\}\\b0");
}

TEST(RichTextRendering, ColoursGeneralSectionLines) {
  const std::string text =
      "Application:\r\n"
      "------------\r\n"
      "1.1 Start Date   : Sat, 12 Dec 2026\r\n"
      "plain line\r\n"
      "2.1 Message      : a {b}";
  // A heading is bold colour 1 and a dash line colour 3; a numbered field splits into number (5),
  // name through the colon (2) and value (4). A plain line stays uncoloured, and the last line
  // gets no \par.
  EXPECT_EQ(Body(GeneralTextToRtf(text, kFont)),
            "\\cf1\\b Application:\\par\\b0\r\n"
            "\\cf3 ------------\\par\r\n"
            "\\cf5 1.1\\cf2  Start Date   :\\cf4  Sat, 12 Dec 2026\\par\r\n"
            "plain line\\par\r\n"
            "\\cf5 2.1\\cf2  Message      :\\cf4  a \\{b\\}");
}

TEST(RichTextRendering, ColoursAssemblerLinesAndComments) {
  const std::string text =
      "; Quillory.exe QuilloryForm 120\r\n"
      "00401000 8B45FC         mov eax, [ebp-4] ; load\r\n"
      "00401003 C3";
  // A line opening with a semicolon is colour 6; an instruction line splits into address (5), bold
  // bytes (4), the instruction with its padding (7) and the trailing comment (6).
  EXPECT_EQ(Body(AssemblerTextToRtf(text, kFont)),
            "\\cf6 ; Quillory.exe QuilloryForm 120\\par\r\n"
            "\\cf5 00401000 \\cf4\\b 8B45FC\\b0\\cf7          mov eax, [ebp-4] \\cf6 ; load\\par\r\n"
            "\\cf5 00401003 \\cf4\\b C3\\b0");
}

TEST(RichTextRendering, CpuStackLinesGetATabStopFromTheDashWidth) {
  std::string lines[11] = {"Registers:", "-----------------------------",
                           "EAX: 00000000   EDI: 00000000", "EBX: 00000000   ESI: 00000000",
                           "ECX: 00000000   ESP: 0012FF00", "EDX: 00000000   EIP: 00401000",
                           "", "Stack:               Memory at EAX:", "-------------------   ----------",
                           "0012FF00: 00000001   00000000: ?? ?? ?? ??"};
  std::string text;
  for (int i = 0; i < 10; ++i) text += (i ? "\r\n" : "") + lines[i];
  const std::string body = Body(CpuTextToRtf(text, kFont, 100));
  // The spaces between the two titles become one \tab, with a tab stop at 1500 twips set for this
  // paragraph alone.
  EXPECT_NE(body.find("\\pard\\tx1500\\cf3\\b Stack:\\tab Memory at EAX:\\par\\cf2\\b0"), std::string::npos) << body;
  EXPECT_EQ(body.rfind("\\cf2 "), body.size() - 5);
  EXPECT_EQ(body.find("\\cf3\\b Registers:\\par\\cf2\\b0\r\n"), 0u);
}

TEST(MailslotRecord, LineColumnAndFieldPlaces) {
  struct {
    const char* Line;
    int32_t Number, Offset;
  } cases[] = {{"120[3]", 120, 3}, {"120", 120, -1}, {"", 0, -1}, {"7[x]", 7, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(LineNumberOfLineText(c.Line), c.Number) << c.Line;
    EXPECT_EQ(LineOffsetOfLineText(c.Line), c.Offset) << c.Line;
  }
  const TMailslotRecord record =
      BuildMailslotRecord({"Quillory.exe", std::string(200, 'U'), "TFrmQuillory", "Add", "120[3]", 1.5});
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data()), "Quillory.exe");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 90)), std::string(89, 'U'));
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 180), "TFrmQuillory");
  // Byte 179 is zero, so the 200-character name keeps 89 characters; the line text 120[3] puts 120
  // at byte 360 and 3 at byte 364.
  EXPECT_EQ(record[360], 120);
  EXPECT_EQ(record[364], 3);
  double when = 0;
  std::memcpy(&when, record.data() + 368, sizeof when);
  EXPECT_EQ(when, 1.5);
}

}  // namespace
