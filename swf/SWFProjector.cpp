// Projector executables: a player stub, the movie, ProjectorMagic and the movie length.
#include <vector>

#include "swf/SWFFile.h"

namespace vd {

namespace {

// Copies exactly `count` bytes from the current position of `src` to the current position of
// `dst`, through a 64 KiB buffer. Each pass moves min(count, 65536) bytes, so 150000 bytes go as
// 65536, 65536 and 18928.
void CopyBytes(File& src, File& dst, uint64_t count) {
  std::vector<uint8_t> buf(1 << 16);
  while (count > 0) {
    size_t n = size_t(std::min<uint64_t>(count, buf.size()));
    src.readExact(buf.data(), n);
    dst.write(buf.data(), n);
    count -= n;
  }
}

// Little-endian, the byte order the trailer uses: ProjectorMagic is stored as 56 34 12 FA.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ExtractSWFFromEXE(const Path& exeName, const Path& swfName, bool* written) {
  if (written) *written = false;
  File exe(exeName, OpenMode::Read, Share::DenyAll);
  uint64_t size = exe.size();
  uint8_t trailer[8] = {};
  if (size >= 8) {
    exe.seek(size - 8);
    exe.readExact(trailer, 8);
  }
  // A file under 8 bytes keeps the zeroed trailer, which cannot equal the non-zero magic, so
  // nothing is written and only an existing `swfName` can make the result true.
  if (size >= 8 && GetU32(trailer) == ProjectorMagic) {
    uint64_t len = GetU32(trailer + 4);
    // The movie and the trailer must both fit in the file. With size 100 and a stored length 93,
    // 93 + 8 = 101 > 100, so this throws before the side file exists. The sum is done in 64 bits,
    // so a length near 2^32 cannot wrap.
    if (len + 8 > size) throw EVeldrinError(kStreamReadError);
    SideFile out(swfName);
    // The movie ends where the trailer starts, so it begins `len` bytes before the last 8.
    exe.seek(size - 8 - len);
    CopyBytes(exe, out.file(), len);
    exe.close();
    // Commit comes after the copy, so a copy that throws leaves `swfName` as it was.
    out.commit();
    if (written) *written = true;
  }
  return FileExists(swfName);
}

bool BuildEXEFromSWF(const Path& swfName, const Path& stubName, const Path& exeName,
                     bool* written) {
  if (written) *written = false;
  TSWFHeader h;
  // A file that is not a valid movie writes nothing; the result then only reports whether
  // `exeName` already exists.
  if (ReadSWFHeader(swfName, h)) {
    File stub(stubName, OpenMode::Read, Share::DenyWrite);
    File movie(swfName, OpenMode::Read, Share::DenyAll);
    uint64_t len = movie.size();
    // The trailer stores the length in 32 bits.
    if (len > 0xFFFFFFFFull) throw EVeldrinError("Movie too large for a projector");
    SideFile out(exeName);
    CopyBytes(stub, out.file(), stub.size());
    CopyBytes(movie, out.file(), len);
    uint8_t trailer[8];
    PutU32(trailer, ProjectorMagic);
    PutU32(trailer + 4, uint32_t(len));
    out.file().write(trailer, 8);
    stub.close();
    movie.close();
    out.commit();
    if (written) *written = true;
  }
  return FileExists(exeName);
}

}  // namespace vd
