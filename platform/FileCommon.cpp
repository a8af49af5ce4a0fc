// Platform-independent parts of the file layer.
#include "platform/File.h"
#include "platform/Error.h"

namespace vd {

void File::readExact(void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    size_t got = read(p, n);
    if (got == 0) throw EVeldrinError(kStreamReadError);
    p += got;
    n -= got;
  }
}

std::string PathToUtf8(const Path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

SideFile::SideFile(const Path& target) : target_(target) {
  side_ = target;
  side_ += ".~vdnew";
  file_ = std::make_unique<File>(side_, OpenMode::Create, Share::DenyAll);
}

SideFile::~SideFile() {
  if (committed_) return;
  file_.reset();
  try {
    DeleteFileIfExists(side_);
  } catch (const EVeldrinError&) {
    // Nothing more can be done from a destructor; the leftover carries our own suffix
    // and is overwritten by the next attempt.
  }
}

void SideFile::commit() {
  file_->flush();
  file_->close();
  ReplaceFileAtomic(side_, target_);
  committed_ = true;
}

}  // namespace vd
