// Scratch folders, a list view to drive, and file helpers for the component tests.
#include "TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace vd::test {

// The list view classes must be registered before the control is created. The frame has no
// WS_VISIBLE, so it stays hidden, and the report list view fills it as a child; if either window
// fails, the constructor throws.
ListViewWindow::ListViewWindow() {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&init);
  frame_ = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0,
                          400, 300, frame_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!frame_ || !list_) throw std::runtime_error("cannot create a list view");
}

// Destroying the frame also destroys the child list view.
ListViewWindow::~ListViewWindow() { DestroyWindow(frame_); }

// CREATE_ALWAYS empties any existing file first, and a file that cannot be created throws instead
// of letting the test go on.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a fixture file");
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

// A file that cannot be opened reads as "<missing>", so comparing it with the expected bytes fails
// and prints that text.
std::string ReadBytes(const std::wstring& path) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(GetFileSize(h, nullptr), '\0');
  DWORD read = 0;
  ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(h);
  // The string is resized to what was actually read, in case the read came up short.
  bytes.resize(read);
  return bytes;
}

// This returns true for folders as well as files.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// This throws if the folder already exists or its parent is missing.
void MakeDir(const std::wstring& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr))
    throw std::runtime_error("cannot create a fixture folder");
}

}  // namespace vd::test
