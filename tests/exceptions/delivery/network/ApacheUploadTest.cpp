/*
 * Uploads through the delivery code to a PHP script and compares what PHP parsed with what was
 * sent: fields, file names, types, sizes and error codes. Every test is skipped when the run
 * started no server for it. The multipart bodies come from two paths: HttpUploadFiles with its
 * numbered file fields, and a THTTPConnectionBase form post with named fields.
 */
#include <gtest/gtest.h>

#include "delivery/HTTPConnection.h"
#include "delivery/WebUpload.h"
#include "delivery/WebUrl.h"
#include "network/DeliveryServers.h"

// The multipart bodies read by another parser than Python's: PHP under apache2 with
// mod_php (servers/upload.php writes what $_POST and $_FILES hold, and the files).

namespace {

class ApacheUpload : public testing::Test {
 protected:
  void SetUp() override {
    port_ = ServerPort("DELIVERY_APACHE_PORT");
    // GTEST_SKIP in SetUp also skips the test body; the skip message is read from
    // apache-skipped.txt in the capture folder.
    if (!port_) GTEST_SKIP() << CaptureFile("apache-skipped.txt");
    archive_ = CaptureFolder() + "ApacheReport.zip";
    std::string bytes;
    // 3000 bytes computed from the index, so the archive holds varied byte values rather than
    // plain text.
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 13 + i / 7);
    WriteFileText(archive_, bytes);
    second_ = CaptureFolder() + "ApacheShot.png";
    // A 20-byte file whose content looks like a boundary line; the test below checks that it
    // reaches PHP with its size unchanged.
    WriteFileText(second_, "\r\n--not a boundary\r\n");
    SetUploadProxy("", 0);
    SetUploadProxyLogin("", "");
  }

  static std::string Php(const std::string& name) { return CaptureFile("apache\\" + name); }

  uint16_t port_ = 0;
  std::string archive_, second_;
};

TEST_F(ApacheUpload, PhpReadsTheUploadsFieldsAndFiles) {
  TUploadTarget target{"127.0.0.1", "upload.php", port_, "", "", false};
  std::string error;
  ASSERT_EQ(HttpUploadFiles(target, error, [](int, int64_t, int64_t) {}, {"BugId=4A1F", "Note=two\r\nlines"},
                            {"BugReport.zip", "Shot.png"}, {archive_, second_}),
            0)
      << error;
  // Each file line holds field, file name, type, size and PHP's error code. The files go out under
  // vx_upload_file_0 and vx_upload_file_1, with the names passed in rather than the names on disk.
  EXPECT_EQ(Php("php-upload.txt"), "BugId=4A1F\nNote=two\r\nlines\n"
                                   "vx_upload_file_0|BugReport.zip|application/octet-stream|3000|0\n"
                                   "vx_upload_file_1|Shot.png|application/octet-stream|20|0\n");
  EXPECT_EQ(Php("php-vx_upload_file_0"), ReadFileText(archive_));
  EXPECT_EQ(Php("php-vx_upload_file_1"), ReadFileText(second_));
}

TEST_F(ApacheUpload, PhpReadsTheTrackerFormsFieldsAndFiles) {
  THTTPConnectionBase connection(BuildUrl("http://127.0.0.1/", "", "", port_), ":");
  connection.Open();
  connection.SetPage("upload.php", TRequestMethod::MultipartPost);
  connection.AddField("summary", "[v2.0.0 - 1]: EAccessViolation (4A1F)");
  connection.AddFile("file", archive_);
  connection.AddFile("File1", CaptureFolder() + "gone.txt");
  THTTPResponse response;
  ASSERT_TRUE(connection.SendRequest(response, false)) << response.ErrorText;
  EXPECT_EQ(response.Body, "stored");
  // AddFile sends a file under its own name on disk, ApacheReport.zip.
  EXPECT_EQ(Php("php-upload.txt"), "summary=[v2.0.0 - 1]: EAccessViolation (4A1F)\n"
                                   "file|ApacheReport.zip|application/octet-stream|3000|0\n"
                                   "File1|||0|4\n");  // the missing file's empty part: "no file"
  EXPECT_EQ(Php("php-file"), ReadFileText(archive_));
  connection.Close();
}

}  // namespace
