#pragma once
#include <cstdint>
#include <exception>
#include <string>

class TForm;
class TSpinEdit;

// The calculation warning: title, "Reason: " and the message, then the hint and a
// request to correct; sent as a diagnostic, shown when asked, and returned in text.
void CommShowException(const std::exception& e, const std::string& title, const std::string& hint,
                       std::string& text, bool show);
// A message box of a kind: 1 "Exclamation", 2 "Warning", 3 "Information", 4 "Question",
// 5 "Stop", 6 "Error", 7 "Stop Now", any other "Information".
void ShowTypedMessage(int kind, const std::string& text);

// The number in a field, or false after a warning that names the field and the numbers
// it takes, with the field focused: text that is no whole number in range changes nothing.
bool ReadNumberField(TSpinEdit& field, const std::string& name, int32_t& value);

// The window position under the current user's key
// "Software\Zorvane\Quillory\2.0\Quillory\" + caption + "\Position".
std::string FormPositionKey(const TForm& form);
void SaveFormPosition(TForm& form);
// Restores the stored position; without one the form is centred on the screen.
bool LoadFormPosition(TForm& form);
