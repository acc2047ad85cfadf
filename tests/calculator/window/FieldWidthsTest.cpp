#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Calendar.h"
#include "MainFormTest.h"
#include "ui/ComboBox.h"
#include "ui/DateTimePicker.h"
#include "ui/PageControl.h"
#include "ui/SpinEdit.h"

// Every field of the main window's pages shows the longest value it accepts whole, at the
// smallest window size and at a large one, measured with the font the field draws with.
namespace {

class FieldWidthsTest : public MainFormTest {};

int TextWidthIn(HWND control, const std::string& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

// The field's page and place, for the messages.
std::string Where(const TControl* field) {
  const TControl* page = field->Parent();
  while (page && !dynamic_cast<const TTabSheet*>(page)) page = page->Parent();
  return (page ? page->Caption() : std::string("?")) + " page, field at " + std::to_string(field->Left()) + ", " +
         std::to_string(field->Top()) + " in its group";
}

// Typed into the number box, the text keeps its first character in view (the box did not
// scroll it away) and its last one inside the box's text area.
void ExpectTypedWhole(TSpinEdit* spin, const std::string& text) {
  HWND edit = spin->Handle();
  SendMessageA(edit, EM_SETSEL, 0, -1);
  for (char c : text) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
  ASSERT_EQ(spin->Text(), text);
  RECT area;
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  const LRESULT first = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  SendMessageA(edit, EM_SETSEL, 0, 0);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  const int lastLeft = static_cast<short>(LOWORD(SendMessageA(edit, EM_POSFROMCHAR, text.size() - 1, 0)));
  EXPECT_EQ(first, 0) << Where(spin) << ": \"" << text << "\" scrolled out of view";
  EXPECT_LE(lastLeft + TextWidthIn(edit, text.substr(text.size() - 1)), area.right)
      << Where(spin) << ": \"" << text << "\" cut off";
}

// The picker's own measure of the size its current value needs.
void ExpectIdealWidthFits(TDateTimePicker* picker, TDateTime value, const std::string& what) {
  picker->SetDateTime(value);
  SIZE ideal{};
  ASSERT_TRUE(SendMessageA(picker->Handle(), DTM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
  EXPECT_LE(ideal.cx, picker->Width()) << Where(picker) << ": " << what;
}

}  // namespace

TEST_F(FieldWidthsTest, EveryFieldShowsTheLongestValueItAccepts) {
  TFrmQuillory& form = *form_;
  std::vector<TSpinEdit*> spins;
  std::vector<TDateTimePicker*> pickers;
  std::vector<TComboBox*> combos;
  for (TComponent* component : form.Components()) {
    if (auto* spin = dynamic_cast<TSpinEdit*>(component)) spins.push_back(spin);
    if (auto* picker = dynamic_cast<TDateTimePicker*>(component)) pickers.push_back(picker);
    if (auto* combo = dynamic_cast<TComboBox*>(component)) combos.push_back(combo);
  }
  ASSERT_EQ(spins.size(), 9u);
  ASSERT_EQ(pickers.size(), 10u);
  ASSERT_EQ(combos.size(), 6u);
  for (SIZE size : {SIZE{585, 400}, SIZE{1280, 960}}) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    form.SetBounds(0, 0, size.cx, size.cy);
    // Sign and ten digits: the number boxes take any 32-bit number.
    for (TSpinEdit* spin : spins)
      for (const char* text : {"-2147483648", "+2147483647"}) ExpectTypedWhole(spin, text);
    // A date of every weekday in every month (the 22nd to the 28th), and every hour.
    for (TDateTimePicker* picker : pickers) {
      if (picker->Kind() == dtkDate) {
        for (int month = 1; month <= 12; ++month)
          for (int day = 22; day <= 28; ++day)
            ExpectIdealWidthFits(picker, MakeDate(9999, month, day),
                                 std::to_string(month) + "/" + std::to_string(day) + "/9999");
      } else {
        for (int hour = 0; hour < 24; ++hour)
          ExpectIdealWidthFits(picker, MakeDate(2000, 1, 1) + MakeTime(hour, 58, 58, 0), std::to_string(hour) + ":58:58");
      }
    }
    for (TComboBox* combo : combos) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      ASSERT_TRUE(GetComboBoxInfo(combo->Handle(), &info));
      for (const std::string& item : combo->Items())
        EXPECT_LE(TextWidthIn(combo->Handle(), item), info.rcItem.right - info.rcItem.left)
            << Where(combo) << ": \"" << item << "\"";
    }
  }
}
