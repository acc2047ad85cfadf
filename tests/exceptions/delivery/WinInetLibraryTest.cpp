#include "delivery/WinInetLibrary.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <functional>

#include "delivery/HTTPConnection.h"
#include "delivery/WebUpload.h"
#include "support/FileText.h"
#include "support/TempPath.h"

namespace {

// A loopback port that refuses connections for as long as the socket bound to it lives.
class TRefusingPort {
 public:
  TRefusingPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~TRefusingPort() {
    closesocket(socket_);
    WSACleanup();
  }
  uint16_t Port() const { return port_; }

 private:
  SOCKET socket_;
  uint16_t port_ = 0;
};

// Every user of the internet library lets it go when done: a program that sent a report
// does not keep it loaded for the rest of its life.
TEST(WinInetLibrary, IsUnloadedOnceItsUsersAreDone) {
  const TRefusingPort refusing;
  const std::string file = UniqueTempPath("wininet-upload.txt").string();
  WriteFileText(file, "report");
  const TUploadTarget target{"127.0.0.1", "/upload", refusing.Port(), "user", "pass", false};
  struct Case {
    const char* what;
    std::function<void()> use;
  } cases[] = {
      {"HTTP upload", [&] { std::string text; EXPECT_NE(HttpUploadFiles(target, text, nullptr, {}, {"r.txt"}, {file}), 0); }},
      {"FTP upload", [&] { std::string text; EXPECT_NE(FtpUploadFiles(target, text, nullptr, {"r.txt"}, {file}), 0); }},
      {"web connection", [&] {
         THTTPConnection connection("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/", ":");
         EXPECT_NO_THROW(connection.Open());  // the library connects on the first request
       }},
  };
  ASSERT_EQ(GetModuleHandleA("wininet.dll"), nullptr);
  for (const Case& c : cases) {
    c.use();
    EXPECT_EQ(GetModuleHandleA("wininet.dll"), nullptr) << c.what;
  }
  ASSERT_TRUE(LoadWinInet());
  ASSERT_TRUE(LoadWinInet());
  FreeWinInet();
  EXPECT_NE(GetModuleHandleA("wininet.dll"), nullptr);  // one user is left
  FreeWinInet();
  EXPECT_EQ(GetModuleHandleA("wininet.dll"), nullptr);
  DeleteFileA(file.c_str());
}

}  // namespace
