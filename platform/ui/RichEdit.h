#pragma once
#include <string>

#include "ui/Control.h"

#include <richedit.h>

class TRichEdit;

// The character attributes of a rich edit's selection (or of the text typed or added
// at the caret when nothing is selected).
class TTextAttributes {
 public:
  explicit TTextAttributes(TRichEdit& edit) : edit_(edit) {}
  TColor Color() const;
  void SetColor(TColor color);
  // The control's own font, colour and style, whatever the text before has.
  void ResetToFont();
  TFontStyles Style() const;
  void SetStyle(TFontStyles style);

 private:
  TRichEdit& edit_;
};

// The lines of a rich edit.
class TRichEditLines {
 public:
  explicit TRichEditLines(TRichEdit& edit) : edit_(edit) {}
  // Appends a line (text with line breaks makes several) with the attributes at the
  // caret.
  void Add(const std::string& text);
  int Count() const;
  std::string operator[](int index) const;

 private:
  TRichEdit& edit_;
};

enum TSearchType : unsigned { stWholeWord = 1, stMatchCase = 2 };

// The platform's rich-text box (RichEdit 2.0), with its font always set explicitly.
class TRichEdit : public TControl {
 public:
  TRichEdit(TComponent* owner, TControl* parent);

  TRichEditLines& Lines() { return lines_; }
  TTextAttributes& SelAttributes() { return selAttributes_; }
  void Clear();
  // Removes the text before the position; the rest keeps its attributes.
  void RemoveStart(int end);
  int TextLength() const;
  // Paragraphs, as the text's line breaks make them (wrapping makes none); an empty
  // control has one.
  int ParagraphCount() const;
  // The character position at which the paragraph (counted from 0) starts.
  int ParagraphStart(int paragraph) const;
  int SelStart() const;
  void SetSelStart(int start);
  int SelLength() const;
  void SetSelLength(int length);
  std::string SelText() const;
  // Replaces the selection by the text, in the attributes at the selection's start.
  void SetSelText(const std::string& text);
  void ScrollToCaret();

  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  void ClearSelection();
  void Undo();
  void SelectAll();

  // Replaces the content by a rich-text (or plain-text) file. Raises EFOpenError when
  // the file cannot be opened and EReadError when it cannot be read.
  void LoadFromFile(const std::string& path);
  // The position of the first match within [start, start + length), or -1.
  int FindText(const std::string& text, int start, int length, unsigned options) const;
  // The position of the last match that ends at or before `end`, or -1.
  int FindTextBackward(const std::string& text, int end, unsigned options) const;
  // Prints the whole text on the program's printer as one print job.
  void Print(const std::string& title);

 protected:
  void FontChanged() override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class TTextAttributes;
  friend class TRichEditLines;
  void Prepare();
  CHARFORMAT2A FontFormat() const;
  void GetSelection(LONG& start, LONG& end) const;
  void SetSelection(LONG start, LONG end);
  TRichEditLines lines_{*this};
  TTextAttributes selAttributes_{*this};
};
