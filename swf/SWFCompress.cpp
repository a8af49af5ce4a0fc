// Compressing movies in place and patching their frame rate and background colour.
// Every replacement of a user's file goes through a complete file written beside it.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "swf/SWFFile.h"

namespace vd {

namespace {

constexpr size_t kChunk = 1 << 16;

class Deflater {
 public:
  Deflater() {
    if (deflateInit(&zs_, Z_BEST_COMPRESSION) != Z_OK) throw EVeldrinError("Error");
  }
  ~Deflater() { deflateEnd(&zs_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Feeds `in` (finish: the last piece) and hands every produced chunk to `sink`.
  template <class Sink>
  void feed(const uint8_t* in, size_t n, bool finish, Sink&& sink) {
    zs_.next_in = const_cast<Bytef*>(in);
    zs_.avail_in = uInt(n);
    uint8_t out[kChunk];
    for (;;) {
      zs_.next_out = out;
      zs_.avail_out = sizeof out;
      int rc = deflate(&zs_, finish ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) throw EVeldrinError("Error");
      size_t have = sizeof out - zs_.avail_out;
      if (have) sink(out, have);
      if (finish ? rc == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out != 0)) break;
    }
  }

 private:
  z_stream zs_{};
};

// Streams bytes [8, end) of `src` through level-9 deflate into `dst`.
void DeflateFileBody(File& src, File& dst) {
  Deflater d;
  src.seek(8);
  std::vector<uint8_t> buf(kChunk);
  auto sink = [&](const uint8_t* p, size_t n) { dst.write(p, n); };
  for (;;) {
    size_t got = src.read(buf.data(), buf.size());
    d.feed(buf.data(), got, got == 0, sink);
    if (got == 0) break;
  }
}

// Whether the movie file is whole: a valid header and, when compressed, a zlib stream
// that inflates to its end without error.
bool MovieIsIntact(const Path& name) {
  try {
    TSWFHeader h;
    if (!ReadSWFHeader(name, h)) return false;
    if (!h.Compressed) return true;
    File f(name, OpenMode::Read, Share::DenyWrite);
    f.seek(8);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    std::vector<uint8_t> in(kChunk), out(kChunk);
    int rc = Z_OK;
    while (rc == Z_OK || rc == Z_BUF_ERROR) {
      if (zs.avail_in == 0) {
        size_t got = f.read(in.data(), in.size());
        if (got == 0) break;
        zs.next_in = in.data();
        zs.avail_in = uInt(got);
      }
      zs.next_out = out.data();
      zs.avail_out = uInt(out.size());
      rc = inflate(&zs, Z_NO_FLUSH);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
  } catch (const EVeldrinError&) {
    return false;
  }
}

}  // namespace

std::vector<uint8_t> DeflateStream(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  out.reserve(data.size() / 2 + 64);
  Deflater d;
  auto sink = [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); };
  size_t pos = 0;
  do {
    size_t n = std::min(kChunk, data.size() - pos);
    d.feed(data.data() + pos, n, pos + n == data.size(), sink);
    pos += n;
  } while (pos < data.size());
  return out;
}

bool CompressSWF(const Path& fileName) {
  TSWFHeader h;
  Path leftover = fileName;
  leftover += ".tmp";
  bool compress = ReadSWFHeader(fileName, h) && h.Version >= 6 && !h.Compressed;
  // A leftover working file from an interrupted run means the state of the folder is not
  // ours to guess: compress nothing until it is sorted out below.
  if (compress && FileExists(leftover)) compress = false;

  if (compress) {
    File src(fileName, OpenMode::Read, Share::DenyWrite);
    SideFile out(fileName);
    uint8_t head[8] = {'C', 'W', 'S', uint8_t(h.Version), uint8_t(h.FileSize),
                       uint8_t(h.FileSize >> 8), uint8_t(h.FileSize >> 16),
                       uint8_t(h.FileSize >> 24)};
    out.file().write(head, sizeof head);
    DeflateFileBody(src, out.file());
    src.close();
    out.commit();
  }

  // Tidy a leftover working file: put it back when the movie is gone, drop it only when
  // the movie beside it is whole, and otherwise keep both for the user.
  if (FileExists(leftover)) {
    if (!FileExists(fileName))
      RenameNoReplace(leftover, fileName);
    else if (MovieIsIntact(fileName))
      DeleteFileIfExists(leftover);
  }

  TSWFHeader after;
  return ReadSWFHeader(fileName, after) && after.Compressed;
}

int32_t StrToIntDef(const std::string& text, int32_t def) {
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return def;
  int64_t v = 0;
  for (; i < n; ++i) {
    int digit;
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (std::isdigit(ch)) digit = ch - '0';
    else if (base == 16 && std::isxdigit(ch)) digit = std::tolower(ch) - 'a' + 10;
    else return def;
    v = v * base + digit;
    if (v > (base == 16 ? int64_t(UINT32_MAX) : int64_t(INT32_MAX) + (neg ? 1 : 0))) return def;
  }
  if (base == 16) v = int32_t(uint32_t(v));
  return int32_t(neg ? -v : v);
}

void PatchMovieProperties(const Path& fileName, const std::string& frameRateText, uint32_t color) {
  File f(fileName, OpenMode::ReadWrite, Share::DenyAll);
  uint8_t rate = uint8_t(StrToIntDef(frameRateText, 0) & 0xFF);
  if (rate == 0) throw EVeldrinError("无效数字");

  uint8_t head[8] = {};
  size_t got = f.read(head, 8);
  TSWFHeader h;
  bool valid = ParseSWFHeader(std::span<const uint8_t>(head, got), {}, h);
  if (!valid || got < 8)
    throw EVeldrinError(PathToUtf8(fileName) + " 不是有效的Flash文件");
  bool compressed = h.Compressed;
  // The patch needs the whole body of a compressed movie, up to a sane size.
  constexpr size_t kMaxPatchBody = size_t(256) << 20;
  bool complete = false;
  std::vector<uint8_t> body = ReadSWFBody(f, compressed, compressed ? kMaxPatchBody : 64, &complete);
  if (compressed && !complete)
    throw EVeldrinError(PathToUtf8(fileName) + " 的压缩数据不完整，无法保存属性");

  // Where the frame rate and the first tag sit in the uncompressed body.
  size_t rect = body.empty() ? 0 : (5 + 4 * (body[0] >> 3) + 7) / 8;
  size_t rateAt = rect + 1, tagAt = rect + 4, rgbAt = rect + 6;
  bool shortBgTag = body.size() >= rgbAt + 3 && body[tagAt] == 0x43 && body[tagAt + 1] == 0x02;
  if (!shortBgTag)
    throw EVeldrinError(PathToUtf8(fileName) +
                        " 的第一个标记不是背景颜色标记，无法保存属性");

  uint8_t rgb[3] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)};
  if (!compressed) {
    // Four bytes inside the header: written in place, as small as a write can be.
    f.seek(8 + rateAt);
    f.write(&rate, 1);
    f.seek(8 + rgbAt);
    f.write(rgb, 3);
    f.flush();
    return;
  }
  body[rateAt] = rate;
  std::memcpy(&body[rgbAt], rgb, 3);
  std::vector<uint8_t> z = DeflateStream(body);
  SideFile out(fileName);
  out.file().write(head, 8);
  out.file().write(z.data(), z.size());
  f.close();
  out.commit();
}

}  // namespace vd
