/*
 * Files crash reports in three web bug trackers by driving their HTML pages through a connection:
 * log in, search for an earlier report with the same search text, then either post a new report or
 * update the one found. Each step calls SetPage, adds fields, sends, and checks the returned page
 * for a marker. The first failing step returns its own result code, and DoStatus reports the stage
 * before each step. Later steps read the connection's current response, so requests cannot be
 * reordered without moving the checks and extractions with them.
 */
#include "delivery/BugTrackers.h"

#include "delivery/HtmlForm.h"

namespace {

using enum TRequestMethod;

constexpr int StageLogin = 2, StageProject = 3, StageSearch = 4, StageUpdate = 5;

// Sends the prepared request; false when it failed.
bool Send(THTTPConnectionBase& connection, bool withProgress = false) {
  THTTPResponse response;
  return connection.SendRequest(response, withProgress);
}

// Calls one of the connection's name-only adders for each name, in order.
void AddFields(THTTPConnectionBase& connection, void (THTTPConnectionBase::*add)(const std::string&),
               std::initializer_list<const char*> names) {
  for (const char* name : names) (connection.*add)(name);
}

}  // namespace

std::string THTTPSendReport::SearchText(const TBugReportInput& input) {
  // Title ends with this text, so a report filed under its Title is found again: class EFoo with
  // id 42 searches for "EFoo (42)".
  return input.ExceptionClassName + " (" + input.BugId + ")";
}

std::string THTTPSendReport::Title(const TBugReportInput& input) {
  // For version "2.0" this gives "[v2.0 - 1]: EFoo (42)".
  return "[v" + input.ApplicationVersion + " - 1]: " + input.ExceptionClassName + " (" + input.BugId + ")";
}

TBugTrackerResult THTTPMantisSendReport::SendReport(THTTPConnectionBase& c, const TBugReportInput& input) {
  c.DoStatus(StageLogin, 0);
  c.SetPage("login.php", FormPost);
  c.AddField("return", "login_select_proj_page.php");
  c.AddField("username", input.User);
  c.AddField("password", input.Password);
  // Login succeeds only when the project selection page comes back with its project_id field.
  if (!Send(c) || !c.CheckPage("login_select_proj_page.php", "name=\"project_id\"")) return btLoginFailed;

  c.DoStatus(StageProject, 0);
  c.SetPage("set_project.php", FormPost);
  c.AddSelectByText("project_id", input.Project);
  // The selection is confirmed by the project name appearing as an option text on the returned
  // page.
  if (!Send(c) || !c.CheckPage("my_view_page.php", ">" + input.Project + "</option>")) return btSelectionFailed;

  c.DoStatus(StageSearch, 0);
  c.SetPage("view_all_set.php?f=3", FormPost);
  c.AddField("type", "1");
  c.AddField("page_number", "1");
  c.AddField("view_type", "simple");
  c.AddField("search", SearchText(input));
  // Either the reset button name or the "[Reset Filter]" text accepts the search page.
  if (!Send(c) || !(c.CheckPage("view_all_bug_page.php", "name=\"reset_query_button\"") ||
                    c.CheckPage("view_all_bug_page.php", "[Reset Filter]")))
    return btSearchFailed;

  // No update link in the results means no earlier report, so a new one is filed.
  if (!c.CheckPage("", "bug_update_page.php?bug_id=")) {
    c.DoStatus(StageProject, 0);
    c.SetPage("bug_report_advanced_page.php", Get);
    if (!Send(c) || !c.CheckPage("", "name=\"file\" type=\"file\"")) return btInsertFailed;
    c.SetPage("bug_report.php", MultipartPost);
    AddFields(c, &THTTPConnectionBase::AddInputField, {"m_id", "project_id"});
    c.AddSelectByText("handler_id", input.AssignedTo);
    c.AddSelectField("category");
    c.AddField("reproducibility", "10");
    AddFields(c, &THTTPConnectionBase::AddSelectField, {"severity", "priority"});
    AddFields(c, &THTTPConnectionBase::AddInputField, {"platform", "os", "os_build", "build"});
    c.AddField("summary", Title(input));
    c.AddField("description", input.ExceptionMessage);
    c.AddField("steps_to_reproduce", "");
    c.AddField("additional_info", "");
    c.AddField("view_state", "10");
    c.AddInputField("report_stay");
    // Unlike the other trackers here, Mantis adds a file only when Attachment is not empty.
    if (!input.Attachment.empty()) c.AddFile("file", input.Attachment);
    // Progress is requested only for the sends that post the report or its update.
    return Send(c, true) && c.CheckPage("bug_report.php", "href=\"view.php?id=") ? btFiled : btInsertFailed;
  }

  c.DoStatus(StageUpdate, 0);
  // The issue number is taken from the text after the update link in the search results.
  const std::string bug = ExtractAfter(c.Response().Body, "bug_update_page.php?bug_id=", 1);
  c.SetPage("bug_update_page.php", Get);
  c.AddField("bug_id", bug);
  if (!Send(c) || !c.CheckPage("bug_update_page.php", "name=\"severity\"")) return btUpdateFailed;
  c.SetPage("bug_update.php", FormPost);
  // A false result from AddCounterField ends with btFiled, and no update is sent.
  if (!c.AddCounterField("summary")) return btFiled;
  // THtmlForm reads the chosen value of the status select from the update page; when there is
  // none, the value is an empty string.
  const std::string status = THtmlForm(c.Response().Body).SelectedValue("status").value_or("");
  // Status values "80" and "90" return btClosed without touching the issue.
  if (status == "80" || status == "90") return btClosed;
  AddFields(c, &THTTPConnectionBase::AddInputField, {"bug_id", "update_mode"});
  AddFields(c, &THTTPConnectionBase::AddSelectField, {"category", "severity", "reproducibility", "reporter_id",
                                                      "view_state", "handler_id", "priority", "resolution"});
  AddFields(c, &THTTPConnectionBase::AddTextareaField, {"description", "additional_information", "bugnote_text"});
  return Send(c, true) && c.CheckPage("bug_update.php", "href=\"view.php?id=") ? btFiled : btUpdateFailed;
}

TBugTrackerResult THTTPBugzillaSendReport::SendReport(THTTPConnectionBase& c, const TBugReportInput& input) {
  c.DoStatus(StageLogin, 0);
  c.SetPage("enter_bug.cgi", FormPost);
  c.AddField("project", input.Project);
  c.AddField("Bugzilla_login", input.User);
  c.AddField("Bugzilla_password", input.Password);
  // Login is accepted when the reply to enter_bug.cgi contains a relogin.cgi link.
  if (!Send(c) || !c.CheckPage("enter_bug.cgi", "relogin.cgi")) return btLoginFailed;

  c.DoStatus(StageSearch, 0);
  c.SetPage("buglist.cgi", Get);
  c.AddField("query_format", "specific");
  c.AddField("order", "relevance desc");
  c.AddField("bug_status", "__all__");
  c.AddField("product", input.Project);
  c.AddField("content", SearchText(input));
  // The search reply must link to query.cgi; a show_bug link in it then selects the update path.
  if (!Send(c) || !c.CheckPage("buglist.cgi", "href=\"query.cgi?")) return btSearchFailed;

  if (!c.CheckPage("", "show_bug.cgi?id=")) {
    c.DoStatus(StageProject, 0);
    c.SetPage("enter_bug.cgi", Get);
    c.AddField("product", input.Project);
    // A failure to open the entry form counts as a selection failure, not an insert failure.
    if (!Send(c) || !c.CheckPage("", "action=\"post_bug.cgi\"")) return btSelectionFailed;
    c.SetPage("post_bug.cgi", FormPost);
    c.AddInputField("product");
    AddFields(c, &THTTPConnectionBase::AddSelectField,
              {"version", "component", "rep_platform", "op_sys", "priority", "bug_severity", "target_milestone"});
    c.AddInputField("bug_status");
    c.AddField("assigned_to", input.AssignedTo);
    AddFields(c, &THTTPConnectionBase::AddInputField, {"qa_contact", "cc", "estimated_time", "deadline", "bug_file_loc"});
    c.AddField("short_desc", Title(input));
    c.AddField("comment", input.ExceptionMessage);
    AddFields(c, &THTTPConnectionBase::AddInputField, {"keywords", "dependson", "blocked"});
    c.AddField("form_name", "enter_bug");
    if (!Send(c, true) || !c.CheckPage("post_bug.cgi", "show_bug.cgi?id=")) return btInsertFailed;
    // The new bug's id is read from the form on the post_bug.cgi reply and used to attach the file
    // in a second request.
    const std::string bug = THtmlForm(c.Response().Body).InputValue("id").value_or("");
    c.SetPage("attachment.cgi", MultipartPost);
    c.AddField("bugid", bug);
    c.AddField("action", "insert");
    c.AddField("description", "FILE");
    c.AddField("contenttypemethod", "list");
    c.AddField("contenttypeselection", "application/octet-stream");
    c.AddField("contenttypeentry", "");
    for (const char* flag : {"flag_type-1", "flag_type-2", "flag_type-3", "flag_type-4"}) c.AddField(flag, "X");
    c.AddField("comment", "");
    c.AddFile("data", input.Attachment);
    return Send(c, true) && c.CheckPage("attachment.cgi", "attachment.cgi") ? btFiled : btInsertFailed;
  }

  c.DoStatus(StageUpdate, 0);
  const std::string bug = ExtractAfter(c.Response().Body, "show_bug.cgi?id=", 1);
  c.SetPage("show_bug.cgi", Get);
  c.AddField("id", bug);
  // The bug page must hold the form_name field, which the update posts back.
  if (!Send(c) || !c.CheckPage("show_bug.cgi", "name=\"form_name\"")) return btUpdateFailed;
  c.SetPage("process_bug.cgi", FormPost);
  if (!c.AddCounterField("short_desc")) return btFiled;
  // When the bug page offers the value "reopen", btClosed returns and no update is sent.
  if (c.CheckPage("", "value=\"reopen\"")) return btClosed;
  AddFields(c, &THTTPConnectionBase::AddInputField, {"delta_ts", "longdesclength", "id", "alias"});
  AddFields(c, &THTTPConnectionBase::AddSelectField,
            {"product", "component", "rep_platform", "op_sys", "version", "priority", "bug_severity", "target_milestone"});
  AddFields(c, &THTTPConnectionBase::AddInputField,
            {"newcc", "cc", "qa_contact", "bug_file_loc", "status_whiteboard", "keywords"});
  c.AddField("flag_type-6", "X");
  AddFields(c, &THTTPConnectionBase::AddInputField, {"requestee_type-6", "dependson", "blocked"});
  c.AddTextareaField("comment");
  c.AddField("knob", "none");
  c.AddSelectField("resolution");
  AddFields(c, &THTTPConnectionBase::AddInputField, {"dup_id", "assigned_to", "form_name"});
  return Send(c, true) && c.CheckPage("process_bug.cgi", "show_bug.cgi?id=") ? btFiled : btUpdateFailed;
}

TBugTrackerResult THTTPFogBugzSendReport::SendReport(THTTPConnectionBase& c, const TBugReportInput& input) {
  c.DoStatus(StageLogin, 0);
  c.SetPage("default.asp", FormPost);
  c.AddField("pre", "preLogon");
  c.AddField("sPerson", input.User);
  c.AddField("sPassword", input.Password);
  c.AddField("fRememberPassword", "0");
  // ExtraLoginField has the form "name=value"; without "=" the whole text is the name and the
  // value is empty, so "db=main" adds field db with value main.
  if (const size_t equals = input.ExtraLoginField.find('='); !input.ExtraLoginField.empty())
    c.AddField(input.ExtraLoginField.substr(0, equals),
               equals == std::string::npos ? "" : input.ExtraLoginField.substr(equals + 1));
  if (!Send(c) || !c.CheckPage("default.asp", "pre=preLogOff")) return btLoginFailed;

  c.DoStatus(StageSearch, 0);
  c.SetPage("default.asp", Get);
  // Closed bugs are searched too, so a closed report is found and can end in btClosed instead of
  // being filed again.
  for (const auto& [name, value] : {std::pair{"pre", "preSearch"}, {"pg", "pgList"}, {"pgBack", "pgSearch"},
                                    {"search", "1"}, {"bAlsoSearchClosedBugs", "ON"}})
    c.AddField(name, value);
  c.AddField("searchFor", SearchText(input));
  if (!Send(c) || !c.CheckPage("default.asp", "searchFor=")) return btSearchFailed;

  // One request path serves both cases: an existing report opens for edit with the ixBug found,
  // otherwise a new one is opened.
  const bool existing = c.CheckPage("", "default.asp?pg=pgeditbug");
  const std::string bug = existing ? ExtractAfter(c.Response().Body, "ixBug=", 1) : "";
  c.DoStatus(existing ? StageUpdate : StageProject, 0);
  c.SetPage("default.asp", Get);
  c.AddField("pg", "pgEditBug");
  c.AddField("command", existing ? "edit" : "new");
  if (existing) c.AddField("ixBug", bug);
  // For a new bug the marker is empty; an existing bug needs the OK button on the edit page.
  if (!Send(c) || !c.CheckPage("default.asp", existing ? "name=\"OK\"" : "")) return existing ? btUpdateFailed : btInsertFailed;

  c.SetPage("default.asp?pre=preSubmitBug", MultipartPost);
  AddFields(c, &THTTPConnectionBase::AddInputField, {"command", "dtTimeStamp", "ixBug", "ixBugEventLatest",
                                                     "ixPersonLastOwner", "ixDiscussTopic", "ixScreenshot", "sOriginalTitle"});
  if (existing) {
    // As in the other trackers, a false AddCounterField ends with btFiled, and a release-notes
    // link ends with btClosed.
    if (!c.AddCounterField("sTitle")) return btFiled;
    if (c.CheckPage("", "default.asp?pg=pgEditReleaseNotes")) return btClosed;
    c.AddInputField("sEvent");
    AddFields(c, &THTTPConnectionBase::AddSelectField,
              {"ixProject", "ixArea", "ixPersonAssignedTo", "ixCategory", "ixFixFor", "ixPriority"});
    AddFields(c, &THTTPConnectionBase::AddInputField, {"sDueDate", "sDueTime", "hrsCurrEstNew", "hrsElapsedNew"});
  } else {
    c.AddField("sTitle", Title(input));
    c.AddField("sEvent", input.ExceptionMessage);
    c.AddSelectByText("ixProject", input.Project);
    c.AddSelectByText("ixArea", input.Project + ": " + input.Area);
    c.AddSelectByText("ixPersonAssignedTo", input.AssignedTo);
    AddFields(c, &THTTPConnectionBase::AddSelectField, {"ixCategory", "ixFixFor"});
    c.AddField("ixPriority", "1");
    AddFields(c, &THTTPConnectionBase::AddInputField, {"sDueDate", "sDueTime"});
    c.AddField("hrsCurrEstNew", "");
    c.AddInputField("hrsElapsedNew");
    c.AddFile("File1", input.Attachment);
  }
  // Success in both cases is a reply page that contains command=resolve.
  const bool filed = Send(c, true) && c.CheckPage("default.asp", "command=resolve");
  return filed ? btFiled : existing ? btUpdateFailed : btInsertFailed;
}

// Modes 4, 5 and 6 pick Bugzilla, FogBugz and Mantis; any other mode gives null, which callers
// must test.
std::unique_ptr<THTTPSendReport> BugTrackerOfMode(int webSendMode) {
  switch (webSendMode) {
    case 4:
      return std::make_unique<THTTPBugzillaSendReport>();
    case 5:
      return std::make_unique<THTTPFogBugzSendReport>();
    case 6:
      return std::make_unique<THTTPMantisSendReport>();
    default:
      return nullptr;
  }
}
