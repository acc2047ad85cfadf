/*
 * Holds every setting of the exception component for one module as plain fields behind getter and
 * setter pairs, plus an owned filter object and a table of customized texts. Each inline setter
 * writes its field and then calls NotifyChange, while BeginUpdate and EndUpdate only move the
 * UpdateCount counter and send nothing themselves. Objects are built through Create, which
 * constructs with a key only this class can make and then calls CompleteConstruction, so virtual
 * calls made there reach the most derived class. Two friend classes read and write the fields for
 * streaming, and the flag fields are bytes whose getters read any nonzero value as true.
 */
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "options/CustomizedTexts.h"
#include "options/VeltrixExceptionsFilters.h"

// Only declared here; the stream methods take it by reference, so its full definition is needed
// only where those methods are implemented.
class TStream;

// The web error page's template of a new options object; the page's content goes where
// "<%HTML_TAG%>" stands.
extern const char* const DefaultHTMLLayout;

// Report items written in the general part of a report: bit i is the i-th report item.
using TReportFields = std::bitset<48>;

// Every setting of the exception component for one module. Each setter stores its value
// and notifies the change, unless a BeginUpdate/EndUpdate bracket is open.
//
// Objects are made by Create<T>(), which finishes construction (defaults and the first
// notification) once the whole object exists, so a subclass's Changed is seen from the
// start. Subclasses take the ConstructionKey in their constructors and pass it on.
class TVeltrixModuleOptions {
 protected:
  // The default constructor is private and only TVeltrixModuleOptions is a friend, so only this
  // class can produce a key, and here only Create does. The implicit copy constructor stays
  // public, which lets a subclass constructor receive the key and pass it on to its base.
  class ConstructionKey {
    friend class TVeltrixModuleOptions;
    ConstructionKey() = default;
  };

 public:
  // T defaults to this class; any Extra arguments are forwarded to T's constructor after the key,
  // the module name and the notify flag, so a subclass constructor must accept them in that order.
  template <class T = TVeltrixModuleOptions, class... Extra>
  static std::unique_ptr<T> Create(const std::string& moduleName, bool notifyChanges, Extra&&... extra) {
    std::unique_ptr<T> options(new T(ConstructionKey(), moduleName, notifyChanges, std::forward<Extra>(extra)...));
    // Runs only after T's constructor has finished, so virtual calls inside CompleteConstruction
    // dispatch to T's overrides; made from inside a constructor they would reach only the base
    // versions.
    options->CompleteConstruction();
    return options;
  }

  // Public, yet callable only by code that holds a ConstructionKey.
  TVeltrixModuleOptions(ConstructionKey, const std::string& moduleName, bool notifyChanges);
  // Virtual, so a subclass held through a std::unique_ptr<TVeltrixModuleOptions> is destroyed
  // completely.
  virtual ~TVeltrixModuleOptions();
  // Copying and copy assignment are ruled out; the options own their filter object through a
  // unique_ptr.
  TVeltrixModuleOptions(const TVeltrixModuleOptions&) = delete;
  TVeltrixModuleOptions& operator=(const TVeltrixModuleOptions&) = delete;

  // The base version does nothing; subclasses override it, and Create's two-step construction lets
  // the override be reached from the first notification on.
  virtual void Changed() {}
  virtual void SetActive(bool value);
  virtual void SetFreezeActivate(bool value);
  virtual void Assign(const TVeltrixModuleOptions* source);
  virtual void SetDefaults();
  virtual void SaveToStream(TStream& stream) const;
  virtual void SaveToFile(const std::string& fileName) const;
  virtual void LoadFromStream(TStream& stream);
  virtual void LoadFromFile(const std::string& fileName);

  // Brackets nest: each BeginUpdate raises the count by one and needs exactly one matching
  // EndUpdate. EndUpdate only lowers the count and sends no notification of its own, so a change
  // made inside the bracket is announced only when something later calls NotifyChange.
  void BeginUpdate() { ++UpdateCount_; }
  void EndUpdate() { --UpdateCount_; }
  void NotifyChange();

  // The notify flag given at construction; NotifyChanges_ is a byte, and any nonzero value
  // converts to true here.
  bool NotifyChanges() const { return NotifyChanges_; }
  // Zero when no BeginUpdate is outstanding.
  int32_t UpdateCount() const { return UpdateCount_; }

  // The texts by number; an index beyond the table reads as an empty text and is not stored.
  const TCustomizedTexts& CustomizedTexts() const { return CustomizedTexts_; }
  const std::string& CustomizedText(TCustomizedTextIndex index) const;
  void SetCustomizedText(TCustomizedTextIndex index, const std::string& text);
  std::string GetExpandedText(TCustomizedTextIndex index) const;

  // Dereferences ExceptionsFilters_ without a check, so the object must have its filters before
  // either overload is called.
  TVeltrixExceptionsFilters& ExceptionsFilters() { return *ExceptionsFilters_; }
  const TVeltrixExceptionsFilters& ExceptionsFilters() const { return *ExceptionsFilters_; }

  std::string GetOutputFileName(const std::string& fileName) const;
  std::string GetLogFileName(const std::string& fileName) const;

  const std::string& SMTPFrom() const { return SMTPFrom_; }
  // Each string setter copy-assigns the caller's string into the field before NotifyChange, so
  // changing the caller's string afterwards does not touch the stored setting.
  void SetSMTPFrom(const std::string& value) { SMTPFrom_ = value; NotifyChange(); }
  const std::string& SMTPHost() const { return SMTPHost_; }
  void SetSMTPHost(const std::string& value) { SMTPHost_ = value; NotifyChange(); }
  const std::string& SMTPUserID() const { return SMTPUserID_; }
  void SetSMTPUserID(const std::string& value) { SMTPUserID_ = value; NotifyChange(); }
  const std::string& SMTPPassword() const { return SMTPPassword_; }
  void SetSMTPPassword(const std::string& value) { SMTPPassword_ = value; NotifyChange(); }
  int16_t SMTPPort() const { return SMTPPort_; }
  void SetSMTPPort(int16_t value) { SMTPPort_ = value; NotifyChange(); }
  const std::string& ProxyHost() const { return ProxyHost_; }
  void SetProxyHost(const std::string& value) { ProxyHost_ = value; NotifyChange(); }
  const std::string& ProxyUserID() const { return ProxyUserID_; }
  void SetProxyUserID(const std::string& value) { ProxyUserID_ = value; NotifyChange(); }
  const std::string& ProxyPassword() const { return ProxyPassword_; }
  void SetProxyPassword(const std::string& value) { ProxyPassword_ = value; NotifyChange(); }
  uint16_t ProxyPort() const { return ProxyPort_; }
  void SetProxyPort(uint16_t value) { ProxyPort_ = value; NotifyChange(); }
  const std::string& TrackerUserID() const { return TrackerUserID_; }
  void SetTrackerUserID(const std::string& value) { TrackerUserID_ = value; NotifyChange(); }
  const std::string& TrackerPassword() const { return TrackerPassword_; }
  void SetTrackerPassword(const std::string& value) { TrackerPassword_ = value; NotifyChange(); }
  const std::string& TrackerAssignTo() const { return TrackerAssignTo_; }
  void SetTrackerAssignTo(const std::string& value) { TrackerAssignTo_ = value; NotifyChange(); }
  const std::string& TrackerProject() const { return TrackerProject_; }
  void SetTrackerProject(const std::string& value) { TrackerProject_ = value; NotifyChange(); }
  const std::string& TrackerCategory() const { return TrackerCategory_; }
  void SetTrackerCategory(const std::string& value) { TrackerCategory_ = value; NotifyChange(); }
  const std::string& TrackerExtraField() const { return TrackerExtraField_; }
  void SetTrackerExtraField(const std::string& value) { TrackerExtraField_ = value; NotifyChange(); }
  const std::string& ZipPassword() const { return ZipPassword_; }
  void SetZipPassword(const std::string& value) { ZipPassword_ = value; NotifyChange(); }
  const std::string& SpareText1() const { return SpareText1_; }
  void SetSpareText1(const std::string& value) { SpareText1_ = value; NotifyChange(); }
  const std::string& SpareText2() const { return SpareText2_; }
  void SetSpareText2(const std::string& value) { SpareText2_ = value; NotifyChange(); }
  const std::string& SpareText3() const { return SpareText3_; }
  void SetSpareText3(const std::string& value) { SpareText3_ = value; NotifyChange(); }
  uint8_t SpareOptions() const { return SpareOptions_; }
  void SetSpareOptions(uint8_t value) { SpareOptions_ = value; NotifyChange(); }
  uint8_t TerminateBtnOperation() const { return TerminateBtnOperation_; }
  void SetTerminateBtnOperation(uint8_t value) { TerminateBtnOperation_ = value; NotifyChange(); }
  // FreezeActivate_ is a byte, so a stored 2 reads as true just like 1; its setter is the virtual
  // SetFreezeActivate, not an inline one.
  bool FreezeActivate() const { return FreezeActivate_ != 0; }
  int32_t FreezeTimeout() const { return FreezeTimeout_; }
  void SetFreezeTimeout(int32_t value) { FreezeTimeout_ = value; NotifyChange(); }
  const std::string& ModuleName() const { return ModuleName_; }
  void SetModuleName(const std::string& value) { ModuleName_ = value; NotifyChange(); }
  const TReportFields& ReportFields() const { return ReportFields_; }
  void SetReportFields(const TReportFields& value) { ReportFields_ = value; NotifyChange(); }
  uint8_t ExceptionDialogType() const { return ExceptionDialogType_; }
  void SetExceptionDialogType(uint8_t value) { ExceptionDialogType_ = value; NotifyChange(); }
  const std::string& LanguageName() const { return LanguageName_; }
  void SetLanguageName(const std::string& value) { LanguageName_ = value; NotifyChange(); }
  uint8_t SpareFlag() const { return SpareFlag_; }
  void SetSpareFlag(uint8_t value) { SpareFlag_ = value; NotifyChange(); }
  bool UseFilters() const { return UseFilters_ != 0; }
  void SetUseFilters(bool value) { UseFilters_ = value; NotifyChange(); }
  bool ReportInBody() const { return ReportInBody_ != 0; }
  void SetReportInBody(bool value) { ReportInBody_ = value; NotifyChange(); }
  bool SaveLogFile() const { return SaveLogFile_ != 0; }
  void SetSaveLogFile(bool value) { SaveLogFile_ = value; NotifyChange(); }
  uint8_t LogOptions() const { return LogOptions_; }
  void SetLogOptions(uint8_t value) { LogOptions_ = value; NotifyChange(); }
  uint16_t SendOptions() const { return SendOptions_; }
  void SetSendOptions(uint16_t value) { SendOptions_ = value; NotifyChange(); }
  uint8_t ActivePage() const { return ActivePage_; }
  void SetActivePage(uint8_t value) { ActivePage_ = value; NotifyChange(); }
  int32_t LogMaxReports() const { return LogMaxReports_; }  // -1: unlimited
  // A requested 0 is stored as 1, so after SetLogMaxReports(0) LogMaxReports() returns 1; every
  // other value, -1 included, is stored unchanged.
  void SetLogMaxReports(int32_t value) { LogMaxReports_ = value == 0 ? 1 : value; NotifyChange(); }
  int32_t TerminateBtnAfter() const { return TerminateBtnAfter_; }
  void SetTerminateBtnAfter(int32_t value) { TerminateBtnAfter_ = value; NotifyChange(); }
  const std::string& LogFolder() const { return LogFolder_; }
  void SetLogFolder(const std::string& value) { LogFolder_ = value; NotifyChange(); }
  const std::string& EmailAddresses() const { return EmailAddresses_; }
  void SetEmailAddresses(const std::string& value) { EmailAddresses_ = value; NotifyChange(); }
  const std::string& EmailSubject() const { return EmailSubject_; }
  void SetEmailSubject(const std::string& value) { EmailSubject_ = value; NotifyChange(); }
  const std::string& EmailMessage() const { return EmailMessage_; }
  void SetEmailMessage(const std::string& value) { EmailMessage_ = value; NotifyChange(); }
  uint8_t EmailSendMode() const { return EmailSendMode_; }
  void SetEmailSendMode(uint8_t value) { EmailSendMode_ = value; NotifyChange(); }
  uint8_t WebSendMode() const { return WebSendMode_; }
  void SetWebSendMode(uint8_t value) { WebSendMode_ = value; NotifyChange(); }
  const std::string& AttachedFiles() const { return AttachedFiles_; }
  void SetAttachedFiles(const std::string& value) { AttachedFiles_ = value; NotifyChange(); }
  uint16_t DialogOptions() const { return DialogOptions_; }
  void SetDialogOptions(uint16_t value) { DialogOptions_ = value; NotifyChange(); }
  int32_t AutoCloseTime() const { return AutoCloseTime_; }
  void SetAutoCloseTime(int32_t value) { AutoCloseTime_ = value; NotifyChange(); }
  const std::string& SupportURL() const { return SupportURL_; }
  void SetSupportURL(const std::string& value) { SupportURL_ = value; NotifyChange(); }
  const std::string& HTMLLayout() const { return HTMLLayout_; }
  void SetHTMLLayout(const std::string& value) { HTMLLayout_ = value; NotifyChange(); }
  uint8_t ErrorsLimitAction() const { return ErrorsLimitAction_; }
  void SetErrorsLimitAction(uint8_t value) { ErrorsLimitAction_ = value; NotifyChange(); }
  int32_t ErrorsLimitCount() const { return ErrorsLimitCount_; }
  void SetErrorsLimitCount(int32_t value) { ErrorsLimitCount_ = value; NotifyChange(); }
  int32_t ErrorsLimitMinutes() const { return ErrorsLimitMinutes_; }
  void SetErrorsLimitMinutes(int32_t value) { ErrorsLimitMinutes_ = value; NotifyChange(); }
  uint8_t CallStackOptions() const { return CallStackOptions_; }
  void SetCallStackOptions(uint8_t value) { CallStackOptions_ = value; NotifyChange(); }
  uint16_t BehaviourOptions() const { return BehaviourOptions_; }
  void SetBehaviourOptions(uint16_t value) { BehaviourOptions_ = value; NotifyChange(); }
  uint8_t SpareValue() const { return SpareValue_; }
  const std::string& WebURL() const { return WebURL_; }
  void SetWebURL(const std::string& value) { WebURL_ = value; NotifyChange(); }
  int32_t WebPort() const { return WebPort_; }
  void SetWebPort(int32_t value) { WebPort_ = value; NotifyChange(); }
  const std::string& WebPassword() const { return WebPassword_; }
  void SetWebPassword(const std::string& value) { WebPassword_ = value; NotifyChange(); }
  const std::string& WebUserID() const { return WebUserID_; }
  void SetWebUserID(const std::string& value) { WebUserID_ = value; NotifyChange(); }
  // Read as nonzero like the other flags; its setter is the virtual SetActive.
  bool Active() const { return Active_ != 0; }

 private:
  // These two classes can read and write every private field directly; a write made that way goes
  // around the setters, so it triggers no per-field NotifyChange and skips the 0-to-1 rule of
  // SetLogMaxReports.
  friend class TOptionsStreamReader;
  friend class TOptionsStreamWriter;

  // Called once by Create, right after the most derived constructor has returned.
  void CompleteConstruction();
  // Runs `work` inside an update bracket and notifies once afterwards, also when it fails.
  template <class Work>
  void UpdateAndNotify(Work&& work);

  // Flags are bytes so that a stream's value is kept as it was read.
  uint8_t NotifyChanges_;
  // Starts at 0, so no update bracket is open when the object is made.
  int32_t UpdateCount_ = 0;
  std::string SMTPFrom_;
  std::string SMTPHost_;
  std::string SMTPUserID_;
  std::string SMTPPassword_;
  int16_t SMTPPort_ = 0;
  std::string ProxyHost_;
  std::string ProxyUserID_;
  std::string ProxyPassword_;
  uint16_t ProxyPort_ = 0;
  std::string TrackerUserID_;
  std::string TrackerPassword_;
  std::string TrackerAssignTo_;
  std::string TrackerProject_;
  std::string TrackerCategory_;
  std::string TrackerExtraField_;
  std::string ZipPassword_;
  std::string SpareText1_;
  std::string SpareText2_;
  std::string SpareText3_;
  uint8_t SpareOptions_ = 0;
  uint8_t TerminateBtnOperation_ = 0;
  uint8_t FreezeActivate_ = 0;
  int32_t FreezeTimeout_ = 0;
  std::string ModuleName_;
  // Default-constructed, so all 48 report items start cleared.
  TReportFields ReportFields_;
  uint8_t ExceptionDialogType_ = 0;
  std::string LanguageName_;
  uint8_t SpareFlag_ = 0;
  // UseFilters_, ReportInBody_ and SaveLogFile_ get exactly 0 or 1 from their bool setters, while
  // a stream may leave any byte value; their getters treat every nonzero byte as true.
  uint8_t UseFilters_ = 0;
  uint8_t ReportInBody_ = 0;
  uint8_t SaveLogFile_ = 0;
  uint8_t LogOptions_ = 0;
  uint16_t SendOptions_ = 0;
  uint8_t ActivePage_ = 0;
  // SetLogMaxReports never stores 0 here; -1 stands for no limit.
  int32_t LogMaxReports_ = 0;
  int32_t TerminateBtnAfter_ = 0;
  std::string LogFolder_;
  std::string EmailAddresses_;
  std::string EmailSubject_;
  std::string EmailMessage_;
  uint8_t EmailSendMode_ = 0;
  uint8_t WebSendMode_ = 0;
  std::string AttachedFiles_;
  uint16_t DialogOptions_ = 0;
  int32_t AutoCloseTime_ = 0;
  std::string SupportURL_;
  std::string HTMLLayout_;
  uint8_t ErrorsLimitAction_ = 0;
  int32_t ErrorsLimitCount_ = 0;
  int32_t ErrorsLimitMinutes_ = 0;
  uint8_t CallStackOptions_ = 0;
  uint16_t BehaviourOptions_ = 0;
  uint8_t SpareValue_ = 0;
  std::string WebURL_;
  int32_t WebPort_ = 0;
  std::string WebPassword_;
  std::string WebUserID_;
  uint8_t Active_ = 0;
  // Owned by the options and destroyed with them; both ExceptionsFilters() overloads dereference
  // it.
  std::unique_ptr<TVeltrixExceptionsFilters> ExceptionsFilters_;
  // Written entry by entry through SetCustomizedText and read through CustomizedText,
  // GetExpandedText or, as a whole table, CustomizedTexts().
  TCustomizedTexts CustomizedTexts_;
};
