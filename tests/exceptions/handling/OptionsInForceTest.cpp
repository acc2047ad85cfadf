#include "handling/OptionsInForce.h"

#include <gtest/gtest.h>

#include "options/VeltrixModuleOptions.h"

// An exception of the development environment's own process: the dialog's texts name the
// environment, and the dialog option 0x40 is off while the others stay.
TEST(OptionsInForce, TheDevelopmentEnvironmentsOwnExceptionNamesIt) {
  auto options = TVeltrixModuleOptions::Create("bds.exe", false);
  options->SetDialogOptions(0x40 | 0x02);
  AdaptToDevelopmentEnvironment(*options);
  EXPECT_EQ(options->DialogOptions(), 0x02);
  EXPECT_EQ(options->CustomizedText(26), "The IDE has raised an exception.\r\n ");
  EXPECT_EQ(options->CustomizedText(27), "Restart the IDE");
}
