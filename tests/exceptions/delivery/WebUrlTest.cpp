#include "delivery/WebUrl.h"

#include <gtest/gtest.h>

#include "delivery/MultipartBody.h"

namespace {

struct UrlCase {
  const char* url;
  TUrlParts parts;
};

void ExpectParts(const char* url, const TUrlParts& expected) {
  TUrlParts parts;
  ASSERT_TRUE(ParseUrl(url, parts)) << url;
  EXPECT_EQ(parts.Scheme, expected.Scheme) << url;
  EXPECT_EQ(parts.User, expected.User) << url;
  EXPECT_EQ(parts.Password, expected.Password) << url;
  EXPECT_EQ(parts.Port, expected.Port) << url;
  EXPECT_EQ(parts.Host, expected.Host) << url;
  EXPECT_EQ(parts.Path, expected.Path) << url;
}

TEST(WebUrl, ParseUrlCases) {
  const UrlCase cases[] = {
      {" http://bugs.example.test/tracker/ ", {"http", "", "", 0, "bugs.example.test", "tracker"}},
      {"https://ann:secret@bugs.example.test:8443/a/b", {"https", "ann", "secret", 8443, "bugs.example.test", "a/b"}},
      {"bugs.example.test:8080/upload/report.php", {"", "", "", 8080, "bugs.example.test", "upload/report.php"}},
      {"ftp://ann.lee@corp:p%40ss:w%2Frd@ftp.example.test/in", {"ftp", "ann.lee@corp", "p@ss:w/rd", 0, "ftp.example.test", "in"}},
      {"http://h/a/b/:8080", {"http", "", "", 8080, "h", "a/b"}},
      {"http://h", {"http", "", "", 0, "h", ""}},
  };
  for (const UrlCase& c : cases) ExpectParts(c.url, c.parts);
  TUrlParts parts;
  EXPECT_FALSE(ParseUrl("http://h:80a/x", parts));
  EXPECT_FALSE(ParseUrl("http://h/x:70000", parts));
}

TEST(WebUrl, BuildUrlReadsBack) {
  const std::string url = BuildUrl("http://bugs.example.test/a/b/", "ann lee", "p@ss:w/rd&?", 8080);
  EXPECT_EQ(url, "http://ann%20lee:p%40ss%3Aw%2Frd%26%3F@bugs.example.test/a/b/:8080");
  ExpectParts(url.c_str(), {"http", "ann lee", "p@ss:w/rd&?", 8080, "bugs.example.test", "a/b"});
  EXPECT_EQ(BuildUrl("h/x", "", "", 0), "h/x");
  EXPECT_EQ(BuildUrl("h/x", "u", "", 0), "u:@h/x");
}

TEST(WebUrl, Encodings) {
  EXPECT_EQ(EncodeUrlText("a b&c-\xE9"), "a%20b%26c%2D%E9");
  EXPECT_EQ(EncodeMailtoText("Crash report & more\r\n-\xE9"), "Crash%20report%20%26%20more%0D%0A-\xE9");
  EXPECT_EQ(DecodeUrlText("%41%zz%4"), "A%zz%4");
  EXPECT_EQ(CleanRequestPath("a b/c\r\nX-Injected: 1"), "a%20b/c%0D%0AX-Injected:%201");
}

TEST(MultipartBody, BoundaryAndParts) {
  const std::string boundary = MultipartBoundary();
  ASSERT_EQ(boundary.size(), 39u);
  EXPECT_EQ(boundary.substr(0, 27), std::string(27, '-'));
  EXPECT_EQ(boundary.find_first_not_of("0123456789ABCDEF", 27), std::string::npos);
  EXPECT_EQ(MultipartField("B", "name", "v\r\n"), "--B\r\nContent-Disposition: form-data; name=\"name\";\r\n\r\nv\r\n\r\n");
  EXPECT_EQ(MultipartFile("B", "f\r\nX: y", "", ""),
            "--B\r\nContent-Disposition: form-data; name=\"f X: y\"; filename=\"\";\r\n"
            "Content-Type: application/octet-stream\r\n\r\n\r\n");
  EXPECT_EQ(MultipartEnd("B"), "--B--\r\n");
}

}  // namespace
