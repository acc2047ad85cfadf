#include "ui/RichEdit.h"

#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>

#undef FindText

#include "rt/StandardErrors.h"
#include "ui/PrintDialog.h"
#include "ui/Printer.h"

namespace {
const char* RichEditClass() {
  static const bool loaded = LoadLibraryA("riched20.dll") != nullptr;
  if (!loaded) throw EOSError("Cannot load the rich-edit library riched20.dll", GetLastError());
  return "RichEdit20A";
}

CHARFORMAT2A SelectionFormat(HWND window) {
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  SendMessageA(window, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

void SetSelectionFormat(HWND window, CHARFORMAT2A format) {
  format.cbSize = sizeof format;
  SendMessageA(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

DWORD CALLBACK AppendToString(DWORD_PTR text, LPBYTE buffer, LONG size, LONG* written) {
  reinterpret_cast<std::string*>(text)->append(reinterpret_cast<const char*>(buffer), size);
  *written = size;
  return 0;
}

struct TStringReader {
  const std::string& text;
  size_t at;
};

DWORD CALLBACK ReadFromString(DWORD_PTR reader, LPBYTE buffer, LONG size, LONG* read) {
  auto* from = reinterpret_cast<TStringReader*>(reader);
  const size_t count = std::min(static_cast<size_t>(size), from->text.size() - from->at);
  std::memcpy(buffer, from->text.data() + from->at, count);
  from->at += count;
  *read = static_cast<LONG>(count);
  return 0;
}

DWORD CALLBACK ReadFromFile(DWORD_PTR file, LPBYTE buffer, LONG size, LONG* read) {
  DWORD count = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, size, &count, nullptr)) return 1;
  *read = static_cast<LONG>(count);
  return 0;
}
}  // namespace

TColor TTextAttributes::Color() const {
  CHARFORMAT2A format = SelectionFormat(edit_.Handle());
  return (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
}

void TTextAttributes::ResetToFont() { SetSelectionFormat(edit_.Handle(), edit_.FontFormat()); }

void TTextAttributes::SetColor(TColor color) {
  CHARFORMAT2A format{};
  format.dwMask = CFM_COLOR;
  format.crTextColor = color;
  SetSelectionFormat(edit_.Handle(), format);
}

TFontStyles TTextAttributes::Style() const {
  CHARFORMAT2A format = SelectionFormat(edit_.Handle());
  TFontStyles style = 0;
  if (format.dwEffects & CFE_BOLD) style |= fsBold;
  if (format.dwEffects & CFE_ITALIC) style |= fsItalic;
  if (format.dwEffects & CFE_UNDERLINE) style |= fsUnderline;
  if (format.dwEffects & CFE_STRIKEOUT) style |= fsStrikeOut;
  return style;
}

void TTextAttributes::SetStyle(TFontStyles style) {
  CHARFORMAT2A format{};
  format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  if (style & fsBold) format.dwEffects |= CFE_BOLD;
  if (style & fsItalic) format.dwEffects |= CFE_ITALIC;
  if (style & fsUnderline) format.dwEffects |= CFE_UNDERLINE;
  if (style & fsStrikeOut) format.dwEffects |= CFE_STRIKEOUT;
  SetSelectionFormat(edit_.Handle(), format);
}

// The text goes in at the end in the attributes at the caret, while the control does not
// draw: under Wine a report of a hundred thousand lines then takes a third less time than
// inserting it and formatting the added range afterwards.
void TRichEditLines::Add(const std::string& text) {
  HWND window = edit_.Handle();
  const CHARFORMAT2A format = SelectionFormat(window);
  const LONG end = edit_.TextLength();
  edit_.SetSelection(end, end);
  SetSelectionFormat(window, format);
  const std::string added = end > 0 ? "\r\n" + text : text;
  SendMessageA(window, WM_SETREDRAW, FALSE, 0);
  SendMessageA(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
  SendMessageA(window, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(window, nullptr, TRUE);
  const LONG newEnd = edit_.TextLength();
  edit_.SetSelection(newEnd, newEnd);
}

int TRichEditLines::Count() const {
  return edit_.TextLength() == 0 ? 0 : static_cast<int>(SendMessageA(edit_.Handle(), EM_GETLINECOUNT, 0, 0));
}

std::string TRichEditLines::operator[](int index) const {
  HWND window = edit_.Handle();
  LRESULT start = SendMessageA(window, EM_LINEINDEX, index, 0);
  if (start < 0) return {};
  LRESULT length = SendMessageA(window, EM_LINELENGTH, start, 0);
  std::string line(std::max<LRESULT>(length, 1) + 1, '\0');
  *reinterpret_cast<WORD*>(line.data()) = static_cast<WORD>(line.size());
  line.resize(SendMessageA(window, EM_GETLINE, index, reinterpret_cast<LPARAM>(line.data())));
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

// The vertical scroll bar stays (disabled while the text fits): under Wine one that
// appears narrows the text and has every paragraph wrapped again, half the time of adding
// a long report.
TRichEdit::TRichEdit(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  CreateHandle(RichEditClass(), "",
               WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_DISABLENOSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                   ES_NOHIDESEL | ES_WANTRETURN,
               WS_EX_CLIENTEDGE);
  Prepare();
}

void TRichEdit::Prepare() {
  SendMessageA(Handle(), EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  SendMessageA(Handle(), EM_SETTARGETDEVICE, 0, 0);  // wrap words at the window's edge
  FontChanged();
}

CHARFORMAT2A TRichEdit::FontFormat() const {
  const TFont& font = Font();
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR | CFM_CHARSET;
  format.yHeight = font.Size() * 20;
  format.bCharSet = DEFAULT_CHARSET;
  lstrcpynA(format.szFaceName, font.Name().c_str(), LF_FACESIZE);
  if (font.Style() & fsBold) format.dwEffects |= CFE_BOLD;
  if (font.Style() & fsItalic) format.dwEffects |= CFE_ITALIC;
  if (font.Style() & fsUnderline) format.dwEffects |= CFE_UNDERLINE;
  if (font.Style() & fsStrikeOut) format.dwEffects |= CFE_STRIKEOUT;
  if (font.Color() == clDefault)
    format.dwEffects |= CFE_AUTOCOLOR;
  else
    format.crTextColor = font.Color();
  return format;
}

// The rich edit ignores WM_SETFONT for its default character format (and under some
// systems starts bold), so the whole text and the default take the font explicitly.
void TRichEdit::FontChanged() {
  TControl::FontChanged();
  if (!Handle()) return;
  CHARFORMAT2A format = FontFormat();
  SendMessageA(Handle(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  SendMessageA(Handle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

// Tab and Shift+Tab move the focus on; the control takes every other key. The query goes
// on without the message, because one with a message puts the control into dialog mode,
// in which Escape closes the window that holds it.
LRESULT TRichEdit::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_GETDLGCODE) return TControl::WndProc(message, wParam, lParam);
  LRESULT code = DefaultHandler(message, wParam, 0) & ~DLGC_WANTTAB;
  const auto* key = reinterpret_cast<const MSG*>(lParam);
  if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB) code &= ~DLGC_WANTMESSAGE;
  return code;
}

void TRichEdit::GetSelection(LONG& start, LONG& end) const {
  CHARRANGE range{};
  SendMessageA(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  start = range.cpMin;
  end = range.cpMax;
}

void TRichEdit::SetSelection(LONG start, LONG end) {
  CHARRANGE range{start, end};
  SendMessageA(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// Under Wine the control deletes a long text in a time that grows faster than the square
// of its length (316 K characters: nearly two minutes); an empty new control is at hand in
// well under a second.
void TRichEdit::Clear() {
  RecreateHandle();
  Prepare();
}

// Under Wine deleting the first paragraphs costs a time proportional to their number times
// the paragraphs after them (20,000 of 40,000 report lines: over two minutes): the rest is
// copied out as rich text and read into a new window instead (under a second).
void TRichEdit::RemoveStart(int end) {
  SetSelection(end, -1);
  std::string rest;
  EDITSTREAM out{reinterpret_cast<DWORD_PTR>(&rest), 0, AppendToString};
  SendMessageA(Handle(), EM_STREAMOUT, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&out));
  Clear();
  TStringReader reader{rest, 0};
  EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&reader), 0, ReadFromString};
  SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageA(Handle(), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&in));
  SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TRichEdit::TextLength() const {
  GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  return static_cast<int>(SendMessageA(Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

// The control counts a paragraph break as one character, and as two when asked for CRLF.
int TRichEdit::ParagraphCount() const {
  GETTEXTLENGTHEX withCrLf{GTL_NUMCHARS | GTL_PRECISE | GTL_USECRLF, CP_ACP};
  const auto length = SendMessageA(Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&withCrLf), 0);
  return static_cast<int>(length) - TextLength() + 1;
}

// Read as UTF-16 text with one CR a break, every character of it is one position.
int TRichEdit::ParagraphStart(int paragraph) const {
  if (paragraph <= 0) return 0;
  std::wstring text(TextLength() + 1, L'\0');
  GETTEXTEX query{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
  text.resize(
      SendMessageA(Handle(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query), reinterpret_cast<LPARAM>(text.data())));
  size_t at = 0;
  for (int i = 0; i < paragraph; ++i) {
    at = text.find(L'\r', at);
    if (at == std::wstring::npos) return static_cast<int>(text.size());
    ++at;
  }
  return static_cast<int>(at);
}

int TRichEdit::SelStart() const {
  LONG start, end;
  GetSelection(start, end);
  return start;
}

void TRichEdit::SetSelStart(int start) { SetSelection(start, start); }

int TRichEdit::SelLength() const {
  LONG start, end;
  GetSelection(start, end);
  return end - start;
}

void TRichEdit::SetSelLength(int length) {
  LONG start, end;
  GetSelection(start, end);
  SetSelection(start, start + length);
}

std::string TRichEdit::SelText() const {
  std::string text(SelLength() + 1, '\0');
  text.resize(SendMessageA(Handle(), EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data())));
  return text;
}

void TRichEdit::SetSelText(const std::string& text) {
  SendMessageA(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TRichEdit::ScrollToCaret() { SendMessageA(Handle(), EM_SCROLLCARET, 0, 0); }
void TRichEdit::CutToClipboard() { SendMessageA(Handle(), WM_CUT, 0, 0); }
void TRichEdit::CopyToClipboard() { SendMessageA(Handle(), WM_COPY, 0, 0); }
void TRichEdit::PasteFromClipboard() { SendMessageA(Handle(), WM_PASTE, 0, 0); }
void TRichEdit::ClearSelection() { SendMessageA(Handle(), WM_CLEAR, 0, 0); }
void TRichEdit::Undo() { SendMessageA(Handle(), EM_UNDO, 0, 0); }
void TRichEdit::SelectAll() { SetSelection(0, -1); }

void TRichEdit::LoadFromFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file \"" + path + "\"");
  char start[5] = {};
  DWORD read = 0;
  ReadFile(file, start, 5, &read, nullptr);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(file), 0, ReadFromFile};
  WPARAM format = std::string(start, read) == "{\\rtf" ? SF_RTF : SF_TEXT;
  SendMessageA(Handle(), EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
  CloseHandle(file);
  if (stream.dwError) throw EReadError("Cannot read file \"" + path + "\"");
}

namespace {
int FindIn(HWND window, const std::string& text, CHARRANGE range, WPARAM flags, unsigned options) {
  FINDTEXTEXA find{};
  find.chrg = range;
  find.lpstrText = text.c_str();
  if (options & stMatchCase) flags |= FR_MATCHCASE;
  if (options & stWholeWord) flags |= FR_WHOLEWORD;
  return static_cast<int>(SendMessageA(window, EM_FINDTEXTEX, flags, reinterpret_cast<LPARAM>(&find)));
}
}  // namespace

int TRichEdit::FindText(const std::string& text, int start, int length, unsigned options) const {
  return FindIn(Handle(), text, {start, start + length}, FR_DOWN, options);
}

// Without FR_DOWN the control searches from cpMin back to cpMax.
int TRichEdit::FindTextBackward(const std::string& text, int end, unsigned options) const {
  return FindIn(Handle(), text, {end, 0}, 0, options);
}

void TRichEdit::Print(const std::string& title) {
  HDC dc = Printer().CreatePrinterDC();
  struct DeleteOnExit {
    HDC dc;
    ~DeleteOnExit() { DeleteDC(dc); }
  } guard{dc};
  auto twips = [dc](int pixels, int axis) { return MulDiv(pixels, 1440, GetDeviceCaps(dc, axis)); };
  FORMATRANGE range{};
  range.hdc = range.hdcTarget = dc;
  range.rcPage = {0, 0, twips(GetDeviceCaps(dc, PHYSICALWIDTH), LOGPIXELSX),
                  twips(GetDeviceCaps(dc, PHYSICALHEIGHT), LOGPIXELSY)};
  range.rc = {0, 0, twips(GetDeviceCaps(dc, HORZRES), LOGPIXELSX), twips(GetDeviceCaps(dc, VERTRES), LOGPIXELSY)};
  DOCINFOA document{};
  document.cbSize = sizeof document;
  document.lpszDocName = title.c_str();
  if (StartDocA(dc, &document) <= 0) throw EPrinter("Printing failed to start");
  LONG length = TextLength();
  range.chrg = {0, length};
  do {
    StartPage(dc);
    RECT area = range.rc;
    range.chrg.cpMin = static_cast<LONG>(SendMessageA(Handle(), EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
    range.rc = area;
    EndPage(dc);
  } while (range.chrg.cpMin > 0 && range.chrg.cpMin < length);
  SendMessageA(Handle(), EM_FORMATRANGE, FALSE, 0);
  EndDoc(dc);
}
