#pragma once
#include <string>

#include "VerInfoRes.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/Label.h"

// The about box: the program's version, build and copyright from its version resource.
// Creating it raises the version reader's error when the program carries no version
// information, so that no box with empty texts is shown.
class TFrmAbout : public TForm {
 public:
  explicit TFrmAbout(TComponent* owner);

  TImage* ImageProduct;
  TLabel* lblSlogan;
  TLabel* LabelTitle;
  TLabel* LabelVerInfo;
  TLabel* labelURL;
  TLabel* LabelCopyRight;
  TLabel* LabelTechSupport;
  TLabel* LabelLegalNotice;
  TButton* BitBtnOk;

  void FormCreate(TComponent* sender);
  void labelURLClick(TComponent* sender);
  void LabelTechSupportClick(TComponent* sender);
  void BitBtnOkClick(TComponent* sender);
  void FormKeyPress(TComponent* sender, char& key);

  // A build number as "thousands.rest": 324 gives "0.324", 5 gives "0.5".
  static std::string BuildNumberText(int build);
  // "Build At " + the program file's modification time in the short date and long time
  // formats of the user's locale.
  std::string BuildDateText() const;

 private:
  void FillAboutInfo();
  void FitWidth();
  TLabel* NewLabel(int top, const std::string& caption = {});
  TVerInfoRes verInfo_;
};
