#include <windows.h>
#include <httpext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A web server's side of an ISAPI request: the harness extension runs with a control
// block whose callbacks record what the extension sends.
namespace {

std::vector<std::string> serverCalls;

BOOL WINAPI RecordWriteClient(HCONN, void* buffer, DWORD* size, DWORD) {
  serverCalls.push_back("write " + std::string(static_cast<const char*>(buffer), *size));
  return TRUE;
}

BOOL WINAPI RecordServerSupport(HCONN, DWORD request, void* buffer, DWORD* size, DWORD* dataType) {
  serverCalls.push_back("support " + std::to_string(request) + " " + static_cast<const char*>(buffer) + " " +
                        std::string(reinterpret_cast<const char*>(dataType), *size));
  return TRUE;
}

template <class Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

EXTENSION_CONTROL_BLOCK RecordingBlock(char* query) {
  EXTENSION_CONTROL_BLOCK block{};
  block.cbSize = sizeof block;
  block.lpszQueryString = query;
  block.WriteClient = &RecordWriteClient;
  block.ServerSupportFunction = &RecordServerSupport;
  return block;
}

// The status line goes through the control block; the header, without "Status:", states
// the page's length (the recorded page has "write " in front).
void ExpectErrorPageHeader(const std::string& headerCall, const std::string& pageCall) {
  EXPECT_EQ(headerCall.rfind("support " + std::to_string(HSE_REQ_SEND_RESPONSE_HEADER) +
                                 " 200 Error Content-Type: text/html\r\nContent-Length: ",
                             0),
            0u)
      << headerCall;
  EXPECT_NE(headerCall.find("Content-Length: " + std::to_string(pageCall.size() - 6) + "\r\n"), std::string::npos);
}

}  // namespace

TEST(IsapiHost, TheFailingRequestGetsTheEscapedPageAndKeepsItsOwnPageAsTheLast) {
  HMODULE harness = LoadLibraryA(ISAPI_HARNESS_DLL);
  ASSERT_TRUE(harness);
  const auto start = Export<void (*)()>(harness, "HarnessStart");
  const auto stop = Export<void (*)()>(harness, "HarnessStop");
  const auto extensionProc = Export<DWORD(WINAPI*)(EXTENSION_CONTROL_BLOCK*)>(harness, "HttpExtensionProc");
  const auto lastPage = Export<const char* (*)()>(harness, "HarnessLastPage");
  const auto isIsapi = Export<BOOL (*)()>(harness, "HarnessIsIsapi");
  const auto hasServerECB = Export<BOOL (*)()>(harness, "HarnessHasServerECB");
  ASSERT_TRUE(start && stop && extensionProc && lastPage && isIsapi && hasServerECB);
  start();
  EXPECT_TRUE(isIsapi());

  char query[] = "fail";
  EXTENSION_CONTROL_BLOCK block = RecordingBlock(query);
  EXPECT_EQ(extensionProc(&block), static_cast<DWORD>(HSE_STATUS_SUCCESS));
  EXPECT_FALSE(hasServerECB());  // only while the request runs
  EXPECT_EQ(block.dwHttpStatusCode, 200u);
  ASSERT_EQ(serverCalls.size(), 3u);
  EXPECT_EQ(serverCalls[0], "write <p>served</p>");
  const std::string page = serverCalls[2];
  ExpectErrorPageHeader(serverCalls[1], page);
  EXPECT_NE(page.find("Fault in &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_STREQ(lastPage(), "<p>served</p>");  // the error page is not the program's

  stop();
  serverCalls.clear();
  char other[] = "";
  block.lpszQueryString = other;
  block.WriteClient = &RecordWriteClient;
  extensionProc(&block);  // unwrapped again: the server's own WriteClient
  EXPECT_EQ(block.WriteClient, &RecordWriteClient);
  FreeLibrary(harness);
}

// The component's own handling, on its handler thread, answers the request that failed:
// the page reaches the control block of the thread that serves it.
TEST(IsapiHost, AnExtensionCarryingTheComponentAnswersAFailedRequestWithTheReport) {
  serverCalls.clear();
  HMODULE extension = LoadLibraryA(ISAPI_EXTENSION_DLL);
  ASSERT_TRUE(extension);
  const auto start = Export<void (*)()>(extension, "ExtensionStart");
  const auto stop = Export<void (*)()>(extension, "ExtensionStop");
  const auto extensionProc = Export<DWORD(WINAPI*)(EXTENSION_CONTROL_BLOCK*)>(extension, "HttpExtensionProc");
  ASSERT_TRUE(start && stop && extensionProc);
  start();

  char query[] = "fail";
  EXTENSION_CONTROL_BLOCK block = RecordingBlock(query);
  EXPECT_EQ(extensionProc(&block), static_cast<DWORD>(HSE_STATUS_SUCCESS));
  EXPECT_EQ(block.dwHttpStatusCode, 200u);
  ASSERT_EQ(serverCalls.size(), 3u);
  EXPECT_EQ(serverCalls[0], "write <p>served</p>");
  const std::string page = serverCalls[2];
  ExpectErrorPageHeader(serverCalls[1], page);
  for (const char* reportLine : {"2.5 Type", "EConvertError", "Fault in &lt;script&gt;alert(1)&lt;/script&gt;",
                                 "FailRequest", "IsapiExtension.cpp"})
    EXPECT_NE(page.find(reportLine), std::string::npos) << reportLine;
  EXPECT_EQ(page.find("<script"), std::string::npos);

  stop();
  FreeLibrary(extension);
}
