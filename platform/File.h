// The few file operations the file library needs, with one implementation per platform
// (Win32 and POSIX). Paths are std::filesystem::path (UTF-16 on Windows); failures throw
// EVeldrinError with the file name and the system's reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace vd {

using Path = std::filesystem::path;

enum class OpenMode {
  Read,       // existing file, read only
  ReadWrite,  // existing file, read and write
  Create      // new or truncated file, write (and read)
};

enum class Share {
  DenyWrite,  // others may read while it is open
  DenyAll     // nobody else may open it
};

class File {
 public:
  File(const Path& path, OpenMode mode, Share share);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes; returns how many were read (0 at the end).
  size_t read(void* buf, size_t n);
  // Reads exactly n bytes or throws "Stream read error".
  void readExact(void* buf, size_t n);
  // Writes all n bytes or throws.
  void write(const void* buf, size_t n);
  void seek(uint64_t pos);
  uint64_t position() const;
  uint64_t size() const;
  // Pushes written data to the disk (needed before a file replaces another).
  void flush();
  void close();
  const Path& path() const { return path_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Path path_;
};

bool FileExists(const Path& path);
// Deletes a file; a missing file is not an error.
void DeleteFileIfExists(const Path& path);
// Renames without replacing; false when the target exists or the rename is refused.
bool RenameNoReplace(const Path& from, const Path& to);
// Replaces `to` by `from` in one step, written through to the disk: afterwards `to` is
// either the old file or the complete new one, never a mix.
void ReplaceFileAtomic(const Path& from, const Path& to);

// A file of our own beside `target` (same folder, so the final rename stays on one
// volume); deleted by the destructor unless commit() moved it over the target.
class SideFile {
 public:
  explicit SideFile(const Path& target);
  ~SideFile();
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  File& file() { return *file_; }
  const Path& path() const { return side_; }
  // Flushes, closes and moves the new file over the target.
  void commit();

 private:
  Path target_, side_;
  std::unique_ptr<File> file_;
  bool committed_ = false;
};

std::string PathToUtf8(const Path& p);

}  // namespace vd
