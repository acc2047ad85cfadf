#pragma once
#include <gtest/gtest.h>

#include "ProgramKeys.h"
#include "QuilloryForm.h"

// The main window built inside the test program with an empty report pane; closing it
// stores its position in the registry, which each test starts and ends without.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveProgramKeys();
    form_ = TForm::Create<TFrmQuillory>(nullptr);
    form_->Editor->Clear();
  }
  void TearDown() override {
    form_.reset();
    RemoveProgramKeys();
  }
  TForm::Ptr<TFrmQuillory> form_;
};
