// A LoadHost over one folder: the movie's own. Relative paths and file:// URLs are read
// from that folder and its subfolders only, checked again after links are resolved; http
// requests go to an optional network loader and fail (as illegal) without one. Reads
// complete at once, inside fetch.
#pragma once
#include <filesystem>

#include "flash/LoadHost.h"

namespace flash {

class FolderLoadHost : public LoadHost {
 public:
  // `folder` empty: no file loads at all. `network`: the loader for http(s) requests, or null.
  explicit FolderLoadHost(const std::filesystem::path& folder, LoadHost* network = nullptr);
  void fetch(const LoadRequest& request, LoadDone done) override;

  // The file a request names when it lies inside the folder; empty otherwise.
  std::filesystem::path resolve(const LoadRequest& request) const;

 private:
  std::filesystem::path folder_;  // canonical; empty when the folder does not exist
  LoadHost* network_;
};

}  // namespace flash
