#include "flash/Inflate.h"

#include <zlib.h>

#include <algorithm>

namespace flash {

bool inflateZlib(std::span<const uint8_t> in, size_t maxOut, std::vector<uint8_t>& out,
                 std::string* error) {
  out.clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    if (error) *error = "zlib init failed";
    return false;
  }
  size_t inPos = 0;
  const size_t chunk = 1 << 16;
  int rc = Z_OK;
  while (true) {
    if (out.size() >= maxOut) break;
    size_t grow = std::min(chunk, maxOut - out.size());
    size_t old = out.size();
    out.resize(old + grow);
    zs.next_out = out.data() + old;
    zs.avail_out = (uInt)grow;
    if (zs.avail_in == 0 && inPos < in.size()) {
      size_t feed = std::min<size_t>(in.size() - inPos, 1u << 30);
      zs.next_in = const_cast<Bytef*>(in.data() + inPos);
      zs.avail_in = (uInt)feed;
      inPos += feed;
    }
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(old + (grow - zs.avail_out));
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inPos >= in.size()) {
      rc = Z_DATA_ERROR;
      if (error) *error = "compressed data ends early";
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      if (error) *error = zs.msg ? zs.msg : "damaged compressed data";
      break;
    }
  }
  inflateEnd(&zs);
  if (rc == Z_STREAM_END || out.size() >= maxOut) return true;
  if (error && error->empty()) *error = "damaged compressed data";
  return false;
}

}  // namespace flash
