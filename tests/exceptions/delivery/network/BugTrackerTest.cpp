/*
 * Files crash reports through three tracker clients against local fake trackers and reads back the
 * bug lines each tracker wrote to the capture folder. Each test loops over all three clients with
 * the same input, so every tracker must give the same answers. Those answers are: a new bug first,
 * then an occurrence count raised in its summary, and refusals for the counted-out, closed and
 * wrong-login cases. A last test checks how THTTPConnectionBase handles redirects.
 */
#include <gtest/gtest.h>

#include "delivery/BugTrackers.h"
#include "delivery/WebUrl.h"
#include "network/DeliveryServers.h"

namespace {

// The lines the fake tracker wrote: "number|summary|status|description|attachment size|handler".
std::string TrackerBug(const char* tracker, int number) {
  const std::string bugs = CaptureFile(std::string("tracker-") + tracker + ".txt");
  const std::string prefix = std::to_string(number) + "|";
  // Takes the last line that starts with the number: a match after a newline wins, and a match at
  // the very start of the text is used only when no later line has one. With no match the result
  // is empty; a last line without a newline runs to the end of the text.
  const size_t at = bugs.rfind("\n" + prefix) != std::string::npos ? bugs.rfind("\n" + prefix) + 1
                    : bugs.rfind(prefix, 0) == 0                  ? 0
                                                                  : std::string::npos;
  return at == std::string::npos ? "" : bugs.substr(at, bugs.find('\n', at) - at);
}

class BugTracker : public testing::Test {
 protected:
  TBugReportInput Input(const char* tracker, const char* portVariable) {
    const std::string archive = CaptureFolder() + "Tracker.zip";
    // 1500 bytes, the attachment size the trackers are expected to record.
    WriteFileText(archive, std::string(1500, 'z'));
    return {"2.0.0", "EAccessViolation", "Access violation at address 0040A1B2", "4A1F",
            BuildUrl(std::string("http://127.0.0.1/") + tracker + "/", "", "", ServerPort(portVariable)), ":",
            "reporter", "tracker pass", "Ann Lee", "Quillory", "General", "", archive};
  }
};

struct TrackerCase {
  const char* name;
  const char* port;
  std::unique_ptr<THTTPSendReport> client;
  const char* handler;  // how the tracker stores "Ann Lee"
};

std::vector<TrackerCase> Trackers() {
  std::vector<TrackerCase> trackers;
  // Two of the trackers are expected to store the handler as the id 3, and the middle one by name.
  trackers.push_back({"mantis", "DELIVERY_MANTIS_PORT", std::make_unique<THTTPMantisSendReport>(), "3"});
  trackers.push_back({"bugzilla", "DELIVERY_BUGZILLA_PORT", std::make_unique<THTTPBugzillaSendReport>(), "Ann Lee"});
  trackers.push_back({"fogbugz", "DELIVERY_FOGBUGZ_PORT", std::make_unique<THTTPFogBugzSendReport>(), "3"});
  return trackers;
}

TEST_F(BugTracker, FilesANewBugThenCountsItsOccurrences) {
  for (TrackerCase& tracker : Trackers()) {
    TBugReportInput input = Input(tracker.name, tracker.port);
    THTTPResponse response;
    ASSERT_EQ(RunSendReport<THTTPConnectionBase>(*tracker.client, input, response), btFiled)
        << tracker.name << ": " << response.ErrorText << response.Body.substr(0, 200);
    // The new bug gets number 9, a summary count of 1 and status 10.
    EXPECT_EQ(TrackerBug(tracker.name, 9), std::string("9|[v2.0.0 - 1]: EAccessViolation (4A1F)|10|") +
                                               "Access violation at address 0040A1B2|1500|" + tracker.handler)
        << tracker.name;
    ASSERT_EQ(RunSendReport<THTTPConnectionBase>(*tracker.client, input, response), btFiled) << tracker.name;
    // Filing the same report again updates bug 9 instead of adding a bug, raising the summary
    // count to 2. The first 42 characters cover the number, the summary and the status.
    EXPECT_EQ(TrackerBug(tracker.name, 9).substr(0, 42), "9|[v2.0.0 - 2]: EAccessViolation (4A1F)|10") << tracker.name;
  }
}

TEST_F(BugTracker, LeavesCountedOutAndClosedBugsAlone) {
  for (TrackerCase& tracker : Trackers()) {
    TBugReportInput input = Input(tracker.name, tracker.port);
    THTTPResponse response;
    // An EOverflow report with bug id 9999 is still filed, but bug 7's line must not gain a 10000.
    input.ExceptionClassName = "EOverflow";
    input.BugId = "9999";
    EXPECT_EQ(RunSendReport<THTTPConnectionBase>(*tracker.client, input, response), btFiled) << tracker.name;
    EXPECT_EQ(TrackerBug(tracker.name, 7).find("10000"), std::string::npos) << tracker.name;
    input.ExceptionClassName = "EClosed";
    input.BugId = "C105";
    // A closed bug gives btClosed, and a wrong password gives btLoginFailed, on every tracker.
    EXPECT_EQ(RunSendReport<THTTPConnectionBase>(*tracker.client, input, response), btClosed) << tracker.name;
    input.Password = "wrong";
    EXPECT_EQ(RunSendReport<THTTPConnectionBase>(*tracker.client, input, response), btLoginFailed) << tracker.name;
  }
}

TEST(WebConnection, FollowsFoundRedirectsButNotForeverAndStopsAtSeeOther) {
  THTTPConnectionBase connection(BuildUrl("http://127.0.0.1/", "", "", ServerPort("DELIVERY_HTTP_PORT")), ":");
  connection.Open();
  THTTPResponse response;
  connection.SetPage("redirect", TRequestMethod::FormPost);
  connection.AddField("a", "1 2");
  // A form post to a redirecting page ends on "final" with status 200.
  ASSERT_TRUE(connection.SendRequest(response, true));
  EXPECT_EQ(response.StatusCode, 200);
  EXPECT_EQ(response.FinalPage, "final");
  // rfind from position 0 only tests whether the captured text begins with that request line.
  EXPECT_EQ(CaptureFile("http.txt").rfind("GET /final HTTP/1.1\r\n", 0), 0u);  // a redirect asks with GET

  // A 303 ends the request with its status; the connection stands on the new page with GET.
  connection.SetPage("see-other", TRequestMethod::FormPost);
  connection.AddField("a", "1");
  ASSERT_TRUE(connection.SendRequest(response, false));
  EXPECT_EQ(response.StatusCode, 303);
  EXPECT_EQ(CaptureFile("http.txt").rfind("POST /see-other HTTP/1.1\r\n", 0), 0u);  // not followed
  ASSERT_TRUE(connection.SendRequest(response, false));
  EXPECT_EQ(response.StatusCode, 200);
  EXPECT_EQ(CaptureFile("http.txt").rfind("GET /final HTTP/1.1\r\n", 0), 0u);

  connection.SetPage("loop", TRequestMethod::Get);
  // A page that redirects without end makes the send fail with an error text instead of looping.
  EXPECT_FALSE(connection.SendRequest(response, false));
  EXPECT_EQ(response.ErrorText, "Too many redirects.");
  connection.Close();
}

}  // namespace
