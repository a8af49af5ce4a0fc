// Background download of one movie over http or https: WinINet on a worker thread, a size
// cap and a deadline, and a message posted back to the window that asked once it is over.
// The GUI thread never waits on the network.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct UrlLoaderOptions {
  size_t MaxBytes = 64u << 20;
  DWORD TimeoutMs = 60000;  // whole download, connection included
};

class UrlLoader {
 public:
  // Starts at once. When the download ends (well or not) `window` receives
  // PostMessage(message, id, 0); `id` tells a stale notification from the current one.
  UrlLoader(const std::wstring& url, HWND window, UINT message, WPARAM id,
            const UrlLoaderOptions& options = {});
  // Cancels a running download without waiting for the worker: it notices, drops what it
  // has and posts nothing.
  ~UrlLoader();
  UrlLoader(const UrlLoader&) = delete;
  UrlLoader& operator=(const UrlLoader&) = delete;

  WPARAM Id() const { return FId; }
  // Valid once the message has arrived.
  bool Finished() const;
  bool Succeeded() const;
  std::string Error() const;
  // Moves the downloaded bytes out.
  std::vector<uint8_t> TakeBytes();

  // What the worker and this object share; the worker keeps it alive past this object.
  struct State;

 private:
  std::shared_ptr<State> FState;
  WPARAM FId;
};

// True for "http://host..." and "https://host..." (any letter case) with a non-empty host.
bool IsDownloadUrl(const std::wstring& name);
