/*
 * Produces the assembler part of an exception report: the code around the exception address,
 * disassembled, with source locations as note lines. ReadableWindow first bounds the bytes that
 * can be read, at most 70 on each side. ListingStart then finds a byte from which instruction
 * lengths chain exactly onto the exception address and keeps at most 10 instructions before it.
 * TListingBuilder disassembles from there, naming jump and call targets through the lookup,
 * quoting text behind address constants, adding a note block whenever procedure or line changes
 * and dropping lines of procedures before the exception's. AlignComments lines up the ';' column,
 * and BuildAssemblerSection joins the lines with CR LF under a title and dash line.
 */
#include "reports/AssemblerSection.h"

#include <algorithm>
#include <exception>
#include <istream>
#include <typeinfo>
#include <vector>

#include "capture/ObjectValidity.h"
#include "capture/VeltrixModulesList.h"
#include "debuginfo/AddressLocation.h"
#include "debuginfo/DebugInfoSources.h"
#include "disasm/DisAsm.h"
#include "disasm/InstructionLength.h"
#include "options/FileNameParts.h"
#include "options/MemoryAccess.h"
#include "options/TextHelpers.h"
#include "rt/NumberText.h"

namespace {

// Bytes searched on each side of the exception address.
constexpr uint32_t kWindow = 70;
// Instructions kept before the exception address, and the most listed after it.
constexpr int kInstructionsAround = 10;

// The 32-bit address is widened through uintptr_t into a pointer, and IsValidBlockAddr is asked
// about `size` bytes from there.
bool IsReadable(uint32_t address, size_t size = 1) {
  return IsValidBlockAddr(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), size);
}

const uint8_t* CodeAt(uint32_t address) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)); }

// True for the entry kinds from ProcedureOnly to LineKnown inclusive, so it depends on those kinds
// being declared in that order.
bool IsUnitLevel(const TVeltrixStackEntry& location) {
  return location.EntryKind >= TStackEntryKind::ProcedureOnly && location.EntryKind <= TStackEntryKind::LineKnown;
}

// The readable bytes around the address, at most kWindow on either side.
struct TCodeWindow {
  uint32_t First, Last;
};

// Grows the window one byte at a time and stops at the first unreadable byte or at 70 bytes.
// Example: at 0x1000 with everything readable the window is 0x0FBA to 0x1046.
TCodeWindow ReadableWindow(uint32_t address) {
  TCodeWindow window{address, address};
  while (window.First > address - kWindow && window.First > 0 && IsReadable(window.First - 1)) --window.First;
  while (window.Last < address + kWindow && IsReadable(window.Last + 1)) ++window.Last;
  return window;
}

// An instruction's length within the window; bytes past its end count as unknown.
TInstructionLength LengthAt(uint32_t address, const TCodeWindow& window) {
  // Copies at most 16 bytes into a zeroed buffer, fewer near the window's end: with Last 0x1046
  // and address 0x1040 only 7 bytes are copied and the other 9 stay 0.
  uint8_t bytes[16] = {};
  const uint32_t available = std::min<uint32_t>(16, window.Last + 1 - address);
  std::copy(CodeAt(address), CodeAt(address) + available, bytes);
  return InstructionLength(bytes);
}

// The start from which decoding lands on the address, and the instructions before it.
uint32_t ListingStart(uint32_t address, const TCodeWindow& window) {
  // Starts are tried from the lowest byte upward, so the first that chains onto the address gives
  // the longest run. A start whose lengths overshoot the address is skipped. With 14 instructions
  // before the address, the loop below moves the start forward past 4 of them, subtracting each
  // instruction's Decoded count. If no start lines up, the listing starts at the address itself.
  for (uint32_t start = window.First; start < address; ++start) {
    uint32_t position = start;
    int count = 0;
    while (position < address) {
      const TInstructionLength length = LengthAt(position, window);
      position += static_cast<uint32_t>(length.Length);
      count += length.Decoded;
    }
    if (position != address) continue;
    for (int skip = count - kInstructionsAround; skip > 0; start += static_cast<uint32_t>(LengthAt(start, window).Length))
      skip -= LengthAt(start, window).Decoded;
    return start;
  }
  return address;
}

// Passed through the disassembler's UserData so the callbacks, plain functions, can reach the
// lookup.
struct TListingContext {
  const TCodeLocationLookup* Lookup;
};

// Whether the type description is one of this run-time's descriptions of a class: only
// then is it safe to ask for its name and ancestors.
bool IsClassDescription(const std::type_info* type) {
  struct TSingle : std::exception {};
  const auto kindOf = [](const std::type_info& t) { return *reinterpret_cast<void* const*>(&t); };
  const void* kind = kindOf(*type);
  return kind == kindOf(typeid(std::exception)) || kind == kindOf(typeid(TSingle)) ||
         kind == kindOf(typeid(std::basic_iostream<char>));
}

// The class of the object at the address, empty when no valid object lies there.
std::string ObjectClassName(uint32_t address) {
  const TThrownObject object = ThrownObjectAt(reinterpret_cast<void*>(static_cast<uintptr_t>(address)));
  return IsValidObject(object) && IsClassDescription(object.Type) ? object.ClassName() : std::string();
}

// Called for jump and call targets. The target is first passed through ResolveJumpThunk, so a call
// through a thunk is named after the code behind it. A target inside a known procedure gets
// "Unit.Class.Procedure", plus " (Line=n)" when LineOffset is above 1; otherwise the class name of
// a valid object there; otherwise the disassembler's own text stays.
void NameAddressTarget(void* userData, uintptr_t, uintptr_t target, std::string& text) {
  const auto& context = *static_cast<TListingContext*>(userData);
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ResolveJumpThunk(reinterpret_cast<const void*>(target))));
  TVeltrixStackEntry location;
  (*context.Lookup)(address, location);
  if (IsUnitLevel(location)) {
    text = FormatLocationName(location);
    if (location.LineOffset > 1) text += " (Line=" + std::to_string(location.LineNumber) + ")";
  } else if (const std::string className = ObjectClassName(address); !className.empty()) {
    text = className;
  }
}

// Acts only when the operand text is '$' followed by hex digits alone. Up to 32 readable bytes at
// the value are read until a zero byte, with bytes below 32 shown as '.'. Example: "$00401A20"
// pointing at "Hi", a line feed and a zero byte becomes "$00401A20  ; 'Hi.'"; with no zero byte
// within the readable 32, "..." follows the closing quote.
void AnnotateTextConstant(void*, uintptr_t, uint32_t value, std::string& text) {
  if (text.size() < 2 || text[0] != '$' || text.find_first_not_of("0123456789ABCDEFabcdef", 1) != std::string::npos)
    return;
  std::string characters;
  bool ended = false;
  for (uint32_t i = 0; i < 32 && IsReadable(value + i); ++i) {
    const uint8_t byte = *CodeAt(value + i);
    if (byte == 0) {
      ended = true;
      break;
    }
    characters += byte < 32 ? '.' : static_cast<char>(byte);
  }
  text += "  ; '" + characters + "'" + (ended ? "" : "...");
}

// Collects the listing lines for one exception address. cut_ remembers where the last
// procedure-name note at or before the exception began, so that Build can drop everything in front
// of it.
class TListingBuilder {
 public:
  TListingBuilder(uint32_t exception, const TCodeLocationLookup& lookup) : exception_(exception), lookup_(lookup) {}

  std::vector<std::string> Build(uint32_t start, const TCodeWindow& window) {
    TListingContext context{&lookup_};
    TDisAsm disasm;
    disasm.OnJumpTarget = disasm.OnCallTarget = NameAddressTarget;
    disasm.OnAddressConstant = AnnotateTextConstant;
    disasm.UserData = &context;
    int after = 0;
    // Disassembles from the chosen start up to the window's last byte at most.
    for (uint32_t address = start; address <= window.Last;) {
      int length = 0;
      std::string text;
      disasm.Disassemble(CodeAt(address), window.Last + 1 - address, length, text);
      std::string line = IntToHex(address, 8) + "  " + text;
      // A line that already has a ';' comment gets " <-- EXCEPTION" appended to it; any other line
      // gets a new "  ; <-- EXCEPTION" comment.
      if (address == exception_) line += line.find(';') == std::string::npos ? "  ; <-- EXCEPTION" : " <-- EXCEPTION";
      AddNote(address);
      lines_.push_back(line);
      const uint32_t current = address;
      const uint8_t first = *CodeAt(current);
      // Advances by at least one byte, so a zero length still moves on.
      address += static_cast<uint32_t>(std::max(length, 1));
      // Only instructions after the exception count: the listing ends after the 10th of them or
      // after the first whose first byte lies in 0xC2..0xCB.
      if (current > exception_ && (++after == kInstructionsAround || (first >= 0xC2 && first <= 0xCB))) break;
    }
    // Removes the lines of procedures before the exception's. Because cut_ was taken before that
    // note's leading ";" separator was pushed, the first remaining line can be that separator,
    // which the next line removes.
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(cut_));
    if (!lines_.empty() && lines_.front() == ";") lines_.erase(lines_.begin());
    return lines_;
  }

 private:
  // A note holds the procedure name when it changes and the "Line=n - Offset=m" text when either
  // number changes, or both together, as in "Unit1.TForm1.Run(Line=42 - Offset=5)". It is written
  // as a ";" spacer (except at the very top), "; note" and a dash underline of the note's length.
  void AddNote(uint32_t address) {
    TVeltrixStackEntry location;
    lookup_(address, location);
    if (!IsUnitLevel(location)) return;
    std::string note;
    const std::string name = FormatLocationName(location);
    if (name != lastName_) {
      note = lastName_ = name;
      if (address <= exception_) cut_ = lines_.size();
    }
    const std::string lineText = "Line=" + std::to_string(location.LineNumber) + " - Offset=" + std::to_string(location.LineOffset);
    if (lineText != lastLineText_) {
      lastLineText_ = lineText;
      note = note.empty() ? lineText : note + "(" + lineText + ")";
    }
    if (note.empty()) return;
    if (!lines_.empty()) lines_.push_back(";");
    lines_.push_back("; " + note);
    lines_.push_back("; " + std::string(note.size(), '-'));
  }

  uint32_t exception_;
  const TCodeLocationLookup& lookup_;
  std::vector<std::string> lines_;
  std::string lastName_, lastLineText_;
  size_t cut_ = 0;
};

// Width is the longest trimmed code part before ';' (the whole line when there is none). Each line
// whose ';' sits after column 0 and before width + 2 is padded so the ';' lands at width + 2: with
// width 30 a ';' at 25 gets 7 spaces. Note lines, which start with ';', are left alone.
void AlignComments(std::vector<std::string>& lines) {
  size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, Trim(line.substr(0, line.find(';'))).size());
  for (std::string& line : lines) {
    const size_t semicolon = line.find(';');
    if (semicolon != std::string::npos && semicolon > 0 && semicolon < width + 2)
      line.insert(semicolon, width + 2 - semicolon, ' ');
  }
}

}  // namespace

// When the first lookup finds no procedure and the module has no debug-information source yet, one
// is created and, if that succeeds, the lookup is repeated on a fresh entry. A module that already
// has a source is not tried again.
void LookupCodeLocation(uint32_t address, TVeltrixStackEntry& location) {
  LookupAddressLocation(address, 0, location, false, false);
  if (IsUnitLevel(location) || !location.ModuleInfo || location.ModuleInfo->DebugInfoSource) return;
  if (CreateDebugInfoSource(location.ModuleInfo->Handle, location.ModuleInfo->DebugInfoSource)) {
    location = TVeltrixStackEntry();
    LookupAddressLocation(address, 0, location, false, false);
  }
}

std::string FormatLocationName(const TVeltrixStackEntry& location) {
  std::string name;
  for (const std::string& part : {ChangeFileExt(location.UnitName, ""), location.ClassName, location.ProcedureName}) {
    if (part.empty()) continue;
    if (!name.empty()) name += '.';
    name += part;
  }
  return name;
}

// Fewer than 4 readable bytes at the exception address give an empty Title and Listing.
TAssemblerListing BuildAssemblerSection(uint32_t exceptionAddress, const std::string& title,
                                        const TCodeLocationLookup& lookup) {
  if (!IsReadable(exceptionAddress, 4)) return {};
  const TCodeWindow window = ReadableWindow(exceptionAddress);
  std::vector<std::string> lines = TListingBuilder(exceptionAddress, lookup).Build(ListingStart(exceptionAddress, window), window);
  AlignComments(lines);
  TAssemblerListing listing;
  // The dash line is as long as the longest listing line, and at least one longer than the title
  // to cover the ':'; a 9-character title gives at least 10 dashes.
  size_t longest = title.size() + 1;
  for (const std::string& line : lines) {
    listing.Listing += line + "\r\n";
    longest = std::max(longest, line.size());
  }
  listing.Title = title + ":\r\n" + std::string(longest, '-');
  return listing;
}
