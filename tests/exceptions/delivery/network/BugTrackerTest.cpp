#include <gtest/gtest.h>

#include "delivery/BugTrackers.h"
#include "delivery/WebUrl.h"
#include "network/DeliveryServers.h"

namespace {

// The lines the fake tracker wrote: "number|summary|status|description|attachment size|handler".
std::string TrackerBug(const char* tracker, int number) {
  const std::string bugs = CaptureFile(std::string("tracker-") + tracker + ".txt");
  const std::string prefix = std::to_string(number) + "|";
  const size_t at = bugs.rfind("\n" + prefix) != std::string::npos ? bugs.rfind("\n" + prefix) + 1
                    : bugs.rfind(prefix, 0) == 0                  ? 0
                                                                  : std::string::npos;
  return at == std::string::npos ? "" : bugs.substr(at, bugs.find('\n', at) - at);
}

class BugTracker : public testing::Test {
 protected:
  TBugReportInput Input(const char* tracker, const char* portVariable) {
    const std::string archive = CaptureFolder() + "Tracker.zip";
    WriteFileText(archive, std::string(1500, 'z'));
    return {"2.0.0", "EAccessViolation", "Access violation at address 0040A1B2", "4A1F",
            BuildUrl(std::string("http://127.0.0.1/") + tracker + "/", "", "", ServerPort(portVariable)), ":",
            "reporter", "tracker pass", "Ann Lee", "Quillory", "General", "", archive};
  }
};

TEST_F(BugTracker, MantisFilesANewBugThenCountsItsOccurrences) {
  TBugReportInput input = Input("mantis", "DELIVERY_MANTIS_PORT");
  THTTPMantisSendReport mantis;
  THTTPResponse response;
  ASSERT_EQ(RunSendReport<THTTPConnectionBase>(mantis, input, response), btFiled) << response.ErrorText;
  EXPECT_EQ(TrackerBug("mantis", 9),
            "9|[v2.0.0 - 1]: EAccessViolation (4A1F)|10|Access violation at address 0040A1B2|1500|3");
  ASSERT_EQ(RunSendReport<THTTPConnectionBase>(mantis, input, response), btFiled);
  EXPECT_EQ(TrackerBug("mantis", 9).substr(0, 42), "9|[v2.0.0 - 2]: EAccessViolation (4A1F)|10");
}

TEST_F(BugTracker, MantisLeavesCountedOutAndClosedBugsAlone) {
  TBugReportInput input = Input("mantis", "DELIVERY_MANTIS_PORT");
  THTTPMantisSendReport mantis;
  THTTPResponse response;
  input.ExceptionClassName = "EOverflow";
  input.BugId = "9999";
  EXPECT_EQ(RunSendReport<THTTPConnectionBase>(mantis, input, response), btFiled);
  EXPECT_EQ(TrackerBug("mantis", 7).find("10000"), std::string::npos);
  input.ExceptionClassName = "EClosed";
  input.BugId = "C105";
  EXPECT_EQ(RunSendReport<THTTPConnectionBase>(mantis, input, response), btClosed);
  input.Password = "wrong";
  EXPECT_EQ(RunSendReport<THTTPConnectionBase>(mantis, input, response), btLoginFailed);
}

}  // namespace
