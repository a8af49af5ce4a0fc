// POSIX implementation of the file layer (native builds: tools, tests, fuzzing).
#ifndef _WIN32
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/File.h"

namespace vd {

namespace {
// The message reads what, the quoted path and the system's reason, e.g. Cannot open file "a.swf".
// No such file or directory.
[[noreturn]] void fail(const char* what, const Path& path, int err) {
  throw EVeldrinError(std::string(what) + " \"" + PathToUtf8(path) + "\". " + std::strerror(err));
}
}  // namespace

struct File::Impl {
  int fd = -1;
};

File::File(const Path& path, OpenMode mode, Share share) : impl_(new Impl), path_(path) {
  // Create opens for reading and writing, creating or truncating the file; mode 0644 applies only
  // to a new file and is reduced by the umask.
  int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::ReadWrite ? O_RDWR
                                                                             : O_RDWR | O_CREAT | O_TRUNC;
  // O_CLOEXEC keeps the descriptor out of processes this one starts.
  impl_->fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (impl_->fd < 0)
    fail(mode == OpenMode::Create ? "Cannot create file" : "Cannot open file", path, errno);
  struct stat st {};
  // open() succeeds on a directory here, so a directory is refused now with EISDIR instead of
  // failing at its first read.
  if (::fstat(impl_->fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(impl_->fd);
    impl_->fd = -1;
    fail("Cannot open file", path, EISDIR);
  }
  // Advisory only, but it keeps two of our own processes from writing one movie at once.
  if (share == Share::DenyAll && mode != OpenMode::Read) ::flock(impl_->fd, LOCK_EX | LOCK_NB);
}

File::~File() { close(); }

// A second call does nothing, so the destructor can run after an explicit close().
void File::close() {
  if (impl_ && impl_->fd >= 0) {
    ::close(impl_->fd);
    impl_->fd = -1;
  }
}

size_t File::read(void* buf, size_t n) {
  // Interrupted reads are retried. A read may return fewer than n bytes, and 0 means end of file.
  for (;;) {
    ssize_t r = ::read(impl_->fd, buf, n);
    if (r >= 0) return size_t(r);
    if (errno != EINTR) fail("Cannot read file", path_, errno);
  }
}

void File::write(const void* buf, size_t n) {
  auto* p = static_cast<const char*>(buf);
  // write() may take only part of the buffer, so the loop advances by what was written and retries
  // interrupted calls.
  while (n > 0) {
    ssize_t r = ::write(impl_->fd, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write file", path_, errno);
    }
    p += r;
    n -= size_t(r);
  }
}

void File::seek(uint64_t pos) {
  if (::lseek(impl_->fd, off_t(pos), SEEK_SET) < 0) fail("Cannot seek in file", path_, errno);
}

uint64_t File::position() const {
  off_t p = ::lseek(impl_->fd, 0, SEEK_CUR);
  // A failed lseek reports position 0 instead of throwing.
  return p < 0 ? 0 : uint64_t(p);
}

uint64_t File::size() const {
  struct stat st {};
  if (::fstat(impl_->fd, &st) != 0) fail("Cannot read file", path_, errno);
  return uint64_t(st.st_size);
}

void File::flush() {
  // fsync waits until the file's data has reached the disk, which SideFile::commit relies on
  // before the rename.
  if (::fsync(impl_->fd) != 0) fail("Cannot write file", path_, errno);
}

bool FileExists(const Path& path) {
  struct stat st {};
  // A directory counts as not existing.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void DeleteFileIfExists(const Path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail("Cannot delete file", path, errno);
}

bool RenameNoReplace(const Path& from, const Path& to) {
  // link + unlink refuses an existing target atomically, unlike rename().
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

void ReplaceFileAtomic(const Path& from, const Path& to) {
  // rename() swaps the target in one step when both paths are on one file system, which SideFile's
  // placement beside the target ensures.
  if (::rename(from.c_str(), to.c_str()) != 0) fail("Cannot replace file", to, errno);
  // Make the rename itself durable.
  Path dir = to.has_parent_path() ? to.parent_path() : Path(".");
  // A failure to open or sync the directory is ignored; the rename has already happened.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace vd
#endif
