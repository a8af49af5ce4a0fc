// The movie search thread.
#include "FolderSearch.h"

namespace vd {

namespace {

bool EndsWithSwf(const std::wstring& name) {
  return name.size() >= 4 &&
         CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".swf", 4, TRUE) == CSTR_EQUAL;
}

}  // namespace

TFolderSearch::TFolderSearch(std::wstring Folder, HWND Notify, UINT Message)
    : FNotify(Notify), FMessage(Message) {
  FThread = std::thread([this, folder = std::move(Folder)] { Run(folder); });
}

TFolderSearch::~TFolderSearch() {
  FCancel = true;
  if (FThread.joinable()) FThread.join();
}

std::vector<std::wstring> TFolderSearch::Take() {
  std::lock_guard<std::mutex> lock(FLock);
  FPosted = false;
  std::vector<std::wstring> out;
  out.swap(FPending);
  return out;
}

std::wstring TFolderSearch::CurrentFolder() {
  std::lock_guard<std::mutex> lock(FLock);
  return FCurrent;
}

void TFolderSearch::Notify() {
  // One message in the queue is enough: taking the results empties everything found so far.
  if (!FPosted.exchange(true)) PostMessageW(FNotify, FMessage, 0, 0);
}

void TFolderSearch::Run(const std::wstring& Folder) {
  if (!Folder.empty()) Walk(Folder.back() == L'\\' ? Folder : Folder + L'\\');
  FFinished = true;
  // The end is always reported, even when nothing new was found since the last batch.
  FPosted = false;
  Notify();
}

void TFolderSearch::Walk(const std::wstring& Folder) {
  if (FCancel) return;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FCurrent = Folder;
  }
  Notify();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((Folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (EndsWithSwf(name)) {
      std::lock_guard<std::mutex> lock(FLock);
      FPending.push_back(Folder + name);
      ++FFound;
    }
    // Junctions and symbolic links are not followed: one pointing back up the tree would
    // make the search endless.
    const bool subfolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                           !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (subfolder && name != L"." && name != L"..") Walk(Folder + name + L'\\');
  } while (!FCancel && FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace vd
