/*
 * Tests the XML side of the log: text escaping, TXMLItem's element layout, and TLogFile::SaveAsXML
 * on empty, fixture, damaged and password-protected logs. Reports are composed with TReportFixture
 * and BuildLogText, added to a TLogFile at a temporary path and exported. Each test then searches
 * the written XML for fragments. One test writes to LOG_XML_OUTPUT, so an outside check can read
 * that file.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "ReportFixture.h"
#include "codecs/Base64.h"
#include "codecs/BlockCipher.h"
#include "reports/LogFile.h"
#include "reports/ReportTexts.h"
#include "reports/XMLBuilder.h"
#include "support/FileText.h"
#include "support/TempPath.h"

namespace {

std::string TempName(const char* name) {
  const std::string path = UniqueTempPath(name).string();
  std::remove(path.c_str());
  return path;
}

}  // namespace

TEST(XMLBuilder, EscapesMarkupControlsAndDropsWhatXmlForbids) {
  // Quotes and markup characters become decimal references padded to three digits.
  EXPECT_EQ(EscapeXmlText("a\"b"), "a&#034;b");
  EXPECT_EQ(EscapeXmlText("<&'>"), "&#060;&#038;&#039;&#062;");
  // Tab, CR and LF are kept as references, while \x01 and \x1B are dropped; \x7F is kept as
  // &#127;.
  EXPECT_EQ(EscapeXmlText("x\ty\r\nz\x01\x1B\x7F"), "x&#009;y&#013;&#010;z&#127;");
  EXPECT_EQ(EscapeXmlText("caf\xE9"), "caf&#233;");  // the same character in Latin-1 and 1252
}

TEST(XMLBuilder, ElementsWithoutContentCloseThemselves) {
  // Children indent two spaces per level. An element with no value and no children closes itself.
  TXMLItem root("Root");
  root.AddChild("Empty");
  TXMLItem* full = root.AddChild("Full");
  full->AddAttribute("Name", "a\"b");
  full->AddChild("Leaf")->SetValue("v");
  EXPECT_EQ(root.GetText(),
            "<Root>\r\n"
            "  <Empty/>\r\n"
            "  <Full Name=\"a&#034;b\">\r\n"
            "    <Leaf>v</Leaf>\r\n"
            "  </Full>\r\n"
            "</Root>\r\n");
}

TEST(LogXml, AnEmptyLogIsAnEmptyDocument) {
  const std::string path = TempName("empty.xml");
  TLogFile(TempName("empty.vxf"), false).SaveAsXML(path);
  EXPECT_EQ(ReadFileText(path), "<Doc>\r\n</Doc>\r\n");
}

// Writes the log that the Python check reads back (LogXmlOracle).
TEST(LogXml, WritesTheFixtureLogForTheOracle) {
  TLogFile log(TempName("oracle.vxf"), false);
  TReportFixture fixture;
  // Mixes quotes, markup, controls, a high byte and an empty line, so every escaping rule is used
  // in one value.
  fixture.values["2.6"] = "Bad \"value\" <1> & 'two':\x01\x1B end\r\n\r\ncost: 5\x80 caf\xE9";
  fixture.machine.CPU =
      "Registers:\r\n-----------------------------\r\n"
      "EAX: 0012FF10   EDI: ????    \r\nEBX: 00000001   ESI: ????    \r\n"
      "ECX: 00000002   ESP: 0012FF00\r\nEDX: 00000003   EIP: 00401A2B\r\n\r\n"
      "Stack:               Memory Dump:\r\n------------------   " + std::string(75, '-') + "\r\n"
      "0012FF00: 00401A2B   00401A2B: 8B 03 40 40 C3 90 90 90 90 90 90 90 90 90 90 90  ..@@............\r\n";
  fixture.machine.AssemblerListing = "; Calc.TFoo.Bar\r\n; -------------\r\n00401A2B  mov     eax, [ebx]  ; <-- EXCEPTION\r\n";
  BuildLogText(fixture.Inputs(), fixture);
  log.AddReport(LastReportText, 32);
  fixture.options->SetLogOptions(0);
  BuildLogText(fixture.Inputs(), fixture);
  std::string odd = LastReportText;
  // The first 13 characters are the "Veltrix 6.0.3" version line; replacing them with a quote and
  // markup checks that the Version attribute is escaped.
  odd.replace(0, 13, "Veltrix 6.1\"<x>");
  log.AddReport(odd, 32);
  log.SaveAsXML(LOG_XML_OUTPUT);
  const std::string xml = ReadFileText(LOG_XML_OUTPUT);
  EXPECT_NE(xml.find("<Log Version=\"6.1&#034;&#060;x&#062;\">"), std::string::npos);
  EXPECT_NE(xml.find("\r\n    <Modules/>\r\n"), std::string::npos);
  EXPECT_NE(xml.find("<HoToReproduce/>"), std::string::npos);
}

// Reports cut or edited by hand (found by the log reader's fuzzer): exported as far as
// they can be read, without failing.
TEST(LogXml, DamagedReportsExportWhatTheyHold) {
  TLogFile log(TempName("damaged.vxf"), false);
  // A hand-cut report: a label with no value, a table whose rows stop early, and a registers block
  // holding only a name.
  log.AddReport("Veltrix 6.0.3\r\n\r\nA:\r\n-\r\nx:\r\n\r\nTitle:\r\n---\r\n|a|\r\n|a:|\r\n----\r\n\r\nR:\r\n-\r\nEAX\r\n", 32);
  const std::string path = TempName("damaged.xml");
  log.SaveAsXML(path);
  const std::string xml = ReadFileText(path);
  // The cut line "x:" still exports as a Line, with empty Label and Value.
  EXPECT_NE(xml.find("<Line ID=\"x\" Label=\"\" Value=\"\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("</Doc>"), std::string::npos);
}

// Names the module's debug data kept enciphered are read with the log's password.
TEST(LogXml, ProtectedNamesOpenWithThePassword) {
  const auto protect = [](std::string name) {
    if (!CipherKeyMadeFrom("secret")) SetCipherKey("secret");
    EncryptBuffer(name.data(), name.data(), name.size());
    return "?" + Base64EncodeString(name);
  };
  TReportFixture fixture;
  fixture.stack.Items(0)->UnitName = protect("CalcMain");
  fixture.stack.Items(0)->ClassName = "";
  fixture.stack.Items(0)->ProcedureName = protect("TFrmQuillory.ActAddExecute");
  BuildLogText(fixture.Inputs(), fixture);
  // The expected unit extension follows the character after "?" in the enciphered unit name,
  // whichever one the cipher produced.
  const std::string extension = fixture.stack.Items(0)->UnitName[1] == 'p' ? ".src" : ".csrc";
  const std::string path = TempName("protected.xml");
  // The empty password must leave the names unread, while "secret" must open them.
  for (const char* password : {"", "secret"}) {
    TLogFile log(TempName("protected.vxf"), false);
    log.AddReport(LastReportText, 32);
    log.SetPassword(password);
    log.SaveAsXML(path);
    const std::string opened = "Unit=\"CalcMain" + extension + "\" Class=\"TFrmQuillory\" Procedure=\"ActAddExecute\"";
    EXPECT_EQ(ReadFileText(path).find(opened) != std::string::npos, *password != '\0') << password;
  }
}

// Each case's field must come out whole, and nothing else may appear in its place.
TEST(LogXml, EveryFieldOfTheTextComesOutWhole) {
  const std::string cpu =
      "Registers:\r\n-----------------------------\r\n"
      "EAX: 0012FF10   EDI: 00000005\r\nEBX: 00000001   ESI: 00000006\r\n"
      "ECX: 00000002   ESP: 0012FF00\r\nEDX: 00000003   EIP: 00000010\r\n\r\n"
      "Stack:               Memory Dump:\r\n------------------   " + std::string(75, '-') + "\r\n";
  // Each case holds a label, a message, a listing, the fragments that must appear and the ones
  // that must not.
  struct Case {
    const char* what;
    std::string message, listing;
    std::vector<std::string> expected, unexpected;
  } cases[] = {
      {"a value line ending in a colon", "first line\r\nthe reason is:\r\nlast line", "",
       {"<Line ID=\"2.6\" Label=\"Message\" Value=\"first line&#013;&#010;the reason is:&#013;&#010;last line\"/>",
        "<Line ID=\"2.7\" Label=\"ID\""},
       {"<Line ID=\"the\""}},
      {"an empty assembler listing", "unreadable", "",
       {"<Assembler/>", "<Registers EAX=\"0012FF10\" EBX=\"00000001\" ECX=\"00000002\" EDX=\"00000003\" "
                        "EDI=\"00000005\" ESI=\"00000006\" ESP=\"0012FF00\" EIP=\"00000010\"/>"},
       {"Command=\"0012FF10"}},
      {"a listing", "read", "00401A2B  mov     eax, [ebx]  ; <-- EXCEPTION\r\n",
       {"Command=\"mov     eax, [ebx]\"", "<Registers EAX=\"0012FF10\""}, {}},
  };
  // Every case starts from a fresh fixture and fresh temporary files, so no case sees another's
  // output.
  for (const Case& c : cases) {
    TReportFixture fixture;
    fixture.values["2.6"] = c.message;
    fixture.machine.CPU = cpu;
    fixture.machine.AssemblerListing = c.listing;
    if (c.listing.empty()) fixture.machine.AssemblerTitle.clear();  // nothing to list: no title either
    BuildLogText(fixture.Inputs(), fixture);
    const std::string logPath = UniqueTempPath("whole.vxf").string(), xmlPath = UniqueTempPath("whole.xml").string();
    std::remove(logPath.c_str());
    {
      TLogFile log(logPath, false);
      log.AddReport(LastReportText, 32);
      log.SaveAsXML(xmlPath);
    }
    const std::string xml = ReadFileText(xmlPath);
    // Expected fragments must be found, and each unexpected one must be absent.
    for (const std::string& text : c.expected) EXPECT_NE(xml.find(text), std::string::npos) << c.what << ": " << text << "\n" << xml;
    for (const std::string& text : c.unexpected) EXPECT_EQ(xml.find(text), std::string::npos) << c.what << ": " << text;
    std::remove(logPath.c_str());
    std::remove(xmlPath.c_str());
  }
}
