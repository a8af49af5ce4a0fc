// Win32 implementation of the file layer.
#ifdef _WIN32
#include <windows.h>

#include "platform/Error.h"
#include "platform/File.h"

namespace vd {

namespace {
// FormatMessageW allocates the text, which is freed with LocalFree; without a system message the
// text is "Error " and the number, e.g. "Error 5".
std::string SystemReason(DWORD err) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring w = n && buf ? std::wstring(buf, n) : L"Error " + std::to_wstring(err);
  if (buf) LocalFree(buf);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ')) w.pop_back();
  // The first call only measures the UTF-8 length and the second fills the string of that size.
  int len = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), s.data(), len, nullptr, nullptr);
  return s;
}

[[noreturn]] void fail(const char* what, const Path& path, DWORD err) {
  throw EVeldrinError(std::string(what) + " \"" + PathToUtf8(path) + "\". " + SystemReason(err));
}
}  // namespace

struct File::Impl {
  HANDLE h = INVALID_HANDLE_VALUE;
};

File::File(const Path& path, OpenMode mode, Share share) : impl_(new Impl), path_(path) {
  // Create needs read access as well, because a created file is both written and read.
  DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // DenyWrite lets others only read; DenyAll shares nothing. Windows enforces this for every
  // process, unlike the POSIX lock.
  DWORD shareMode = share == Share::DenyWrite ? FILE_SHARE_READ : 0;
  // CREATE_ALWAYS truncates an existing file; the other modes fail when the file is missing.
  DWORD disposition = mode == OpenMode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
  impl_->h = CreateFileW(path.c_str(), access, shareMode, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (impl_->h == INVALID_HANDLE_VALUE)
    fail(mode == OpenMode::Create ? "Cannot create file" : "Cannot open file", path, GetLastError());
}

File::~File() { close(); }

void File::close() {
  if (impl_ && impl_->h != INVALID_HANDLE_VALUE) {
    CloseHandle(impl_->h);
    impl_->h = INVALID_HANDLE_VALUE;
  }
}

size_t File::read(void* buf, size_t n) {
  size_t total = 0;
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    // ReadFile takes a DWORD count, so requests go in pieces of at most 0x40000000 bytes (1 GiB);
    // a 3 GiB read makes three calls.
    DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n), got = 0;
    if (!ReadFile(impl_->h, p, chunk, &got, nullptr)) fail("Cannot read file", path_, GetLastError());
    // The loop stops only at end of file, so unlike the POSIX read this returns fewer than n bytes
    // only at the end.
    if (got == 0) break;
    total += got;
    p += got;
    n -= got;
  }
  return total;
}

void File::write(const void* buf, size_t n) {
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n), put = 0;
    // A write of zero bytes is treated as a failure, so the loop cannot spin without progress.
    if (!WriteFile(impl_->h, p, chunk, &put, nullptr) || put == 0)
      fail("Cannot write file", path_, GetLastError());
    p += put;
    n -= put;
  }
}

void File::seek(uint64_t pos) {
  LARGE_INTEGER li;
  li.QuadPart = LONGLONG(pos);
  if (!SetFilePointerEx(impl_->h, li, nullptr, FILE_BEGIN)) fail("Cannot seek in file", path_, GetLastError());
}

uint64_t File::position() const {
  LARGE_INTEGER zero{}, pos{};
  // As on POSIX, a failed query reports position 0 rather than throwing.
  if (!SetFilePointerEx(impl_->h, zero, &pos, FILE_CURRENT)) return 0;
  return uint64_t(pos.QuadPart);
}

uint64_t File::size() const {
  LARGE_INTEGER li{};
  if (!GetFileSizeEx(impl_->h, &li)) fail("Cannot read file", path_, GetLastError());
  return uint64_t(li.QuadPart);
}

void File::flush() {
  if (!FlushFileBuffers(impl_->h)) fail("Cannot write file", path_, GetLastError());
}

bool FileExists(const Path& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  // A directory counts as not existing.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteFileIfExists(const Path& path) {
  if (!DeleteFileW(path.c_str())) {
    DWORD err = GetLastError();
    // Both a missing file and a missing folder count as already deleted.
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) fail("Cannot delete file", path, err);
  }
}

bool RenameNoReplace(const Path& from, const Path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists, and without
  // MOVEFILE_COPY_ALLOWED it fails across volumes.
  return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

void ReplaceFileAtomic(const Path& from, const Path& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail("Cannot replace file", to, GetLastError());
}

}  // namespace vd
#endif
