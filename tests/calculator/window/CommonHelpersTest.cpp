/*
 * Checks the text built for a failed calculation. It also checks how a window's left, top, width
 * and height are saved to, and loaded from, values under a position key in the current user's
 * registry. Each test starts and ends with the program's keys removed, and a plain form at 10, 20,
 * 300 by 200 serves as the window.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "CommonHelpers.h"
#include "ProgramKeys.h"
#include "rt/StandardErrors.h"
#include "ui/Form.h"

namespace {

class TPlainForm : public TForm {
 public:
  explicit TPlainForm(TComponent* owner) : TForm(owner) {
    SetCaption("Quillory");
    SetBounds(10, 20, 300, 200);
  }
};

class CommonHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveProgramKeys();
    form_ = TForm::Create<TPlainForm>(nullptr);
  }
  void TearDown() override {
    form_.reset();
    RemoveProgramKeys();
  }
  // Writes one raw value of any type, so a test can plant a value the loader cannot read.
  void WriteValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  int ReadInteger(const char* name) {
    // A missing value reads as 0.
    DWORD value = 0, size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, kPositionKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return static_cast<int>(value);
  }
  TForm::Ptr<TPlainForm> form_;
};

TEST_F(CommonHelpersTest, CalculationWarningText) {
  struct Case {
    const char* hint;
    const char* text;
  };
  // Without a hint the text is the title and the reason. A hint adds itself between blank lines,
  // followed by a closing request.
  const Case cases[] = {
      {"", "Fail to calculate!\r\nReason: Invalid argument to date encode"},
      {"Please enter a smaller value to try.",
       "Fail to calculate!\r\nReason: Invalid argument to date encode\r\n\r\nPlease enter a smaller value to try."
       "\r\n\r\nPlease take corrective actions and try again! "},
  };
  for (const Case& c : cases) {
    std::string text;
    CommShowException(EConvertError("Invalid argument to date encode"), "Fail to calculate!", c.hint, text, false);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(CommonHelpersTest, PositionIsCentredWithoutAKeyAndPartlyRestoredFromABadOne) {
  // With no stored position the load fails and the form is placed in the screen centre.
  EXPECT_FALSE(LoadFormPosition(*form_));
  EXPECT_EQ(form_->Position, poScreenCenter);

  int height = 240;
  WriteValue("Height", REG_DWORD, &height, sizeof height);
  // Left is stored as a string rather than a number, so the load fails at it.
  WriteValue("Left", REG_SZ, "abc", 4);
  form_->Position = poDefault;
  EXPECT_FALSE(LoadFormPosition(*form_));
  EXPECT_EQ(form_->Height(), 240) << "values read before the bad one stay applied";
  EXPECT_EQ(form_->Left(), 10);
  EXPECT_EQ(form_->Position, poDefault);
}

TEST_F(CommonHelpersTest, SavedPositionIsTheNormalOneOfAMaximizedWindow) {
  form_->Show();
  ShowWindow(form_->Handle(), SW_MAXIMIZE);
  ASSERT_TRUE(IsZoomed(form_->Handle()));
  // The width must differ once maximized, or the saved 300 below would prove nothing.
  ASSERT_NE(form_->Width(), 300);
  SaveFormPosition(*form_);
  EXPECT_EQ((std::vector<int>{ReadInteger("Left"), ReadInteger("Top"), ReadInteger("Width"), ReadInteger("Height")}),
            (std::vector<int>{10, 20, 300, 200}));
  ShowWindow(form_->Handle(), SW_RESTORE);
  form_->SetBounds(30, 40, 320, 220);
  SaveFormPosition(*form_);
  auto restored = TForm::Create<TPlainForm>(nullptr);
  EXPECT_TRUE(LoadFormPosition(*restored));
  EXPECT_EQ((std::vector<int>{restored->Left(), restored->Top(), restored->Width(), restored->Height()}),
            (std::vector<int>{30, 40, 320, 220}));
}

}  // namespace
