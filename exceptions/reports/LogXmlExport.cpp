/*
 * Writes the log as XML by reading each stored report back from its text. SaveAsXML hands each
 * report, with its version and the log's password, to ReportXml. ReportXml cuts the report into
 * its sections with the LogSections functions, and one Add function parses each section into
 * TXMLItem children. The children's texts are joined inside a Log element that carries the
 * version. IndentInner then indents each report inside the Log element and the whole document
 * inside Doc, so nested lines end up two levels in.
 */
#include <algorithm>
#include <vector>

#include "codecs/Base64.h"
#include "codecs/BlockCipher.h"
#include "io/FileStream.h"
#include "options/TextHelpers.h"
#include "reports/LogFile.h"
#include "reports/LogSections.h"
#include "reports/XMLBuilder.h"

// The XML copy of the log: each report read back from its text layout.

namespace {

// Splits at CR LF only and gives no empty last line for a trailing CR LF. For example,
// "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Takes the trimmed text between consecutive '|' characters and ignores anything before the first
// or after the last. For example, "| a | b |" gives "a" and "b", and a line with no '|' gives no
// cells.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = line.find('|');
  if (start == std::string::npos) return cells;
  for (size_t end; (end = line.find('|', start + 1)) != std::string::npos; start = end)
    cells.push_back(Trim(line.substr(start + 1, end - start - 1)));
  return cells;
}

// A value's further lines stand under its first, further in than any item line, and may
// hold anything an item line holds.
bool IsContinuationLine(const std::string& line) { return line.compare(0, 3, "   ") == 0; }

// A value as it was given: the "." of empty lines and the ":_" of ": " undone.
std::string GivenValue(std::string value) {
  if (value.rfind(".\r\n", 0) == 0) value.erase(0, 1);
  if (value.size() >= 3 && value.compare(value.size() - 3, 3, "\r\n.") == 0) value.pop_back();
  value = ReplaceAll(value, ":_", ": ");
  return ReplaceAll(value, "\n.\r", "\n\r");
}

// Reads the general part line by line from its third line. A blank line ends the current group,
// the next line becomes the title of a new group, and the dash line under the title is skipped.
// Item lines open a Line whose value gathers its continuation lines until the next item or the
// next blank line.
void AddGeneral(TXMLItem& log, const std::string& general) {
  TXMLItem* element = log.AddChild("General");
  const std::vector<std::string> lines = SplitLines(general);
  TXMLItem* group = nullptr;
  TXMLItem* line = nullptr;
  std::string value, groupTitle;
  bool expectDashes = false, firstItem = false;
  const auto closeLine = [&] {
    if (line) line->AddAttribute("Value", GivenValue(value));
    line = nullptr;
  };
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string text = Trim(lines[i]);
    if (text.empty()) {
      closeLine();
      group = nullptr;
    } else if (line && IsContinuationLine(lines[i])) {
      value += "\r\n" + text;
    } else if (!group) {
      groupTitle = text.back() == ':' ? text.substr(0, text.size() - 1) : text;
      group = element->AddChild("Group");
      // The group's ID and Label wait for its first item, because the ID is taken from that item's
      // number.
      expectDashes = firstItem = true;
    } else if (expectDashes) {
      expectDashes = false;
    } else if (text.find(": ") != std::string::npos || text.back() == ':') {
      closeLine();
      const size_t separator = text.find(": ");
      const size_t colon = separator == std::string::npos ? text.size() - 1 : separator;
      const size_t blank = std::min(text.find(' '), colon);
      if (firstItem) {
        group->AddAttribute("ID", text.substr(0, text.find('.')));
        group->AddAttribute("Label", groupTitle);
        firstItem = false;
      }
      line = group->AddChild("Line");
      line->AddAttribute("ID", text.substr(0, blank));
      line->AddAttribute("Label", Trim(text.substr(blank, colon - blank)));
      value = colon + 2 <= text.size() ? text.substr(colon + 2) : "";
    } else if (line) {
      value += "\r\n" + text;
    }
  }
  // Flushes the value of the last item, which no blank line follows.
  closeLine();
}

// Splits the caption after its first ':' and the blank after it at each ';', and keeps the text
// after the '=' of each part. For example, "T: ID=12; Priority=0; Class=X" gives ID "12", Priority
// "0", Class "X" and MainThread "False". A fourth part makes MainThread "True".
void AddThreadAttributes(TXMLItem& thread, const std::string& caption) {
  const size_t colon = caption.find(':');
  std::vector<std::string> parts;
  std::string rest = colon == std::string::npos || colon + 2 > caption.size() ? "" : caption.substr(colon + 2);
  for (size_t end; (end = rest.find(';')) != std::string::npos; rest.erase(0, end + 1)) parts.push_back(Trim(rest.substr(0, end)));
  parts.push_back(Trim(rest));
  const auto after = [&parts](size_t i) {
    if (i >= parts.size()) return std::string();
    const size_t equals = parts[i].find('=');
    return equals == std::string::npos ? parts[i] : parts[i].substr(equals + 1);
  };
  thread.AddAttribute("ID", after(0));
  thread.AddAttribute("Priority", after(1));
  thread.AddAttribute("Class", after(2));
  thread.AddAttribute("MainThread", parts.size() > 3 ? "True" : "False");
}

// Only letters, digits, '.', '@' and '_' are allowed. An empty name also passes.
bool IsPlainName(const std::string& name) {
  return name.find_first_not_of(".0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

// Drops a leading '?', decodes the Base64 and decrypts the bytes in place. The key is rebuilt only
// when CipherKeyMadeFrom says the current key was not made from this password.
std::string DecipheredName(const std::string& cell, const std::string& password) {
  std::string bytes = Base64DecodeString(cell.substr(cell.rfind('?', 0) == 0 ? 1 : 0));
  if (!CipherKeyMadeFrom(password)) SetCipherKey(password);
  DecryptBuffer(bytes.data(), bytes.data(), bytes.size());
  return bytes;
}

// Unit and procedure names that the module's debug data kept enciphered ("?" and Base64),
// read with the log's password; the cells stay as they are when that gives no names.
void OpenProtectedNames(std::vector<std::string>& cells, const std::string& password) {
  // Cells 2 to 4 exist here, because AddStackLine is only called for rows of at least six cells.
  if (password.empty() || cells[2].rfind('?', 0) != 0) return;
  std::string unit = DecipheredName(cells[2], password);
  const std::string qualified = DecipheredName(cells[4], password);
  const size_t dot = qualified.find('.');
  const std::string className = dot == std::string::npos ? std::string() : qualified.substr(0, dot);
  // The deciphered text is split at its first '.': the part before it is the class and the rest is
  // the procedure. Without a dot there is no class.
  const std::string procedure = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
  if (unit.find('.') == std::string::npos) unit += cells[2].size() > 1 && cells[2][1] == 'p' ? ".src" : ".csrc";
  // The row is changed only when all three names pass, so a wrong password leaves the enciphered
  // cells in place.
  if (!IsPlainName(unit) || !IsPlainName(className) || !IsPlainName(procedure)) return;
  cells[2] = unit;
  cells[3] = className;
  cells[4] = procedure;
}

// The cells are taken by copy, so the deciphered names do not reach the caller's row.
void AddStackLine(TXMLItem& thread, std::vector<std::string> cells, const std::string& password) {
  TXMLItem* line = thread.AddChild("Line");
  OpenProtectedNames(cells, password);
  std::string procedure = cells[4];
  if (!procedure.empty() && procedure[0] == '@') procedure[0] = '_';
  const std::string& number = cells[5];
  // For example, a number cell "123[4]" gives Number "123" and Offset "4". Without brackets the
  // whole cell is the Number and the Offset is empty.
  const size_t open = number.find('['), close = number.find(']');
  line->AddAttribute("Address", cells[0]);
  line->AddAttribute("Module", cells[1]);
  line->AddAttribute("Unit", cells[2]);
  line->AddAttribute("Class", cells[3]);
  line->AddAttribute("Procedure", procedure);
  line->AddAttribute("Number", number.substr(0, open));
  line->AddAttribute("Offset", open == std::string::npos || close == std::string::npos ? ""
                                                                                      : number.substr(open + 1, close - open - 1));
}

// Thread captions: the first and those after a blank row open a thread of their own; the
// others (a thread's stack kept from its creation) go inside the current thread.
void AddCallStack(TXMLItem& log, const std::string& table, const std::string& version, const std::string& password) {
  TXMLItem* element = log.AddChild("CallStack");
  // For versions that compare below "5.0", an ExceptionThread exists from the start and takes the
  // rows before any caption, so every later caption opens a RunningThread. Otherwise the first
  // caption opens the ExceptionThread, and rows before any caption go into a RunningThread.
  TXMLItem* topLevel = version < "5.0" ? element->AddChild("ExceptionThread") : nullptr;
  TXMLItem* current = topLevel;
  bool newThread = true, firstThread = topLevel == nullptr;
  const std::vector<std::string> lines = SplitLines(table);
  // The first three lines and the last line of the table are not read as rows.
  for (size_t i = 3; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("|-", 0) == 0) continue;
    const std::vector<std::string> cells = Cells(lines[i]);
    // A row of six or more cells is a stack line, a row with no cells or an empty first cell ends
    // the current thread, and any other row is a thread caption.
    if (cells.size() >= 6) {
      if (!current) current = topLevel = element->AddChild("RunningThread");
      AddStackLine(*current, cells, password);
    } else if (cells.empty() || cells[0].empty()) {
      newThread = true;
    } else if (newThread || !topLevel) {
      current = topLevel = element->AddChild(firstThread ? "ExceptionThread" : "RunningThread");
      AddThreadAttributes(*current, cells[0]);
      firstThread = newThread = false;
    } else {
      current = topLevel->AddChild("CallingThread");
      AddThreadAttributes(*current, cells[0]);
    }
  }
}

// Every row line other than a "|-" line becomes a row element, and each cell fills the attribute
// of its column in order. Missing cells give empty attributes.
void AddTableRows(TXMLItem& parent, const char* rowName, const std::string& table,
                  const std::vector<const char*>& attributes) {
  const std::vector<std::string> lines = SplitLines(table);
  for (size_t i = 3; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("|-", 0) == 0) continue;
    const std::vector<std::string> cells = Cells(lines[i]);
    TXMLItem* row = parent.AddChild(rowName);
    // For example, a six-cell modules row fills Handle to Size from the first five cells and Path
    // from the sixth, and it gets no Modified attribute.
    if (attributes.size() == 7 && cells.size() < 7) {  // the older modules table had no Modified column
      for (size_t c = 0; c < 5 && c < cells.size(); ++c) row->AddAttribute(attributes[c], cells[c]);
      row->AddAttribute("Path", cells.size() > 5 ? cells[5] : "");
      continue;
    }
    for (size_t c = 0; c < attributes.size(); ++c) row->AddAttribute(attributes[c], c < cells.size() ? cells[c] : "");
  }
}

// Lines starting with ';' are comment lines. On any other line the first 8 characters are the
// address, the text from index 10 up to the first ';' is the command, and the rest is the comment.
// For example, "00401000  mov eax,1 ; x" gives "00401000", "mov eax,1" and "x".
void AddAssembler(TXMLItem& log, const std::string& listing) {
  TXMLItem* element = log.AddChild("Assembler");
  for (const std::string& raw : SplitLines(listing)) {
    const std::string text = Trim(raw);
    if (text.empty()) continue;
    TXMLItem* line = element->AddChild("Line");
    if (text[0] == ';') {
      line->AddAttribute("Address", "");
      line->AddAttribute("Command", "");
      line->AddAttribute("Comment", Trim(text.substr(1)));
      continue;
    }
    const size_t semicolon = text.find(';');
    line->AddAttribute("Address", text.substr(0, 8));
    line->AddAttribute("Command", text.size() > 10 ? Trim(text.substr(10, semicolon == std::string::npos ? std::string::npos : semicolon - 10)) : "");
    line->AddAttribute("Comment", semicolon == std::string::npos ? "" : Trim(text.substr(semicolon + 1)));
  }
}

// The columns are 1-based and inclusive. For example, (6, 13) takes 8 characters starting at index
// 5, and a line shorter than `first` gives an empty text.
std::string Column(const std::string& line, size_t first, size_t last) {
  return first <= line.size() ? Trim(line.substr(first - 1, last - first + 1)) : std::string();
}

void AddCPU(TXMLItem& log, const std::string& cpu) {
  TXMLItem* element = log.AddChild("CPU");
  const std::vector<std::string> lines = SplitLines(cpu);
  // Fewer than six lines cannot hold the four register lines read below, so the CPU element stays
  // empty.
  if (lines.size() < 6) return;
  TXMLItem* registers = element->AddChild("Registers");
  const char* const names[] = {"EAX", "EBX", "ECX", "EDX", "EDI", "ESI", "ESP", "EIP"};
  for (int i = 0; i < 8; ++i) {
    const std::string& line = lines[static_cast<size_t>(2 + i % 4)];
    const std::string value = i < 4 ? Column(line, 6, 13) : Column(line, 22, 29);
    if (value != "????" && !value.empty()) registers->AddAttribute(names[i], value);
  }
  TXMLItem* stack = element->AddChild("Stack");
  TXMLItem* dump = element->AddChild("MemoryDump");
  // Each line from index 9 that is at least 80 characters long gives one Stack line and one
  // MemoryDump line. The first shorter line ends both lists.
  for (size_t i = 9; i < lines.size() && lines[i].size() >= 80; ++i) {
    TXMLItem* stackLine = stack->AddChild("Line");
    stackLine->AddAttribute("Address", Column(lines[i], 1, 8));
    stackLine->AddAttribute("Value", Column(lines[i], 11, 18));
    TXMLItem* dumpLine = dump->AddChild("Line");
    dumpLine->AddAttribute("Address", Column(lines[i], 22, 29));
    dumpLine->AddAttribute("Bytes", Column(lines[i], 32, 78));
    dumpLine->AddAttribute("Chars", lines[i].substr(80, 16));
  }
}

// Every line but the first and the last indented by two blanks.
std::string IndentInner(const std::string& text) {
  // Because this runs on each report and again on the whole document, a report's inner lines are
  // indented once by each call.
  std::vector<std::string> lines = SplitLines(text);
  std::string result;
  for (size_t i = 0; i < lines.size(); ++i)
    result += (i > 0 && i + 1 < lines.size() ? "  " : "") + lines[i] + "\r\n";
  return result;
}

std::string ReportXml(const std::string& report, const std::string& version, const std::string& password) {
  TXMLItem log("Log");
  AddGeneral(log, GeneralPartOf(report));
  AddCallStack(log, CallStackTableOf(report), version, password);
  TXMLItem* modules = log.AddChild("Modules");
  AddTableRows(*modules, "Module", ListTableOf(report, 1, version),
               {"Handle", "Name", "Description", "Version", "Size", "Modified", "Path"});
  TXMLItem* processes = log.AddChild("Processes");
  AddTableRows(*processes, "Process", ListTableOf(report, 2, version),
               {"ID", "Name", "Description", "Version", "Memory", "Priority", "Threads", "Path"});
  AddAssembler(log, AssemblerListingOf(report, version));
  AddCPU(log, CPUTextOf(report, version));
  TXMLItem* reproduce = log.AddChild("HoToReproduce");
  const std::string steps = ReproduceTextOf(report, version);
  if (!steps.empty()) reproduce->AddAttribute("Text", steps);

  // The Log element is written by hand around its children's texts, and the version is escaped for
  // the attribute.
  std::string text = "<Log Version=\"" + EscapeXmlText(version) + "\">\r\n";
  for (int i = 0; i < log.Children().Count(); ++i) text += log.Children().Items(i)->GetText();
  return IndentInner(text + "</Log>");
}

}  // namespace

void TLogFile::SaveAsXML(const std::string& fileName) const {
  std::string document = "<Doc>\r\n";
  // Each report is parsed with its own version, so reports in older layouts in the same log still
  // find their sections.
  for (int i = 0; i < Count(); ++i) document += ReportXml(Report(i), GetReportVersion(i), password_);
  TFileStream(fileName, fmCreate).WriteText(IndentInner(document + "</Doc>"));
}
