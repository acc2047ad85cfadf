/*
 * Builds the about box in code. The constructor lays out an icon, a column of labels at one left
 * edge and an OK button, and wires their click and key handlers. The texts are filled only when
 * the form's create event runs, from the version reader built on the program's own file. The form
 * then widens to its longest text. Clicking the web-site or mail label hands that label's caption
 * to the shell, and OK or Escape closes the form.
 */
#include "AboutForm.h"

#include <algorithm>

#include "ShellLauncher.h"
#include "rt/Format.h"
#include "io/SystemErrorText.h"
#include "rt/FormatDateTime.h"
#include "rt/StandardErrors.h"
#include "rt/SystemTime.h"

namespace {

const char* const kProductName = "Quillory";
const char* const kWebSite = "http://www.zorvane.example/quillory/";
const char* const kSupportAddress = "support@zorvane.example";
const char* const kLegalNotice =
    "Warning: this computer program is protected by copyright law and international treaties. "
    "Unauthorized reproduction or distribution of this program, or any portion of it, may result "
    "in severe civil and criminal penalties.";
// Left edge shared by the text labels, to the right of the 48-pixel icon placed at 14, and the
// base client width that FitWidth may enlarge.
constexpr int kTextLeft = 76;
constexpr int kClientWidth = 380;
constexpr char kEscape = 27;

// The returned length sizes the string, so no terminator is copied; when the call fails the length
// is 0 and the string empty.
std::string ProgramFileName() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, length);
}

// Last-write time converted from UTC to local time; if any of the three system calls fails,
// EOSError is raised with the system's message and code.
TDateTime LocalModificationTime(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  SYSTEMTIME time;
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &time)) {
    const DWORD code = GetLastError();
    throw EOSError(SystemErrorText(code), code);
  }
  return SystemTimeToDateTime(time);
}

}  // namespace

// KeyPreview lets the form see keys meant for its controls, which FormKeyPress needs to catch
// Escape.
TFrmAbout::TFrmAbout(TComponent* owner) : TForm(owner), verInfo_(ProgramFileName()) {
  Name = "FrmAbout";
  SetFont(TFont("MS Sans Serif", 8));
  SetBorderStyle(bsSingle);
  Position = poScreenCenter;
  KeyPreview = true;
  SetClientSize(kClientWidth, 250);

  ImageProduct = new TImage(this, this);
  // Loads the MAINICON resource of the executable at 48 by 48; with LR_SHARED the system keeps
  // ownership of the handle.
  ImageProduct->SetIcon(
      static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, 48, 48, LR_SHARED)));
  ImageProduct->SetBounds(14, 14, 48, 48);
  lblSlogan = NewLabel(12);
  lblSlogan->SetFontColor(clYellow);
  lblSlogan->SetAlignment(taCenter);
  // The slogan runs from the text edge to 12 pixels short of the right border; FitWidth resizes it
  // by the same rule.
  lblSlogan->SetBounds(kTextLeft, 12, kClientWidth - kTextLeft - 12, 16);
  LabelTitle = NewLabel(34);
  LabelTitle->SetFontStyle(fsBold);
  LabelVerInfo = NewLabel(56);
  labelURL = NewLabel(78);
  labelURL->SetFontColor(clBlue);
  labelURL->Cursor = crHandPoint;
  labelURL->Hint = "Visit web site";
  labelURL->OnClick = [this](TComponent* sender) { labelURLClick(sender); };
  LabelCopyRight = NewLabel(100);
  LabelTechSupport = NewLabel(122);
  LabelTechSupport->SetFontColor(clBlue);
  LabelTechSupport->Cursor = crHandPoint;
  LabelTechSupport->Hint = "Write mail to tech suport";
  LabelTechSupport->OnClick = [this](TComponent* sender) { LabelTechSupportClick(sender); };
  // Only the legal notice gets its text here. It is wrapped in a fixed box spanning the client
  // width less 14-pixel margins; the other labels stay empty until FillAboutInfo.
  LabelLegalNotice = NewLabel(150, kLegalNotice);
  LabelLegalNotice->SetWordWrap(true);
  LabelLegalNotice->SetBounds(14, 150, kClientWidth - 28, 52);

  BitBtnOk = new TButton(this, this, "OK");
  // Centred: (380 - 75) / 2 = 152.
  BitBtnOk->SetBounds((kClientWidth - 75) / 2, 212, 75, 25);
  BitBtnOk->SetDefault(true);
  BitBtnOk->OnClick = [this](TComponent* sender) { BitBtnOkClick(sender); };

  // The texts are filled on create, not in the constructor. FitWidth must run after FillAboutInfo
  // because it measures the captions.
  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  OnKeyPress = [this](TComponent* sender, char& key) { FormKeyPress(sender, key); };
}

// The size comes from what the label reports for the caption given now; labels created empty are
// measured again by FitWidth once their text is set.
TLabel* TFrmAbout::NewLabel(int top, const std::string& caption) {
  auto* label = new TLabel(this, this, caption);
  label->SetBounds(kTextLeft, top, label->Width(), label->Height());
  return label;
}

void TFrmAbout::FormCreate(TComponent*) {
  FillAboutInfo();
  FitWidth();
}

// Wine's wider font can make the version line longer than the box: the box grows to hold
// its longest line.
void TFrmAbout::FitWidth() {
  // Example: a version label at left 76 and 320 wide needs 76 + 320 + 12 = 408, so the client
  // grows from 380 to 408, the slogan and notice follow, and OK is centred again; the width never
  // drops below 380.
  int width = kClientWidth;
  for (const TLabel* label : {LabelTitle, LabelVerInfo, labelURL, LabelCopyRight, LabelTechSupport})
    width = std::max(width, label->Left() + label->Width() + 12);
  SetClientSize(width, ClientHeight());
  lblSlogan->SetWidth(width - kTextLeft - 12);
  LabelLegalNotice->SetWidth(width - 28);
  BitBtnOk->SetBounds((width - BitBtnOk->Width()) / 2, BitBtnOk->Top(), BitBtnOk->Width(), BitBtnOk->Height());
}

void TFrmAbout::FillAboutInfo() {
  SetCaption("About Quillory");
  lblSlogan->SetCaption("Quillory, my work partner.");
  // Example: version text 2.0 and build text 2015 give "Version 2.0 (Build 2.15) Build At ...";
  // std::stoi throws when the build text does not begin with a number.
  LabelVerInfo->SetCaption("Version " + verInfo_.GetVersionText() + " (Build " +
                           BuildNumberText(std::stoi(verInfo_.GetBuildText())) + ") " + BuildDateText());
  LabelCopyRight->SetCaption(verInfo_.GetStringValue("LegalCopyright"));
  LabelTitle->SetCaption(std::string(kProductName) + "(TM)");
  labelURL->SetCaption(kWebSite);
  LabelTechSupport->SetCaption(std::string("MailTo: ") + kSupportAddress);
}

// Example: 12034 gives "12.34", not "12.034", because the remainder is printed without leading
// zeros.
std::string TFrmAbout::BuildNumberText(int build) { return Format("%d.%d", {build / 1000, build % 1000}); }

std::string TFrmAbout::BuildDateText() const {
  const TFormatSettings& settings = FormatSettings();
  // The time shown is the write time of the file the version reader was built on; a failed file
  // query comes out of here as EOSError.
  return "Build At " + FormatDateTime(settings.ShortDateFormat + " " + settings.LongTimeFormat,
                                      LocalModificationTime(verInfo_.FileName()), settings);
}

void TFrmAbout::labelURLClick(TComponent*) {
  // The caption itself is the address opened, so editing kWebSite changes both the text and the
  // target.
  ShellExecuteChecked(Handle(), "Open", labelURL->Caption(), SW_SHOWNORMAL, "", "");
}

void TFrmAbout::LabelTechSupportClick(TComponent*) {
  // An empty verb hands the "MailTo: ..." caption to the shell's default action.
  ShellExecuteChecked(Handle(), "", LabelTechSupport->Caption(), SW_SHOWNORMAL, "", "");
}

void TFrmAbout::BitBtnOkClick(TComponent*) { Close(); }

void TFrmAbout::FormKeyPress(TComponent*, char& key) {
  // Because of KeyPreview this runs before the focused control sees the key; every other key
  // passes through unchanged.
  if (key == kEscape) Close();
}
