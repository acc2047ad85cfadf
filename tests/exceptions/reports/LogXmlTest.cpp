#include <gtest/gtest.h>

#include <cstdio>

#include "ReportFixture.h"
#include "codecs/Base64.h"
#include "codecs/BlockCipher.h"
#include "reports/LogFile.h"
#include "reports/ReportTexts.h"
#include "reports/XMLBuilder.h"
#include "support/FileText.h"

namespace {

std::string TempName(const char* name) {
  const std::string path = testing::TempDir() + name;
  std::remove(path.c_str());
  return path;
}

}  // namespace

TEST(XMLBuilder, EscapesMarkupControlsAndDropsWhatXmlForbids) {
  EXPECT_EQ(EscapeXmlText("a\"b"), "a&#034;b");
  EXPECT_EQ(EscapeXmlText("<&'>"), "&#060;&#038;&#039;&#062;");
  EXPECT_EQ(EscapeXmlText("x\ty\r\nz\x01\x1B\x7F"), "x&#009;y&#013;&#010;z&#127;");
  EXPECT_EQ(EscapeXmlText("caf\xE9"), "caf&#233;");  // the same character in Latin-1 and 1252
}

TEST(XMLBuilder, ElementsWithoutContentCloseThemselves) {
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
  log.AddReport("Veltrix 6.0.3\r\n\r\nA:\r\n-\r\nx:\r\n\r\nTitle:\r\n---\r\n|a|\r\n|a:|\r\n----\r\n\r\nR:\r\n-\r\nEAX\r\n", 32);
  const std::string path = TempName("damaged.xml");
  log.SaveAsXML(path);
  const std::string xml = ReadFileText(path);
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
  const std::string extension = fixture.stack.Items(0)->UnitName[1] == 'p' ? ".src" : ".csrc";
  const std::string path = TempName("protected.xml");
  for (const char* password : {"", "secret"}) {
    TLogFile log(TempName("protected.vxf"), false);
    log.AddReport(LastReportText, 32);
    log.SetPassword(password);
    log.SaveAsXML(path);
    const std::string opened = "Unit=\"CalcMain" + extension + "\" Class=\"TFrmQuillory\" Procedure=\"ActAddExecute\"";
    EXPECT_EQ(ReadFileText(path).find(opened) != std::string::npos, *password != '\0') << password;
  }
}
