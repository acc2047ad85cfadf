/*
 * Runs requests against one web server through the internet library that Open loads. The
 * constructor splits the URL and proxy into host, port, login and a base path; Open creates the
 * session and connection handles, and Close releases them. Each request is staged by SetPage, then
 * AddField, AddFile or the helpers that copy values out of the previous answer's form, and sent by
 * SendRequest, which repeats RunRequest while redirects come back and keeps the answer for
 * CheckPage and the form helpers. Progress goes through the virtual DoStatus, which
 * THTTPConnection maps onto the send-progress dialog.
 */
#include "delivery/HTTPConnection.h"

#include <algorithm>
#include <cmath>

#include "codecs/Base64.h"
#include "delivery/FileBytes.h"
#include "delivery/HtmlForm.h"
#include "delivery/MultipartBody.h"
#include "delivery/SendProgress.h"
#include "delivery/WebUrl.h"
#include "delivery/WinInetLibrary.h"
#include "options/FileNameParts.h"
#include "rt/Exception.h"

namespace {

// The library follows no redirects, so RunRequest's Follow handles Location and Refresh targets
// itself; the cache is not used and the library shows no dialogs.
constexpr DWORD RequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                               INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                               INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_NO_UI;
// Size of each written body piece and of the read buffer; progress is reported once per piece.
constexpr size_t Piece = 4096;
// Ten redirects in a row are followed; an eleventh 302 ends SendRequest with an error.
constexpr int MaxRedirects = 10;
// The library's option numbers for the proxy user name and password, set on each request handle.
constexpr DWORD OptionProxyUser = 43, OptionProxyPassword = 44;

// Casts to unsigned char first, because tolower on a negative char is undefined.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return text;
}

// Answers the query into a text, growing the buffer when the library asks for more.
std::string Query(HINTERNET request, DWORD info) {
  // Empty when the query fails for any reason other than a short buffer, such as a header the
  // answer lacks; callers read that as status 0 or length 0.
  std::string buffer(1024, '\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (WinInet().HttpQueryInfo(request, info, buffer.data(), &size, nullptr)) return buffer.substr(0, size);
    // The size check ends the loop if the library reports a short buffer without asking for more
    // room.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return {};
    buffer.resize(size + 1);
  }
}

// Closes the request handle on every return path of RunRequest, including the early false returns.
struct TRequestHandle {
  HINTERNET Handle;
  ~TRequestHandle() { CloseInternetHandle(Handle); }
};

}  // namespace

// Only splits and stores the parts; nothing touches the network until Open.
THTTPConnectionBase::THTTPConnectionBase(const std::string& url, const std::string& proxy) {
  TUrlParts parts;
  ParseUrl(url, parts);
  host_ = parts.Host;
  user_ = parts.User;
  password_ = parts.Password;
  // Drops the URL's query and makes the base path start and end with '/': "bugs?id=3" becomes
  // "/bugs/", and an empty path becomes "/".
  basePath_ = parts.Path.substr(0, parts.Path.find('?'));
  if (basePath_.empty() || basePath_.front() != '/') basePath_.insert(0, "/");
  if (basePath_.back() != '/') basePath_ += '/';
  https_ = Lower(parts.Scheme) == "https";
  // Without an explicit port: 443 for https, 80 otherwise; the scheme is compared in lower case.
  port_ = parts.Port != 0 ? parts.Port : https_ ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  currentPath_ = basePath_;
  // An empty proxy text, or one starting with ':', leaves the connection direct; a proxy without a
  // port gets 8080.
  if (!proxy.empty() && proxy.front() != ':') {
    TUrlParts proxyParts;
    ParseUrl(proxy, proxyParts);
    proxy_ = true;
    proxyHost_ = proxyParts.Host;
    proxyPort_ = proxyParts.Port != 0 ? proxyParts.Port : 8080;
    proxyUser_ = proxyParts.User;
    proxyPassword_ = proxyParts.Password;
  }
}

// Close may throw and a destructor must not, so its Exception is swallowed; the library is
// released only if this object loaded it.
THTTPConnectionBase::~THTTPConnectionBase() {
  try {
    if (session_) Close();
  } catch (const Exception&) {
    // A connection that cannot be closed is left to the library.
  }
  if (holdsLibrary_) FreeWinInet();
}

// Reports stage 0 before and stage 1 after; a library that cannot load, a session that cannot open
// or a host that cannot be reached all end in the Exception, because connection_ stays null.
void THTTPConnectionBase::Open() {
  DoStatus(0, 0);
  const std::string proxy = proxyHost_ + ":" + std::to_string(proxyPort_);
  // Loads the library at most once per object, so reopening does not load it again.
  if (!holdsLibrary_) holdsLibrary_ = LoadWinInet();
  if (holdsLibrary_) {
    const TWinInet& api = WinInet();
    // With a proxy, local addresses bypass it; without one, the system's configured settings
    // apply.
    session_ = proxy_ ? api.InternetOpen("Veltrix", INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), "<local>", 0)
                      : api.InternetOpen("Veltrix", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session_)
      connection_ = api.InternetConnect(session_, host_.c_str(), port_, user_.c_str(), password_.c_str(),
                                        INTERNET_SERVICE_HTTP, INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION, 0);
  }
  if (!connection_) throw Exception("Cannot create an HTTP connection with the host: " + host_);
  DoStatus(1, 0);
}

// The connection handle is closed before the session it belongs to; the session is closed only if
// that succeeded.
void THTTPConnectionBase::Close() {
  DoStatus(8, 0);
  const bool closed = (!connection_ || WinInet().InternetCloseHandle(connection_)) &&
                      (!session_ || WinInet().InternetCloseHandle(session_));
  // Both handles are cleared even on failure, so the destructor does not try to close them again.
  connection_ = session_ = nullptr;
  if (!closed) throw Exception("Cannot close the HTTP connection with the host: " + host_);
  DoStatus(9, 0);
}

// Starts a new request: the page is relative to the base path, and the previous request's fields
// and files are dropped, so call this before adding any.
void THTTPConnectionBase::SetPage(const std::string& page, TRequestMethod method) {
  currentPath_ = basePath_ + page;
  method_ = method;
  fields_.clear();
  files_.clear();
}

void THTTPConnectionBase::AddField(const std::string& name, const std::string& value) { fields_.emplace_back(name, value); }

void THTTPConnectionBase::AddFile(const std::string& name, const std::string& path) { files_.emplace_back(name, path); }

// Fills `headers` with the content type for posts and returns the body; for GET the fields go into
// `query` instead, after any query the page itself carried, joined with '&'.
std::string THTTPConnectionBase::RequestBody(std::string& headers, std::string& query) const {
  std::string body;
  if (method_ == TRequestMethod::Get) {
    for (const auto& [name, value] : fields_)
      query += (query.empty() ? "?" : "&") + EncodeUrlText(name) + "=" + EncodeUrlText(value);
  } else if (method_ == TRequestMethod::FormPost) {
    // Only values are URL-encoded in a form post; names are sent as given.
    for (const auto& [name, value] : fields_) body += (body.empty() ? "" : "&") + name + "=" + EncodeUrlText(value);
    headers = "Content-Type: application/x-www-form-urlencoded\r\n";
  } else {
    const std::string boundary = MultipartBoundary();
    headers = MultipartContentType(boundary) + "\r\n";
    for (const auto& [name, value] : fields_) body += MultipartField(boundary, name, value);
    // A file that does not exist still sends a part, with empty file name and content, so the form
    // keeps its field.
    for (const auto& [name, path] : files_)
      body += FileExists(path) ? MultipartFile(boundary, name, ExtractFileName(path), ReadFileBytes(path))
                               : MultipartFile(boundary, name, "", "");
    body += MultipartEnd(boundary);
  }
  return body;
}

void THTTPConnectionBase::Follow(const std::string& location) {
  std::string target = location;
  if (const size_t scheme = target.find("://"); scheme != std::string::npos) {
    const size_t slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  const size_t slash = target.rfind('/', target.find('?'));
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string current = currentPath_.substr(0, currentPath_.rfind('/', currentPath_.find('?')) + 1);
  currentPath_ = (directory.empty() ? current : directory) + target.substr(slash == std::string::npos ? 0 : slash + 1);
  // The follow-up is a plain GET with no fields or files, whatever the redirected request was.
  method_ = TRequestMethod::Get;
  fields_.clear();
  files_.clear();
}

// Clears `response` first; when the library fails, its last error code and that code's text are
// stored in it.
bool THTTPConnectionBase::SendRequest(THTTPResponse& response, bool withProgress) {
  response.Clear();
  for (int redirects = 0;; ++redirects) {
    if (!RunRequest(response, withProgress)) {
      response.ErrorCode = static_cast<int>(GetLastError());
      response.ErrorText = GetWinInetErrorText(response.ErrorCode);
      return false;
    }
    // Only status 302 repeats the request; a 200 answer with a Refresh URL comes back from
    // RunRequest as 302 and repeats as well.
    if (response.StatusCode != 302) break;
    if (redirects == MaxRedirects) {
      response.ErrorText = "Too many redirects.";
      return false;
    }
  }
  if (withProgress) DoStatus(7, 0);
  // Control characters, line breaks included, become spaces, so the kept body reads as one line of
  // text.
  for (char& c : response.Body)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  // Only a completed answer is kept; a failed request leaves the previous Response() in place.
  response_ = response;
  return true;
}

// One request; a redirect leaves the new path set and the answer's status in `response`.
bool THTTPConnectionBase::RunRequest(THTTPResponse& response, bool withProgress) {
  const TWinInet& api = WinInet();
  if (!connection_) return false;
  const size_t queryStart = currentPath_.find('?');
  std::string query = queryStart == std::string::npos ? "" : currentPath_.substr(queryStart);
  const std::string path = currentPath_.substr(0, queryStart);
  // The last path element without the query: "/bt/view.php" gives "view.php".
  response.FinalPage = path.substr(path.rfind('/') + 1);
  std::string headers;
  const std::string body = RequestBody(headers, query);
  const TRequestHandle request{api.HttpOpenRequest(
      connection_, method_ == TRequestMethod::Get ? "GET" : "POST", CleanRequestPath(path + query).c_str(), nullptr,
      nullptr, nullptr, RequestFlags | (https_ ? INTERNET_FLAG_SECURE : 0), reinterpret_cast<DWORD_PTR>(this))};
  if (!request.Handle) return false;
  // A login from the URL is sent as a Basic Authorization header on every request, not only after
  // the server asks for one.
  if (!user_.empty() || !password_.empty())
    headers += "Authorization: Basic " + Base64EncodeString(user_ + ":" + password_) + "\r\n";
  if (!headers.empty() &&
      !api.HttpAddRequestHeaders(request.Handle, headers.c_str(), static_cast<DWORD>(headers.size()), HTTP_ADDREQ_FLAG_ADD))
    return false;
  if (proxy_) {
    api.InternetSetOption(request.Handle, OptionProxyUser, const_cast<char*>(proxyUser_.c_str()), proxyUser_.size());
    api.InternetSetOption(request.Handle, OptionProxyPassword, const_cast<char*>(proxyPassword_.c_str()),
                          proxyPassword_.size());
  }
  // The total body size is declared up front, then the body is written in 4096-byte pieces.
  // Example: a 10000-byte body reports 40, 81 and 100 percent, which THTTPConnection shows at 55,
  // 86 and 100; an empty body skips the loop, so nothing divides by zero.
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  if (!api.HttpSendRequestEx(request.Handle, &buffers, nullptr, 0, 0)) return false;
  for (size_t at = 0; at < body.size(); at += Piece) {
    const DWORD size = static_cast<DWORD>(std::min(Piece, body.size() - at));
    DWORD written = 0;
    if (!api.InternetWriteFile(request.Handle, body.data() + at, size, &written)) return false;
    if (withProgress) DoStatus(6, static_cast<int>(std::min<size_t>(100, (at + size) * 100 / body.size())));
  }
  if (!api.HttpEndRequest(request.Handle, nullptr, 0, 0)) return false;
  if (withProgress) DoStatus(6, 100);
  const std::string status = Query(request.Handle, HTTP_QUERY_STATUS_CODE);
  // A missing status header gives status 0.
  response.StatusCode = status.empty() ? 0 : std::atoi(status.c_str());
  response.StatusText = Query(request.Handle, HTTP_QUERY_STATUS_TEXT);
  response.RawHeaders = Query(request.Handle, HTTP_QUERY_RAW_HEADERS_CRLF);
  // A missing or zero Content-Length counts as 1, which keeps the division below defined.
  const long long length = std::max(1LL, std::atoll(Query(request.Handle, HTTP_QUERY_CONTENT_LENGTH).c_str()));
  response.Body.clear();
  char buffer[Piece];
  DWORD read = 0;
  // Reads until the library returns no more bytes; the transfer value stays between 95 and 100.
  // Example: 1000 of 2000 bytes gives round(97.5) = 98.
  while (api.InternetReadFile(request.Handle, buffer, sizeof buffer, &read) && read > 0) {
    response.Body.append(buffer, read);
    if (withProgress)  // a missing or wrong length must not push the bar past its end
      DoStatus(6, static_cast<int>(std::min(100.0, std::round(95.0 + 5.0 * response.Body.size() / length))));
  }
  // A 200 answer may still redirect through a Refresh header; the position of "url=" found in the
  // lower-case copy also fits the original, because lowering keeps the length, so the target keeps
  // its case, is trimmed of spaces and is reported as 302.
  if (response.StatusCode == 200) {
    const std::string refresh = Lower(Query(request.Handle, HTTP_QUERY_REFRESH));
    if (const size_t at = refresh.find("url="); at != std::string::npos) {
      const std::string original = Query(request.Handle, HTTP_QUERY_REFRESH);
      std::string target = original.substr(at + 4);
      target.erase(0, target.find_first_not_of(' '));
      target.erase(target.find_last_not_of(' ') + 1);
      Follow(target);
      response.StatusCode = 302;
    }
  } else if (response.StatusCode == 301 || response.StatusCode == 302 || response.StatusCode == 303) {
    // The Location header becomes the next path; an absent one gives an empty target, which Follow
    // resolves to the current page's directory.
    Follow(Query(request.Handle, HTTP_QUERY_LOCATION));
  }
  return true;
}

// Compares against the kept answer, whose control characters SendRequest already turned into
// spaces, so a text spanning lines must be given with spaces.
bool THTTPConnectionBase::CheckPage(const std::string& page, const std::string& mustContain,
                                    const std::string& mustNotContain) const {
  const std::string body = Lower(response_.Body);
  return (page.empty() || Lower(page) == Lower(response_.FinalPage)) &&
         (mustContain.empty() || body.find(Lower(mustContain)) != std::string::npos) &&
         (mustNotContain.empty() || body.find(Lower(mustNotContain)) == std::string::npos);
}

// An input with an empty value adds no field, unlike a textarea, whose empty text is still added.
void THTTPConnectionBase::AddInputField(const std::string& name) {
  const auto value = THtmlForm(response_.Body).InputValue(name);
  if (value && !value->empty()) AddField(name, *value);
}

void THTTPConnectionBase::AddTextareaField(const std::string& name) {
  if (const auto text = THtmlForm(response_.Body).TextareaText(name)) AddField(name, *text);
}

void THTTPConnectionBase::AddSelectField(const std::string& name) {
  if (const auto value = THtmlForm(response_.Body).SelectedValue(name)) AddField(name, *value);
}

void THTTPConnectionBase::AddSelectByText(const std::string& name, const std::string& text) {
  if (const auto value = THtmlForm(response_.Body).OptionValueByText(name, text)) AddField(name, *value);
}

// A missing input counts as an empty title; when RaiseTitleCounter gives nothing, no field is
// added and the caller gets false.
bool THTTPConnectionBase::AddCounterField(const std::string& name) {
  const auto title = RaiseTitleCounter(THtmlForm(response_.Body).InputValue(name).value_or(""));
  if (!title) return false;
  AddField(name, *title);
  return true;
}

// Each stage picks a progress text and a bar position; stages 5 and 6 scale their value into 25 to
// 100, so 40 percent shows at 55, while stages 7 to 9 leave the bar where it is.
void THTTPConnection::DoStatus(int stage, int value) {
  static const struct {
    int Text;
    int Bar;  // -1 unchanged; -2 25 + 0.75 * value
  } stages[] = {{114, 5}, {115, 10}, {113, 15}, {118, 20}, {119, 25}, {120, -2}, {116, -2}, {117, -1}, {121, -1}, {122, -1}};
  // Stages outside 0 to 9 are ignored instead of reading past the table.
  if (stage < 0 || stage > 9) return;
  SetSendProgressText(DeliveryText(stages[stage].Text));
  if (stages[stage].Bar == -2) SetSendProgressPosition(25 + static_cast<int>(std::lround(0.75 * value)));
  else if (stages[stage].Bar >= 0) SetSendProgressPosition(stages[stage].Bar);
}
