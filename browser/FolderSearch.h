// A search for movies below a folder that runs beside the window: the same files a
// playlist's AddFolder would list (every "*.swf" in the folder and its subfolders, links
// and junctions not followed), handed over in batches as they are found.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vd {

class TFolderSearch {
 public:
  // Notify receives Message (posted, at most one waiting at a time) whenever new results
  // or the end of the search are there to be taken.
  TFolderSearch(std::wstring Folder, HWND Notify, UINT Message);
  // Stops the search and waits for it.
  ~TFolderSearch();
  TFolderSearch(const TFolderSearch&) = delete;
  TFolderSearch& operator=(const TFolderSearch&) = delete;

  void Cancel() { FCancel = true; }
  bool Cancelled() const { return FCancel; }
  // Results found since the last call, in the order found.
  std::vector<std::wstring> Take();
  // The folder being read now.
  std::wstring CurrentFolder();
  bool Finished() const { return FFinished; }
  int Found() const { return FFound; }

 private:
  void Run(const std::wstring& Folder);
  void Walk(const std::wstring& Folder);
  void Notify();

  HWND FNotify;
  UINT FMessage;
  std::atomic<bool> FCancel{false}, FFinished{false}, FPosted{false};
  std::atomic<int> FFound{0};
  std::mutex FLock;
  std::vector<std::wstring> FPending;
  std::wstring FCurrent;
  std::thread FThread;
};

}  // namespace vd
