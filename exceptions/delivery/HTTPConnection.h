#pragma once
#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>
#include <vector>

// The last completed answer of a web server.
struct THTTPResponse {
  int StatusCode = 0;
  std::string StatusText;
  std::string RawHeaders;
  std::string Body;
  std::string FinalPage;  // the last path element requested
  int ErrorCode = 0;
  std::string ErrorText;

  void Clear() { *this = {}; }
};

enum class TRequestMethod : uint8_t { Get, FormPost, MultipartPost };

// A connection to one web server through the internet library: GET, form and multipart
// posts on pages below the URL's path, redirects followed (at most ten), the answer
// collected, progress reported through DoStatus (stages 0 to 9).
class THTTPConnectionBase {
 public:
  // `url` and `proxy` may carry login and port in the form BuildUrl makes; a proxy text
  // beginning with ":" means none. Open must be called before the first request.
  THTTPConnectionBase(const std::string& url, const std::string& proxy);
  virtual ~THTTPConnectionBase();
  THTTPConnectionBase(const THTTPConnectionBase&) = delete;
  THTTPConnectionBase& operator=(const THTTPConnectionBase&) = delete;

  // Raise Exception "Cannot create an HTTP connection with the host: %s" (or "close").
  virtual void Open();
  virtual void Close();

  void SetPage(const std::string& page, TRequestMethod method);
  void AddField(const std::string& name, const std::string& value);
  void AddFile(const std::string& name, const std::string& path);
  // True when an answer was completed; it is also kept as Response().
  bool SendRequest(THTTPResponse& response, bool withProgress);
  const THTTPResponse& Response() const { return response_; }
  const std::string& CurrentPath() const { return currentPath_; }
  TRequestMethod Method() const { return method_; }

  // Whether the last answer is `page` (ignoring case; any when empty), contains the first
  // text and not the second (lower case; each skipped when empty).
  bool CheckPage(const std::string& page, const std::string& mustContain, const std::string& mustNotContain = "") const;
  // Fields copied from the last answer's form; each adds nothing when the page has no
  // element of that name.
  void AddInputField(const std::string& name);
  void AddTextareaField(const std::string& name);
  void AddSelectField(const std::string& name);
  void AddSelectByText(const std::string& name, const std::string& text);
  // The input's title with its occurrence counter raised; false (nothing added) at 9999.
  bool AddCounterField(const std::string& name);

  // Stages: 0 opening, 1 connected, 2 logging in, 3 project or new report, 4 searching,
  // 5 updating, 6 transfer (value = percent), 7 answer received, 8 closing, 9 closed.
  virtual void DoStatus(int stage, int value) {}

 private:
  bool RunRequest(THTTPResponse& response, bool withProgress);
  std::string RequestBody(std::string& headers, std::string& query) const;
  void Follow(const std::string& location);

  bool holdsLibrary_ = false;  // the internet library, loaded by Open until destruction
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  std::string basePath_;
  THTTPResponse response_;
  std::string host_;
  uint16_t port_ = 0;
  std::string currentPath_;
  bool https_ = false;
  std::string user_, password_;
  TRequestMethod method_ = TRequestMethod::Get;
  std::vector<std::pair<std::string, std::string>> fields_, files_;
  bool proxy_ = false;
  std::string proxyHost_;
  uint16_t proxyPort_ = 8080;
  std::string proxyUser_, proxyPassword_;
};

// The connection whose progress shows in the send-progress dialog.
class THTTPConnection : public THTTPConnectionBase {
 public:
  using THTTPConnectionBase::THTTPConnectionBase;

  void DoStatus(int stage, int value) override;
};
