// The download worker. It owns nothing the window owns: the shared state outlives whichever
// side finishes first, so a window closed mid-download leaves the worker to finish quietly.
#include "UrlLoader.h"

#include <wininet.h>

#include <cwctype>
#include <mutex>
#include <thread>
#include <utility>

struct UrlLoader::State {
  std::wstring url;
  HWND window = nullptr;
  UINT message = 0;
  WPARAM id = 0;
  UrlLoaderOptions options;

  std::mutex lock;
  bool cancelled = false;
  bool finished = false;
  bool ok = false;
  std::string error;
  std::vector<uint8_t> bytes;
};

namespace {

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h) : h_(h) {}
  ~InternetHandle() {
    if (h_) InternetCloseHandle(h_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

std::string LastError(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

bool Cancelled(UrlLoader::State& s) {
  std::lock_guard<std::mutex> g(s.lock);
  return s.cancelled;
}

// Fetches into `out`; returns an empty string on success, otherwise why it failed.
std::string Fetch(UrlLoader::State& s, std::vector<uint8_t>& out) {
  const ULONGLONG deadline = GetTickCount64() + s.options.TimeoutMs;
  InternetHandle session(InternetOpenW(L"Veldrin", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return LastError("InternetOpen");
  DWORD timeout = s.options.TimeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_SEND_TIMEOUT})
    InternetSetOptionW(session.get(), option, &timeout, sizeof timeout);
  InternetHandle request(InternetOpenUrlW(
      session.get(), s.url.c_str(), nullptr, 0,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
          INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH,
      0));
  if (!request) return LastError("InternetOpenUrl");

  DWORD status = 0, size = sizeof status;
  if (HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                     &size, nullptr) &&
      (status < 200 || status > 299))
    return "HTTP status " + std::to_string(status);
  DWORD length = 0;
  size = sizeof length;
  if (HttpQueryInfoW(request.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length,
                     &size, nullptr) &&
      length > s.options.MaxBytes)
    return "movie larger than the download limit";

  std::vector<uint8_t> chunk(64 * 1024);
  for (;;) {
    if (Cancelled(s)) return "cancelled";
    if (GetTickCount64() > deadline) return "download timed out";
    DWORD got = 0;
    if (!InternetReadFile(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got))
      return LastError("InternetReadFile");
    if (got == 0) return {};
    if (out.size() + got > s.options.MaxBytes) return "movie larger than the download limit";
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
}

void Run(std::shared_ptr<UrlLoader::State> s) {
  std::vector<uint8_t> bytes;
  std::string error;
  try {
    error = Fetch(*s, bytes);
  } catch (const std::exception& e) {  // out of memory, mostly: the download just fails
    error = e.what();
  }
  std::lock_guard<std::mutex> g(s->lock);
  if (s->cancelled) return;
  s->finished = true;
  s->ok = error.empty();
  s->error = std::move(error);
  s->bytes = std::move(bytes);
  PostMessageW(s->window, s->message, s->id, 0);
}

}  // namespace

UrlLoader::UrlLoader(const std::wstring& url, HWND window, UINT message, WPARAM id,
                     const UrlLoaderOptions& options)
    : FState(std::make_shared<State>()), FId(id) {
  FState->url = url;
  FState->window = window;
  FState->message = message;
  FState->id = id;
  FState->options = options;
  std::thread(Run, FState).detach();
}

UrlLoader::~UrlLoader() {
  std::lock_guard<std::mutex> g(FState->lock);
  FState->cancelled = true;
}

bool UrlLoader::Finished() const {
  std::lock_guard<std::mutex> g(FState->lock);
  return FState->finished;
}

bool UrlLoader::Succeeded() const {
  std::lock_guard<std::mutex> g(FState->lock);
  return FState->finished && FState->ok;
}

std::string UrlLoader::Error() const {
  std::lock_guard<std::mutex> g(FState->lock);
  return FState->error;
}

std::vector<uint8_t> UrlLoader::TakeBytes() {
  std::lock_guard<std::mutex> g(FState->lock);
  return std::move(FState->bytes);
}

bool IsDownloadUrl(const std::wstring& name) {
  std::wstring lower;
  for (wchar_t c : name.substr(0, 8)) lower += static_cast<wchar_t>(std::towlower(c));
  size_t hostStart;
  if (lower.starts_with(L"http://")) {
    hostStart = 7;
  } else if (lower.starts_with(L"https://")) {
    hostStart = 8;
  } else {
    return false;
  }
  size_t hostEnd = name.find_first_of(L"/?#", hostStart);
  if (hostEnd == std::wstring::npos) hostEnd = name.size();
  return hostEnd > hostStart;
}
