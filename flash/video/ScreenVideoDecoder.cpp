/*
 * Decodes Screen Video packets into the shared picture. The four-byte header gives the block size
 * and the picture size. Each block then carries a two-byte length and, when that length is not
 * zero, a zlib stream of bottom-up pixel rows. decode keeps the grid, the picture and, for version
 * 2, each block's last inflated bytes across calls, and rebuilds them only when the grid changes,
 * so blocks of length zero keep the previous frame's pixels. Version 2 packets may carry a palette
 * first, and each of their blocks has a format byte that decodeBlockV2 reads before storeBlock
 * writes the pixels; isKeyframe walks the same layout without inflating anything.
 */
#include "flash/video/ScreenVideoDecoder.h"

#include <zlib.h>

#include <algorithm>

namespace flash::video {

namespace {

// Full alpha, so the straight and the premultiplied colour are the same value.
uint32_t opaqueRgb(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Inflates a zlib stream, optionally primed with a preset dictionary, into at most `maxOut`
// bytes. False when the stream is damaged; `out` then holds what came out before.
bool inflatePrimed(std::span<const uint8_t> in, std::span<const uint8_t> dictionary, size_t maxOut,
                   std::vector<uint8_t>& out) {
  // The vector is sized to the cap so inflate can write straight into it; it is trimmed below to
  // the bytes actually produced.
  out.assign(maxOut, 0);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = (uInt)in.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  int rc = inflate(&z, Z_NO_FLUSH);
  // A stream made with a preset dictionary stops at its header with Z_NEED_DICT; when no
  // dictionary is given, that code stays in rc and the function reports failure.
  if (rc == Z_NEED_DICT && !dictionary.empty()) {
    if (inflateSetDictionary(&z, dictionary.data(), (uInt)dictionary.size()) == Z_OK)
      rc = inflate(&z, Z_NO_FLUSH);
  }
  // avail_out counts the unused tail, so a cap of 768 with 300 bytes left over keeps 468 bytes.
  out.resize(maxOut - z.avail_out);
  inflateEnd(&z);
  // Output full before the stream's end is fine: a block never needs more.
  return rc == Z_STREAM_END || (rc == Z_OK && z.avail_out == 0) ||
         (rc == Z_BUF_ERROR && z.avail_out == 0);
}

}  // namespace

ScreenVideoDecoder::ScreenVideoDecoder(int version, const DecoderOptions& options)
    : version_(version), options_(options) {}

void ScreenVideoDecoder::reset() {
  picture_ = Picture{};
  grid_ = Grid{};
  blockData_.clear();
  paletteSet_ = false;
}

// In each header pair, the high nibble gives the block side as (nibble + 1) * 16 and the rest is a
// 12-bit size: bytes 0x31 0x40 give blocks 64 wide and a width of 0x140 = 320, which is 5 columns.
bool ScreenVideoDecoder::readGrid(std::span<const uint8_t> p, Grid& g) {
  if (p.size() < 4) return false;
  g.blockW = ((p[0] >> 4) + 1) * 16;
  g.width = (p[0] & 0x0F) << 8 | p[1];
  g.blockH = ((p[2] >> 4) + 1) * 16;
  g.height = (p[2] & 0x0F) << 8 | p[3];
  // A zero size would give zero columns or rows, so the header is refused.
  if (g.width == 0 || g.height == 0) return false;
  g.cols = (g.width + g.blockW - 1) / g.blockW;
  g.rows = (g.height + g.blockH - 1) / g.blockH;
  return true;
}

bool ScreenVideoDecoder::isKeyframe(std::span<const uint8_t> packet) const {
  Grid g;
  if (!readGrid(packet, g)) return false;
  // Version 2 has a flags byte after the header, so the block lengths start one byte later.
  size_t pos = version_ == 2 ? 5 : 4;
  if (version_ == 2 && packet.size() > 4 && (packet[4] & 1)) {  // palette block first
    if (pos + 2 > packet.size()) return false;
    pos += 2 + (packet[pos] << 8 | packet[pos + 1]);
  }
  // Every block must be present: a zero length takes the block from the previous frame, and a
  // packet that ends early cannot be judged whole.
  for (int i = 0; i < g.cols * g.rows; ++i) {
    if (pos + 2 > packet.size()) return false;
    size_t size = packet[pos] << 8 | packet[pos + 1];
    if (size == 0) return false;
    // A band of rows or a stream primed from the previous frame needs that frame.
    if (version_ == 2 && pos + 2 < packet.size() && (packet[pos + 2] & 0x05)) return false;
    pos += 2 + size;
  }
  return true;
}

// Copies decoded pixel bytes of rows [firstRow, firstRow + rowCount) of one block (rows
// counted from the block's bottom, as stored) into the picture.
void ScreenVideoDecoder::storeBlock(const Grid& g, int col, int row, int firstRow, int rowCount,
                                    std::span<const uint8_t> data, int format) {
  // Edge blocks are clipped: with 64-wide blocks in a 300-wide picture, the last column covers 300
  // - 256 = 44 pixels.
  int x0 = col * g.blockW;
  int w = std::min(g.blockW, g.width - x0);
  int bottom = row * g.blockH;  // from the picture's bottom
  int h = std::min(g.blockH, g.height - bottom);
  size_t pos = 0;
  for (int r = firstRow; r < std::min(h, firstRow + rowCount); ++r) {
    // Stored row r counts up from the picture's bottom, so it lands on picture row height - 1 -
    // (bottom + r), because pixels are kept top row first.
    uint32_t* line = &picture_.pixels[(size_t)(g.height - 1 - (bottom + r)) * g.width + x0];
    for (int x = 0; x < w; ++x) {
      if (format == 0) {  // B, G, R
        // When the data runs out, the rest of the block keeps whatever pixels it showed before.
        if (pos + 3 > data.size()) return;
        line[x] = opaqueRgb(data[pos + 2], data[pos + 1], data[pos]);
        pos += 3;
      } else {  // a 7-bit palette index, or 15-bit colour with the top bit set
        if (pos >= data.size()) return;
        uint8_t b0 = data[pos++];
        if (b0 & 0x80) {
          if (pos >= data.size()) return;
          // The 15 bits hold 5 bits each of red, green and blue; expand repeats the top bits, so
          // 31 becomes 255 and 0 stays 0.
          uint32_t c = (b0 & 0x7F) << 8 | data[pos++];
          auto expand = [](uint32_t v) { return v << 3 | v >> 2; };
          line[x] = opaqueRgb(expand(c >> 10 & 31), expand(c >> 5 & 31), expand(c & 31));
        } else {
          // Until a palette has been sent, an index shows as a grey level of twice its value, from
          // 0 to 254.
          line[x] = paletteSet_ ? palette_[b0] : opaqueRgb(b0 * 2, b0 * 2, b0 * 2);
        }
      }
    }
  }
}

bool ScreenVideoDecoder::decodeBlockV2(std::span<const uint8_t> block, const Grid& g, int col,
                                       int row, std::string& error) {
  // Blocks are indexed row-major, with rows counted from the picture's bottom as the grid is sent.
  size_t index = (size_t)row * g.cols + col;
  uint8_t format = block[0];
  // Bits 3 and 4 of the format byte give the depth; bit 2 marks a band of rows, bit 1 priming from
  // a block of this frame, and bit 0 priming from this block's own previous data.
  int depth = (format >> 3) & 3;
  bool diff = format & 4, primeCurrent = format & 2, primePrevious = format & 1;
  size_t pos = 1;
  int firstRow = 0, rowCount = g.blockH;
  // A band replaces rows firstRow up to firstRow + rowCount - 1 of the block; storeBlock leaves
  // the other rows as they were.
  if (diff) {
    if (pos + 2 > block.size()) return error = "screen video block header cut short", false;
    firstRow = block[pos];
    rowCount = block[pos + 1];
    pos += 2;
  }
  std::span<const uint8_t> dictionary;
  if (primeCurrent) {
    if (pos + 2 > block.size()) return error = "screen video block header cut short", false;
    // The source block is given as column, then row; when it falls outside the grid, the stream is
    // inflated without a dictionary.
    size_t from = (size_t)block[pos + 1] * g.cols + block[pos];
    pos += 2;
    if (from < blockData_.size()) dictionary = blockData_[from];
  } else if (primePrevious) {
    dictionary = blockData_[index];
  }
  if (depth != 0 && depth != 2) return error = "screen video block of unknown colour depth", false;
  int bytesPerPixel = depth == 0 ? 3 : 2;
  // The cap is a whole block even when only a band is replaced.
  size_t maxOut = (size_t)g.blockW * g.blockH * bytesPerPixel;
  std::vector<uint8_t> out;
  bool ok = inflatePrimed(block.subspan(pos), dictionary, maxOut, out);
  // Whatever inflated before a failure is still shown, and it is kept as this block's dictionary
  // for the next frame.
  storeBlock(g, col, row, firstRow, rowCount, out, depth == 0 ? 0 : 2);
  blockData_[index] = std::move(out);
  if (!ok) error = "screen video block is damaged";
  return ok;
}

bool ScreenVideoDecoder::decode(std::span<const uint8_t> packet, std::string& error) {
  Grid g;
  if (!readGrid(packet, g)) return error = "screen video header is damaged", false;
  // The budget is checked before anything is allocated, so with the default of 1 << 22 pixels a
  // 4095x4095 header is refused at once.
  if ((uint64_t)g.width * g.height > options_.maxPixels)
    return error = "screen video picture larger than the budget", false;
  // A changed grid, or the first packet, starts a new opaque black picture with empty block data;
  // otherwise the previous frame stays underneath.
  if (g.width != grid_.width || g.height != grid_.height || g.blockW != grid_.blockW ||
      g.blockH != grid_.blockH || picture_.pixels.empty()) {
    picture_.width = g.width;
    picture_.height = g.height;
    picture_.pixels.assign((size_t)g.width * g.height, 0xFF000000u);
    blockData_.assign((size_t)g.cols * g.rows, {});
    grid_ = g;
  }
  size_t pos = 4;
  bool ok = true;
  if (version_ == 2) {
    if (packet.size() < 5) return error = "screen video header is damaged", false;
    uint8_t flags = packet[4];
    pos = 5;
    if (flags & 1) {  // a zlib-compressed palette of B, G, R entries
      if (pos + 2 > packet.size()) return error = "screen video palette cut short", false;
      size_t size = packet[pos] << 8 | packet[pos + 1];
      pos += 2;
      if (pos + size > packet.size()) return error = "screen video palette cut short", false;
      std::vector<uint8_t> pal;
      // At most 128 entries of three bytes each; a short stream fills only the first entries, and
      // the later ones keep their earlier colours.
      inflatePrimed(packet.subspan(pos, size), {}, 128 * 3, pal);
      for (size_t i = 0; i + 2 < pal.size(); i += 3)
        palette_[i / 3] = opaqueRgb(pal[i + 2], pal[i + 1], pal[i]);
      paletteSet_ = true;
      pos += size;
    }
  }
  // Blocks come bottom row first and left to right, which matches storeBlock's bottom-up row
  // numbers.
  for (int row = 0; row < g.rows; ++row) {
    for (int col = 0; col < g.cols; ++col) {
      if (pos + 2 > packet.size()) return error = "screen video packet cut short", false;
      size_t size = packet[pos] << 8 | packet[pos + 1];
      pos += 2;
      // A zero length leaves the block as it was in the previous frame.
      if (size == 0) continue;
      if (pos + size > packet.size()) return error = "screen video block cut short", false;
      auto block = packet.subspan(pos, size);
      pos += size;
      if (version_ == 2) {
        // The block is decoded before ok is tested, so every block after a damaged one is still
        // tried; ok only records that something failed.
        ok = decodeBlockV2(block, g, col, row, error) && ok;
        continue;
      }
      std::vector<uint8_t> out;
      size_t maxOut = (size_t)g.blockW * g.blockH * 3;
      // Version 1 blocks are always whole, unprimed and 24-bit.
      if (!inflatePrimed(block, {}, maxOut, out)) {
        error = "screen video block is damaged";
        ok = false;
      }
      storeBlock(g, col, row, 0, g.blockH, out, 0);
    }
  }
  return ok;
}

}  // namespace flash::video
