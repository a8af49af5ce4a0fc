#include "flash/FolderLoadHost.h"

#include <fstream>
#include <system_error>

namespace flash {

namespace fs = std::filesystem;

FolderLoadHost::FolderLoadHost(const fs::path& folder, LoadHost* network) : network_(network) {
  if (folder.empty()) return;  // no folder: no file loads
  std::error_code ec;
  folder_ = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(folder_, ec)) folder_.clear();
}

fs::path FolderLoadHost::resolve(const LoadRequest& request) const {
  if (folder_.empty()) return {};
  fs::path p;
  if (request.kind == LoadRequest::Kind::File) {
    // The path was vetted: relative, no dot parts, no drive, no colon.
    p = folder_ / fs::path(std::u8string(request.location.begin(), request.location.end()));
  } else if (request.kind == LoadRequest::Kind::FileUrl) {
    p = fs::path(std::u8string(request.location.begin(), request.location.end()));
    if (!p.is_absolute()) return {};
  } else {
    return {};
  }
  std::error_code ec;
  fs::path real = fs::canonical(p, ec);  // links resolved; fails for missing files
  if (ec) return {};
  // Inside the folder: the folder's parts are a prefix of the file's.
  auto f = folder_.begin(), r = real.begin();
  for (; f != folder_.end(); ++f, ++r)
    if (r == real.end() || *f != *r) return {};
  if (r == real.end()) return {};  // the folder itself
  return real;
}

void FolderLoadHost::fetch(const LoadRequest& request, LoadDone done) {
  LoadResponse response;
  if (request.kind == LoadRequest::Kind::Http) {
    if (network_) return network_->fetch(request, std::move(done));
    response.status = LoadResponse::Status::Illegal;
    return done(std::move(response));
  }
  fs::path file = resolve(request);
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) return done(std::move(response));
  uintmax_t size = fs::file_size(file, ec);
  if (ec || (request.maxBytes && size > request.maxBytes)) return done(std::move(response));
  std::ifstream in(file, std::ios::binary);
  response.data.resize((size_t)size);
  if (size && !in.read(reinterpret_cast<char*>(response.data.data()), (std::streamsize)size))
    return done(LoadResponse{});
  response.status = LoadResponse::Status::Ok;
  done(std::move(response));
}

}  // namespace flash
