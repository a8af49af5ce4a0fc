// What a movie in the control may load: files from the movie's own folder (and below), and
// http(s) URLs downloaded in the background by UrlLoader. The engine has checked every URL
// before it gets here. Download ends arrive as a window message the control passes to
// DownloadDone; the answer then waits in the player until the frame's end.
#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <memory>

#include "flash/FolderLoadHost.h"

class UrlLoader;

class MovieLoads : public flash::LoadHost {
 public:
  // `folder`: a local movie's folder, empty for a movie from the network (no file loads).
  MovieLoads(const std::filesystem::path& folder, HWND window, UINT message);
  ~MovieLoads() override;
  MovieLoads(const MovieLoads&) = delete;
  MovieLoads& operator=(const MovieLoads&) = delete;

  void fetch(const flash::LoadRequest& request, flash::LoadDone done) override;
  // `id`: the wParam of the message; unknown ids (downloads of an earlier movie) are ignored.
  void DownloadDone(WPARAM id);

 private:
  struct Running {
    std::unique_ptr<UrlLoader> loader;
    flash::LoadDone done;
  };
  flash::FolderLoadHost FFiles;
  HWND FWindow;
  UINT FMessage;
  std::map<WPARAM, Running> FRunning;
};
