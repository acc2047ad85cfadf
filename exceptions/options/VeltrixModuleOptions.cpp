/*
 * Holds one module's exception options, with defaults, copying, stream and file persistence, and
 * log file naming. Changes report through NotifyChange, which calls Changed only when UpdateCount_
 * is zero or below, notifications are on and the module matches running code. Bulk work runs in
 * UpdateAndNotify, so it ends with one notification. After construction with a ConstructionKey,
 * CompleteConstruction must be called to load the defaults. Loading uses TOptionsStreamReader with
 * the global OptionsStreamVersion, and saving uses TOptionsStreamWriter in the current layout.
 */
#include "options/VeltrixModuleOptions.h"

#include <algorithm>
#include <cctype>

#include "options/FileNameParts.h"
#include "options/HostServices.h"
#include "options/OptionBits.h"
#include "options/OptionsStream.h"
#include "io/FileStream.h"
#include "rt/StandardErrors.h"

namespace {

const char* const DefaultSMTPFrom = "bugreport@quillory.invalid";
// This has static storage so that CustomizedText can return a reference for an invalid index.
constinit const std::string kNoText;

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

const char* const DefaultHTMLLayout =
    "<html>\r\n"
    "  <head>\r\n"
    "  </head>\r\n"
    "  <body TopMargin=10 LeftMargin=10>\r\n"
    "    <table width=\"100%\" border=\"0\">\r\n"
    "      <tr>\r\n"
    "        <td nowrap>\r\n"
    "          <font face=\"Lucida Console, Courier\" size=\"2\">\r\n"
    "            <%HTML_TAG%>\r\n"
    "          </font>\r\n"
    "        </td>\r\n"
    "      </tr>\r\n"
    "    </table>\r\n"
    "  </body>\r\n"
    "</html>";

TVeltrixModuleOptions::TVeltrixModuleOptions(ConstructionKey, const std::string& moduleName, bool notifyChanges)
    : NotifyChanges_(notifyChanges),
      ModuleName_(moduleName),
      ExceptionsFilters_(std::make_unique<TVeltrixExceptionsFilters>(*this)) {}

TVeltrixModuleOptions::~TVeltrixModuleOptions() {
  // An update is opened before the filter list is destroyed, because its destructor clears the
  // list and each removal notifies this object.
  BeginUpdate();
  ExceptionsFilters_.reset();
}

void TVeltrixModuleOptions::CompleteConstruction() {
  SetDefaults();
  // SetDefaults has already paired its BeginUpdate with EndUpdate. This sets the count to zero
  // whatever it was before, so later changes can notify.
  UpdateCount_ = 0;
}

template <class Work>
void TVeltrixModuleOptions::UpdateAndNotify(Work&& work) {
  // BeginUpdate and EndUpdate stay paired even when work throws. A load that fails with EReadError
  // still ends the update, notifies once for the fields it changed, and then rethrows.
  BeginUpdate();
  try {
    work();
  } catch (...) {
    EndUpdate();
    NotifyChange();
    throw;
  }
  EndUpdate();
  NotifyChange();
}

void TVeltrixModuleOptions::NotifyChange() {
  if (UpdateCount_ <= 0 && NotifyChanges_ && IsModuleOfRunningCode(ModuleName_)) Changed();
}

void TVeltrixModuleOptions::SetActive(bool value) {
  Active_ = value;
  NotifyChange();
}

void TVeltrixModuleOptions::SetFreezeActivate(bool value) {
  FreezeActivate_ = value;
  NotifyChange();
}

const std::string& TVeltrixModuleOptions::CustomizedText(TCustomizedTextIndex index) const {
  // An invalid index reads as empty text; SetCustomizedText ignores such an index.
  return IsCustomizedTextIndex(index) ? CustomizedTexts_[index] : kNoText;
}

void TVeltrixModuleOptions::SetCustomizedText(TCustomizedTextIndex index, const std::string& text) {
  if (!IsCustomizedTextIndex(index)) return;
  CustomizedTexts_[index] = text;
  NotifyChange();
}

std::string TVeltrixModuleOptions::GetExpandedText(TCustomizedTextIndex index) const {
  return ExpandEnvVars(CustomizedText(index));
}

void TVeltrixModuleOptions::SetDefaults() {
  UpdateAndNotify([this] {
    CustomizedTexts_ = DefaultCustomizedTexts();
    SMTPFrom_ = DefaultSMTPFrom;
    SMTPHost_.clear();
    SMTPUserID_.clear();
    SMTPPassword_.clear();
    SMTPPort_ = 25;
    ProxyHost_.clear();
    ProxyUserID_.clear();
    ProxyPassword_.clear();
    ProxyPort_ = 8080;
    TrackerUserID_.clear();
    TrackerPassword_.clear();
    TrackerAssignTo_.clear();
    TrackerProject_.clear();
    TrackerCategory_.clear();
    TrackerExtraField_.clear();
    ZipPassword_.clear();
    SpareText1_.clear();
    SpareText2_.clear();
    SpareText3_.clear();
    SpareOptions_ = 1;
    TerminateBtnOperation_ = 2;
    FreezeActivate_ = 0;
    FreezeTimeout_ = 60;
    ReportFields_.set();
    ExceptionDialogType_ = 2;
    LanguageName_ = "English";
    SpareFlag_ = 0;
    UseFilters_ = 1;
    ReportInBody_ = 0;
    SaveLogFile_ = 1;
    LogOptions_ = loModulesAndProcesses | loAssemblerAndCPU;
    SendOptions_ = soShowProgress | soAttachScreenshot | soAttachLastHTMLPage;
    ActivePage_ = 0;
    LogMaxReports_ = 32;
    TerminateBtnAfter_ = 3;
    LogFolder_.clear();
    EmailAddresses_.clear();
    EmailSubject_.clear();
    EmailMessage_.clear();
    EmailSendMode_ = 0;
    WebSendMode_ = 0;
    AttachedFiles_.clear();
    // 0x018F sets doSendChecked, doScreenshotChecked, doShowCopyToClipboard, doShowDetails,
    // doOfferSending and doShowScreenshotCheck.
    DialogOptions_ = 0x018F;
    AutoCloseTime_ = 0;
    SupportURL_.clear();
    HTMLLayout_ = DefaultHTMLLayout;
    ErrorsLimitAction_ = 2;
    ErrorsLimitCount_ = 10;
    ErrorsLimitMinutes_ = 1;
    // 0x0F sets the four cso bits up to csoWindowsThreads. The 0x18 below is
    // boUseMainModuleOptions plus boCopyReportOnSendFailure.
    CallStackOptions_ = 0x0F;
    BehaviourOptions_ = 0x18;
    SpareValue_ = 30;
    WebURL_.clear();
    WebPort_ = 0;
    WebPassword_.clear();
    WebUserID_.clear();
    ExceptionsFilters_->Clear();
    SetActive(true);
  });
}

void TVeltrixModuleOptions::Assign(const TVeltrixModuleOptions* source) {
  if (!source) throw EConvertError("Impossible to assign nil as TVeltrixModuleOptions.");
  if (source == this) return;
  const TVeltrixModuleOptions& s = *source;
  UpdateAndNotify([&] {
    // Filters and texts are copied first, then each value through its setter, all within one
    // update. SpareValue_ is copied directly.
    ExceptionsFilters_->Assign(*s.ExceptionsFilters_);
    CustomizedTexts_ = s.CustomizedTexts_;
    SetLanguageName(s.LanguageName_);
    SetSpareFlag(s.SpareFlag_);
    SetSaveLogFile(s.SaveLogFile_);
    SetFreezeActivate(s.FreezeActivate_);
    SetFreezeTimeout(s.FreezeTimeout_);
    SetSMTPFrom(s.SMTPFrom_);
    SetSMTPHost(s.SMTPHost_);
    SetSMTPPort(s.SMTPPort_);
    SetSMTPUserID(s.SMTPUserID_);
    SetSMTPPassword(s.SMTPPassword_);
    SetActivePage(s.ActivePage_);
    SetUseFilters(s.UseFilters_);
    SetReportInBody(s.ReportInBody_);
    SetTerminateBtnOperation(s.TerminateBtnOperation_);
    SetLogOptions(s.LogOptions_);
    SetLogMaxReports(s.LogMaxReports_);
    SetTerminateBtnAfter(s.TerminateBtnAfter_);
    SetLogFolder(s.LogFolder_);
    SetEmailAddresses(s.EmailAddresses_);
    SetEmailSubject(s.EmailSubject_);
    SetEmailMessage(s.EmailMessage_);
    SetEmailSendMode(s.EmailSendMode_);
    SetReportFields(s.ReportFields_);
    SetWebSendMode(s.WebSendMode_);
    SetWebURL(s.WebURL_);
    SetWebUserID(s.WebUserID_);
    SetWebPassword(s.WebPassword_);
    SetWebPort(s.WebPort_);
    SetSendOptions(s.SendOptions_);
    SetAttachedFiles(s.AttachedFiles_);
    SetDialogOptions(s.DialogOptions_);
    SetAutoCloseTime(s.AutoCloseTime_);
    SetSupportURL(s.SupportURL_);
    SetHTMLLayout(s.HTMLLayout_);
    SetCallStackOptions(s.CallStackOptions_);
    SetBehaviourOptions(s.BehaviourOptions_);
    SetErrorsLimitAction(s.ErrorsLimitAction_);
    SetErrorsLimitCount(s.ErrorsLimitCount_);
    SetErrorsLimitMinutes(s.ErrorsLimitMinutes_);
    SetProxyHost(s.ProxyHost_);
    SetProxyUserID(s.ProxyUserID_);
    SetProxyPassword(s.ProxyPassword_);
    SetProxyPort(s.ProxyPort_);
    SetTrackerUserID(s.TrackerUserID_);
    SetTrackerPassword(s.TrackerPassword_);
    SetTrackerAssignTo(s.TrackerAssignTo_);
    SetTrackerProject(s.TrackerProject_);
    SetTrackerCategory(s.TrackerCategory_);
    SetTrackerExtraField(s.TrackerExtraField_);
    SetZipPassword(s.ZipPassword_);
    SetSpareText1(s.SpareText1_);
    SetSpareText2(s.SpareText2_);
    SetSpareText3(s.SpareText3_);
    SetSpareOptions(s.SpareOptions_);
    SetExceptionDialogType(s.ExceptionDialogType_);
    SpareValue_ = s.SpareValue_;
  });
}

void TVeltrixModuleOptions::SaveToStream(TStream& stream) const { TOptionsStreamWriter(*this, stream).Write(); }

void TVeltrixModuleOptions::LoadFromStream(TStream& stream) {
  // The layout version comes from the global OptionsStreamVersion, not from the stream itself.
  UpdateAndNotify([&] { TOptionsStreamReader(*this, stream, OptionsStreamVersion).Read(); });
}

void TVeltrixModuleOptions::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

void TVeltrixModuleOptions::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

std::string TVeltrixModuleOptions::GetOutputFileName(const std::string& fileName) const {
  // A LogFolder_ ending in ".vxf", in any letter case, names the file itself and is returned
  // whatever fileName is.
  if (LowerCase(ExtractFileExt(LogFolder_)) == ".vxf") return LogFolder_;
  std::string folder = LogFolder_.empty() ? ExtractFilePath(fileName) : LogFolder_;
  // For example, LogFolder_ "C:\Logs" with fileName "D:\App\x.vxf" gives "C:\Logs\x.vxf". When
  // LogFolder_ is empty, the folder of fileName is used.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + ExtractFileName(fileName);
}

std::string TVeltrixModuleOptions::GetLogFileName(const std::string& fileName) const {
  // Without a fileName the module name is the base. In either case the extension becomes ".vxf".
  std::string result = GetOutputFileName(ChangeFileExt(fileName.empty() ? ModuleName_ : fileName, ".vxf"));
  // With loComputerNameInLogName, the file-safe computer name goes between name and extension:
  // "C:\Logs\app.vxf" becomes "C:\Logs\app_NAME.vxf".
  if (LogOptions_ & loComputerNameInLogName)
    result = ChangeFileExt(result, "") + "_" + FileSafeComputerName(LocalComputerName()) + ExtractFileExt(result);
  return result;
}
