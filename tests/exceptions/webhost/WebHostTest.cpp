/*
 * Tests the web-host part of the component with temporary files and a fake web server. It covers
 * detecting CGI, WinCGI and ISAPI hosts, finding a WinCGI output file from its request file, and
 * writing an error page with status line and header to standard output, to a WinCGI output file or
 * through an ISAPI control block. Hooks set in SetUp collect warnings and internal errors in
 * global vectors and are removed in TearDown. Scope objects swap in standard output and the
 * REQUEST_METHOD variable, and the destructors put back the previous state.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exceptions/capture/CaptureTestSupport.h"
#include "options/FileAccess.h"
#include "options/GuardedCall.h"
#include "reports/ReportFileNames.h"
#include "support/FileText.h"
#include "webhost/WebErrorPage.h"
#include "webhost/WebHostDetection.h"
#include "webhost/WebHostHooks.h"
#include "support/TempPath.h"

namespace {

std::vector<std::string> warnings;
std::vector<std::string> internalErrors;

class TWebHostTest : public testing::Test {
 protected:
  // The vectors are globals shared by every test, so they are emptied before each one.
  void SetUp() override {
    warnings.clear();
    internalErrors.clear();
    WebHostWarningProc = [](const std::string& text) { warnings.push_back(text); };
    InternalErrorHook = [](const std::string& section) { internalErrors.push_back(section); };
  }
  void TearDown() override {
    WebHostWarningProc = nullptr;
    InternalErrorHook = nullptr;
  }
  // The file is deleted first, so each test starts without it.
  static std::string TempFile(const char* name) {
    const std::string path = UniqueTempPath(name).string();
    DeleteFileA(path.c_str());
    return path;
  }
};

// The program's standard output goes to a file for the scope.
class TStandardOutputFile {
 public:
  explicit TStandardOutputFile(const std::string& path, DWORD access = GENERIC_WRITE)
      : previous_(GetStdHandle(STD_OUTPUT_HANDLE)),
        file_(CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr)) {
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
  }
  // The previous handle is put back before the file is closed, so standard output never points at
  // a closed handle.
  ~TStandardOutputFile() {
    SetStdHandle(STD_OUTPUT_HANDLE, previous_);
    CloseHandle(file_);
  }
  TStandardOutputFile(const TStandardOutputFile&) = delete;
  TStandardOutputFile& operator=(const TStandardOutputFile&) = delete;

 private:
  HANDLE previous_;
  HANDLE file_;
};

class TCgiRequest {
 public:
  // Setting REQUEST_METHOD is what makes the program count as CGI; passing null removes the
  // variable again.
  TCgiRequest() { SetEnvironmentVariableA("REQUEST_METHOD", "GET"); }
  ~TCgiRequest() { SetEnvironmentVariableA("REQUEST_METHOD", nullptr); }
  TCgiRequest(const TCgiRequest&) = delete;
  TCgiRequest& operator=(const TCgiRequest&) = delete;
};

void WriteStandardOutput(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// What the fake web server was asked, in order.
std::vector<std::string> serverCalls;

// The connection id is recorded as a number, so the test can check that the page went to the
// block's own connection.
BOOL WINAPI FakeWriteClient(HCONN connection, void* buffer, DWORD* size, DWORD) {
  serverCalls.push_back("write " + std::to_string(reinterpret_cast<uintptr_t>(connection)) + " " +
                        std::string(static_cast<const char*>(buffer), *size));
  return TRUE;
}

BOOL WINAPI FakeServerSupport(HCONN connection, DWORD request, void* buffer, DWORD* size, DWORD* dataType) {
  // For the header request, buffer holds the status text and dataType points at the header, of
  // *size bytes.
  serverCalls.push_back("support " + std::to_string(request) + " " + static_cast<const char*>(buffer) + " " +
                        std::string(reinterpret_cast<const char*>(dataType), *size));
  return TRUE;
}

// Content-Length 8 matches the eight bytes of "<p>x</p>", the page used below.
const std::string kCgiHeader8 = "Status: 200 Error\r\nContent-Type: text/html\r\nContent-Length: 8\r\nContent:\r\n\r\n";

}  // namespace

TEST_F(TWebHostTest, ACgiProgramIsAConsoleProgramWithARequestMethod) {
  // Outside the request scope the test program is no web program; inside it, the variable alone
  // makes it one.
  EXPECT_FALSE(IsWebApplication());
  EXPECT_FALSE(CanShowDialogs());  // a console program shows no dialog either
  {
    TCgiRequest request;
    EXPECT_TRUE(IsCgiApplication());
    EXPECT_TRUE(IsWebApplication());
  }
  EXPECT_FALSE(IsIsapiApplication());   // a program, not a library
  EXPECT_FALSE(IsWinCgiApplication());  // a console program
  // A show-message hook that is set also makes the program count as a web application.
  IntraWebShowMessage = [](void*, const std::string&, int, const std::string&) {};
  EXPECT_TRUE(IsWebApplication());
  IntraWebShowMessage = nullptr;
}

TEST_F(TWebHostTest, WinCgiRequestFiles) {
  const std::string output = TempFile("wincgi-output.htm"), other = TempFile("wincgi-other.htm");
  WriteFileText(output, "");
  WriteFileText(other, "");
  // The request is padded with a comment line of x's to exactly size bytes: the text, a ';', then
  // size - text.size() - 1 fillers.
  const auto request = [&](const std::string& method, size_t size) {
    std::string text = "[CGI]\r\nRequest Method=" + method + "\r\n[System]\r\nOutput File=" + output + "\r\n";
    text += ";" + std::string(size - text.size() - 1, 'x');
    const std::string path = TempFile("wincgi-request.ini");
    WriteFileText(path, text);
    return path;
  };
  // 102400 bytes are accepted and one byte more is refused.
  EXPECT_EQ(WinCgiOutputFileFor(request("POST", 102400), ""), output);
  EXPECT_EQ(WinCgiOutputFileFor(request("POST", 102401), ""), "");
  // A request without a method yields no output file.
  EXPECT_EQ(WinCgiOutputFileFor(request("", 500), ""), "");
  // With GET, the second argument is returned when that file exists, and nothing when it is
  // missing.
  EXPECT_EQ(WinCgiOutputFileFor(request("GET", 500), other), other);
  EXPECT_EQ(WinCgiOutputFileFor(request("GET", 500), other + ".missing"), "");
  // A name containing '?' cannot be read and gives an empty result.
  EXPECT_EQ(WinCgiOutputFileFor(testing::TempDir() + "wincgi-request.in?", ""), "");
  DeleteFileA(output.c_str());
  // Once the output file named in the request is gone, no output file is given.
  EXPECT_EQ(WinCgiOutputFileFor(request("GET", 500), ""), "");
}

TEST_F(TWebHostTest, CgiPageFollowsTheStatusLineAndHeader) {
  const std::string path = TempFile("cgi-output.htm");
  {
    TStandardOutputFile output(path);
    EXPECT_TRUE(WriteCgiErrorPage("<p>x</p>"));
  }
  // The file holds the header and the page, with nothing else.
  EXPECT_EQ(ReadFileText(path), kCgiHeader8 + "<p>x</p>");
  {
    TStandardOutputFile readOnly(path, GENERIC_READ);
    // A handle opened for reading only makes the write fail, and the failure is reported once as a
    // warning.
    EXPECT_FALSE(WriteCgiErrorPage("<p>x</p>"));
  }
  EXPECT_EQ(warnings, std::vector<std::string>{"CGI: Cannot write in the ouput file."});
}

TEST_F(TWebHostTest, WinCgiOutputFileHoldsOnlyTheNewPage) {
  const std::string path = TempFile("wincgi-page.htm");
  WriteFileText(path, std::string(5000, 'z'));
  // The 5000 bytes that were there are gone, so the file is rewritten and not appended to.
  EXPECT_TRUE(WriteWinCgiErrorPage(path, "<p>x</p>"));
  EXPECT_EQ(ReadFileText(path), kCgiHeader8 + "<p>x</p>");
  DeleteFileA(path.c_str());
  // A missing file is created.
  EXPECT_TRUE(WriteWinCgiErrorPage(path, "<p>y</p>"));
  EXPECT_EQ(ReadFileText(path), kCgiHeader8 + "<p>y</p>");
  // A folder cannot be opened as a file; this is reported through the internal-error hook under
  // the section "WinCGI", not as a warning.
  EXPECT_FALSE(WriteWinCgiErrorPage(testing::TempDir(), "<p>x</p>"));  // a folder
  EXPECT_EQ(internalErrors, std::vector<std::string>{"WinCGI"});
}

TEST_F(TWebHostTest, IsapiPageSetsTheStatusThroughTheControlBlock) {
  // A null control block fails with a warning.
  EXPECT_FALSE(WriteIsapiErrorPage(nullptr, "<p>x</p>"));
  EXPECT_EQ(warnings, std::vector<std::string>{"ISAPI: ServerECB = nil"});

  EXTENSION_CONTROL_BLOCK block{};
  block.cbSize = sizeof block;
  block.ConnID = reinterpret_cast<HCONN>(77);
  block.WriteClient = &FakeWriteClient;
  block.ServerSupportFunction = &FakeServerSupport;
  serverCalls.clear();
  EXPECT_TRUE(WriteIsapiErrorPage(&block, "<p>x</p>"));
  // The status code is also set on the block itself, besides the header request.
  EXPECT_EQ(block.dwHttpStatusCode, 200u);
  const std::vector<std::string> expected = {
      "support " + std::to_string(HSE_REQ_SEND_RESPONSE_HEADER) +
          " 200 Error Content-Type: text/html\r\nContent-Length: 8\r\nContent:\r\n\r\n",
      "write 77 <p>x</p>"};
  // The header request comes before the page, and the page goes to connection 77.
  EXPECT_EQ(serverCalls, expected);
}

TEST_F(TWebHostTest, ACgiProgramsStandardOutputIsItsLastPage) {
  TInstalledCapture capture([](const THandlingRequest&) { return true; });
  // Hooking the program module lets writes to standard output be recorded as the last page.
  InstallWebHostHooks(GetModuleHandleA(nullptr));
  LastHTMLPage.clear();
  const std::string pageFile = ReportTempFolder() + "LastHTMLPage.html";
  DeleteFileA(pageFile.c_str());
  const std::string path = TempFile("cgi-last-page.htm"), otherPath = TempFile("cgi-other.txt");
  {
    TStandardOutputFile output(path);
    WriteStandardOutput("<p>not a web program yet</p>");
    // Before REQUEST_METHOD is set, nothing is recorded.
    EXPECT_EQ(LastHTMLPage, "");
    TCgiRequest request;
    WriteStandardOutput("<p>a</p>");
    WriteStandardOutput("<p>b</p>");
    // Writes to another file are not standard output and stay out of the recorded page.
    HANDLE other = CreateFileA(otherPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(other, "<p>file</p>", 11, &written, nullptr);
    CloseHandle(other);
    // The error page is written to standard output but, as checked below, is not added to the last
    // page.
    EXPECT_TRUE(WriteCgiErrorPage("<p>error</p>"));
  }
  // The hooks are removed before checking, and the recorded page has also been saved in the report
  // folder.
  RemoveWebHostHooks();
  EXPECT_EQ(LastHTMLPage, "<p>a</p><p>b</p>");
  EXPECT_EQ(ReadFileText(pageFile), "<p>a</p><p>b</p>");
  EXPECT_EQ(ReadFileText(path),
            "<p>not a web program yet</p><p>a</p><p>b</p>"
            "Status: 200 Error\r\nContent-Type: text/html\r\nContent-Length: 12\r\nContent:\r\n\r\n<p>error</p>");
}
