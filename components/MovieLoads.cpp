#include "MovieLoads.h"

#include <atomic>
#include <utility>

#include "UrlLoader.h"
#include "ui/Text.h"

namespace {
constexpr size_t kMaxDownloads = 16;  // at once, per movie
// Ids stay unique across movies: a message of a replaced movie's download matches nothing.
std::atomic<WPARAM> gNextId{1};
}  // namespace

MovieLoads::MovieLoads(const std::filesystem::path& folder, HWND window, UINT message)
    : FFiles(folder), FWindow(window), FMessage(message) {}

MovieLoads::~MovieLoads() = default;  // running downloads are cancelled and post nothing

void MovieLoads::fetch(const flash::LoadRequest& request, flash::LoadDone done) {
  if (request.kind != flash::LoadRequest::Kind::Http) return FFiles.fetch(request, std::move(done));
  flash::LoadResponse failed;
  // The downloader sends GET requests only: POST data would be lost, so such loads fail.
  if (request.post || !FWindow || FRunning.size() >= kMaxDownloads ||
      !IsDownloadUrl(ui::Utf8ToWide(request.location))) {
    failed.status = flash::LoadResponse::Status::Illegal;
    return done(std::move(failed));
  }
  UrlLoaderOptions options;
  if (request.maxBytes) options.MaxBytes = request.maxBytes;
  const WPARAM id = gNextId++;
  Running r;
  r.loader = std::make_unique<UrlLoader>(ui::Utf8ToWide(request.location), FWindow, FMessage, id, options);
  r.done = std::move(done);
  FRunning.emplace(id, std::move(r));
}

void MovieLoads::DownloadDone(WPARAM id) {
  auto it = FRunning.find(id);
  if (it == FRunning.end()) return;
  Running r = std::move(it->second);
  FRunning.erase(it);
  flash::LoadResponse response;
  if (r.loader->Succeeded()) {
    response.status = flash::LoadResponse::Status::Ok;
    response.data = r.loader->TakeBytes();
  }
  r.done(std::move(response));
}
