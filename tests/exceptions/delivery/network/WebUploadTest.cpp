/*
 * Tests HTTP, HTTPS, proxy and FTP file uploads against local test servers, checking the results
 * of HttpUploadFiles and FtpUploadFiles and what the servers captured. The proxy address and proxy
 * login are set through calls outside any target, so SetUp resets both before each test, and every
 * test starts direct. The fixture writes a 3000-byte binary archive and a 20-byte second file
 * holding a line that looks like a multipart boundary. Results checked are 0 on success, the HTTP
 * status on a refused request, 2 for an unreadable file, and values above 12000 when the
 * connection itself fails.
 */
#include <gtest/gtest.h>

#include <regex>

#include "codecs/Base64.h"
#include "delivery/WebUpload.h"
#include "network/DeliveryServers.h"

namespace {

class WebUpload : public testing::Test {
 protected:
  void SetUp() override {
    archive_ = CaptureFolder() + "BugReport.zip";
    second_ = CaptureFolder() + "Screenshot.png";
    std::string bytes;
    // i*13 + i/7 wrapped into chars gives 3000 bytes of binary content, large enough that progress
    // reports a 1024-byte step.
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 13 + i / 7);
    WriteFileText(archive_, bytes);
    // 20 bytes holding a dash line, so a boundary that was not unique to the request would split
    // this file wrongly.
    WriteFileText(second_, "\r\n--not a boundary\r\n");
    SetUploadProxy("", 0);
    SetUploadProxyLogin("", "");
  }

  TUploadTarget Http(const char* path, const char* portVariable = "DELIVERY_HTTP_PORT") {
    TUploadTarget target;
    target.Host = "127.0.0.1";
    target.Path = path;
    target.Port = ServerPort(portVariable);
    return target;
  }

  // One archive, no form fields and a progress callback that ignores its calls, for the tests that
  // only care about the result.
  int Post(const TUploadTarget& target, std::string& error) {
    return HttpUploadFiles(target, error, [](int, int64_t, int64_t) {}, {}, {"BugReport.zip"}, {archive_});
  }

  std::string archive_, second_;
};

TEST_F(WebUpload, MultipartFormReadsBackWithPythonsParser) {
  TUploadTarget target = Http("upload/report.php");
  target.User = "web user";
  target.Password = "p:ss";
  std::string error;
  std::vector<std::pair<int, int64_t>> progress;
  const int result = HttpUploadFiles(
      target, error, [&](int kind, int64_t total, int64_t done) { progress.emplace_back(kind, done); },
      {"BugId=4A1F", "Note=two\r\nlines"}, {"BugReport.zip", "Shot.png"}, {archive_, second_});
  ASSERT_EQ(result, 0) << error;
  const std::string request = CaptureFile("http.txt");
  EXPECT_EQ(request.rfind("POST /upload/report.php HTTP/1.1\r\n", 0), 0u) << request;
  // The boundary must be 27 dashes followed by 12 uppercase hex digits.
  EXPECT_TRUE(std::regex_search(request, std::regex("Content-Type: multipart/form-data; boundary=-{27}[0-9A-F]{12}\r\n")));
  // User and password are joined with ':' before Base64, even though the password itself holds a
  // ':'.
  EXPECT_NE(request.find("Authorization: Basic " + Base64EncodeString("web user:p:ss") + "\r\n"), std::string::npos);
  EXPECT_EQ(CaptureFile("http-parts\\BugId"), "4A1F");
  EXPECT_EQ(CaptureFile("http-parts\\Note"), "two\r\nlines");
  // Files arrive as vx_upload_file_<index> in the order given. The .filename part is the name
  // passed in, so "Shot.png" is checked, not the file's own name on disk.
  EXPECT_EQ(CaptureFile("http-parts\\vx_upload_file_0"), ReadFileText(archive_));
  EXPECT_EQ(CaptureFile("http-parts\\vx_upload_file_0.filename"), "BugReport.zip");
  EXPECT_EQ(CaptureFile("http-parts\\vx_upload_file_1"), ReadFileText(second_));
  EXPECT_EQ(CaptureFile("http-parts\\vx_upload_file_1.filename"), "Shot.png");
  ASSERT_GE(progress.size(), 4u);
  // The first three reports must be kinds 0, 1 and 2, the third after 1024 bytes have gone.
  EXPECT_EQ(progress[0], std::make_pair(0, int64_t{0}));
  EXPECT_EQ(progress[1], std::make_pair(1, int64_t{0}));
  EXPECT_EQ(progress[2], std::make_pair(2, int64_t{1024}));

  // A form without a file it was given is no report.
  const std::string gone = CaptureFolder() + "gone.txt";
  error.clear();
  // A null progress callback is accepted. A file that cannot be read makes the whole upload return
  // 2 with the path in the error text.
  EXPECT_EQ(HttpUploadFiles(target, error, nullptr, {}, {"BugReport.zip", "gone.txt"}, {archive_, gone}), 2);
  EXPECT_EQ(error, "Cannot read the attachment \"" + gone + "\".");
}

TEST_F(WebUpload, StatusCodesDecideTheResult) {
  struct Case {
    const char* path;
    int result;
    const char* text;
  } cases[] = {{"created", 0, ""}, {"error", 500, "Internal Server Error"}, {"missing", 404, "Not Found"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Post(Http(c.path), error), c.result) << c.path;
    EXPECT_EQ(error, c.text) << c.path;
  }
}

TEST_F(WebUpload, NothingToSendIsNoRequest) {
  std::string error;
  // Empty field and file lists return 0.
  EXPECT_EQ(HttpUploadFiles(Http("x"), error, nullptr, {}, {}, {}), 0);
}

TEST_F(WebUpload, HttpsNeedsACertificateTheSystemTrusts) {
  TUploadTarget target = Http("upload", "DELIVERY_HTTPS_PORT");
  target.Host = "web.example.test";
  target.Https = true;
  std::string error;
  EXPECT_EQ(Post(target, error), 0) << error;
  EXPECT_NE(CaptureFile("http.txt").find("Host: web.example.test"), std::string::npos);

  // The same host name on a port whose certificate the system does not trust must fail with a
  // connection-level code (above 12000) and a non-empty error.
  target.Port = ServerPort("DELIVERY_UNTRUSTED_PORT");
  error.clear();
  const int refused = Post(target, error);
  EXPECT_GT(refused, 12000) << error;
  EXPECT_FALSE(error.empty());
}

TEST_F(WebUpload, ProxyAsksForItsLoginFirst) {
  SetUploadProxy("127.0.0.1", ServerPort("DELIVERY_PROXY_PORT"));
  SetUploadProxyLogin("proxyuser", "proxy pass");
  // A host of its own: the internet library may reuse an idle direct connection to a host
  // it reached before, proxy or not.
  TUploadTarget target = Http("via/proxy");
  target.Host = "proxied.example.test";
  std::string error;
  EXPECT_EQ(Post(target, error), 0) << error;
  // The proxy first refuses the request that carries no credentials; the request logged there must
  // hold no Proxy-Authorization.
  EXPECT_EQ(CaptureFile("proxy-refused.txt").find("Proxy-Authorization"), std::string::npos);
  // Through the proxy, the request line must use the absolute URL of the target host.
  EXPECT_EQ(CaptureFile("proxy.txt").rfind("POST http://proxied.example.test:", 0), 0u);
  EXPECT_TRUE(CaptureFile("proxy-parts\\vx_upload_file_0") == ReadFileText(archive_));

  SetUploadProxyLogin("proxyuser", "wrong");
  // With a wrong proxy password, the proxy's 407 comes back as the result.
  EXPECT_EQ(Post(target, error), 407);
}

TEST_F(WebUpload, FtpStoresEachFileInTheFolder) {
  TUploadTarget target;
  target.Host = "127.0.0.1";
  target.Port = ServerPort("DELIVERY_FTP_PORT");
  target.User = "ftpuser";
  target.Password = "ftp pass";
  // Runs once into a subfolder and once into the root, where an empty Path stores the files
  // directly in the FTP root.
  for (const char* folder : {"reports", ""}) {
    target.Path = folder;
    std::string error;
    int64_t lastDone = 0, total = 0;
    // The callback's `all` must be the sum of both file sizes: 3000 + 20.
    ASSERT_EQ(FtpUploadFiles(target, error, [&](int, int64_t all, int64_t done) { total = all, lastDone = done; },
                             {"Report__PC.zip", "Shot.png"}, {archive_, second_}),
              0)
        << error;
    // An empty folder adds no path part, so the root case reads straight from the ftp folder.
    const std::string stored = CaptureFolder() + "ftp\\" + (*folder ? std::string(folder) + "\\" : "");
    EXPECT_EQ(ReadFileText(stored + "Report__PC.zip"), ReadFileText(archive_)) << folder;
    EXPECT_EQ(ReadFileText(stored + "Shot.png"), ReadFileText(second_)) << folder;
    EXPECT_EQ(total, 3000 + 20);
  }
  target.Password = "wrong";
  std::string error;
  // A wrong FTP password must give a non-zero result and an error text.
  EXPECT_NE(FtpUploadFiles(target, error, [](int, int64_t, int64_t) {}, {"a"}, {archive_}), 0);
  EXPECT_FALSE(error.empty());
  target.Port = ServerPort("DELIVERY_SMTP_DOWN_PORT");
  error.clear();
  // On a port where nothing listens, the result must be 12029.
  EXPECT_EQ(FtpUploadFiles(target, error, [](int, int64_t, int64_t) {}, {"a"}, {archive_}), 12029) << error;
}

}  // namespace
