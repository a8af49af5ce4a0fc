// Straightforward GIF decoding after the GIF89a document, written apart from the encoder.
#include "GifDecoder.h"

#include <stdexcept>

namespace vd::imaging::test {

// Decodes GIF LZW: codes are packed from the low bit up and start one bit wider than minCodeSize.
// With minCodeSize 2, clear is 4, end is 5, codes start at 3 bits, and new entries start at 6. It
// returns at the end code and throws if the data runs out first.
std::vector<std::uint8_t> LzwDecode(const std::vector<std::uint8_t>& data, int minCodeSize) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<std::vector<std::uint8_t>> table;
  auto reset = [&] {
    // The clear and end slots are empty vectors, so a data code naming either of them is caught as
    // naming no entry.
    table.assign(clear + 2, {});
    for (int i = 0; i < clear; ++i) table[i] = {static_cast<std::uint8_t>(i)};
  };
  reset();
  int size = minCodeSize + 1, prev = -1;
  std::size_t bitPos = 0;
  std::vector<std::uint8_t> out;
  for (;;) {
    // Checked before reading, so a stream with no end code throws instead of reading past the
    // data.
    if (bitPos + size > data.size() * 8) throw std::runtime_error("LZW data ends without end code");
    int code = 0;
    // Bit b of the code comes from bit bitPos%8 of byte bitPos/8, so a code can span two bytes.
    for (int b = 0; b < size; ++b, ++bitPos) code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << b;
    if (code == clear) {
      reset();
      size = minCodeSize + 1;
      prev = -1;
      continue;
    }
    if (code == end) return out;
    std::vector<std::uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[code];
      if (entry.empty()) throw std::runtime_error("LZW code names no entry");
    } else if (code == static_cast<int>(table.size()) && prev >= 0) {
      entry = table[prev];
      entry.push_back(table[prev][0]);
    } else {
      throw std::runtime_error("LZW code out of range");
    }
    out.insert(out.end(), entry.begin(), entry.end());
    // Adds the previous string plus this entry's first byte, up to 4096 entries. When the table
    // reaches 2^size, codes widen by one bit, to at most 12. With minCodeSize 2, the eighth entry
    // makes codes 4 bits wide.
    if (prev >= 0 && table.size() < 4096) {
      std::vector<std::uint8_t> added = table[prev];
      added.push_back(entry[0]);
      table.push_back(added);
      if (table.size() == (1u << size) && size < 12) ++size;
    }
    prev = code;
  }
}

std::vector<std::uint32_t> DecodedGif::Rgb() const {
  std::vector<std::uint32_t> rgb;
  // at() throws if an index points past the palette, so a bad index fails instead of reading past
  // the palette.
  for (std::uint8_t i : Indices) rgb.push_back(Palette.at(i));
  return rgb;
}

// Reads the header, the screen descriptor and a required global table, then walks the blocks until
// the trailer. Extensions are skipped, and each image replaces Indices, so only the last one is
// kept.
DecodedGif DecodeGif(const std::vector<std::uint8_t>& f) {
  std::size_t pos = 0;
  auto byte = [&]() -> int {
    if (pos >= f.size()) throw std::runtime_error("GIF truncated");
    return f[pos++];
  };
  auto le16 = [&] {
    int lo = byte();
    return lo | (byte() << 8);
  };
  DecodedGif gif;
  for (int i = 0; i < 6; ++i) gif.Signature.push_back(static_cast<char>(byte()));
  gif.Width = le16();
  gif.Height = le16();
  const int flags = byte();
  // The background colour index and the aspect byte are read and ignored.
  byte();
  byte();
  if (!(flags & 0x80)) throw std::runtime_error("no global colour table");
  // The table holds 2 << (flags & 7) entries; for example, flags & 7 of 1 gives 4 colours, 3 bytes
  // each.
  for (int i = 0; i < (2 << (flags & 7)); ++i) {
    const std::uint32_t r = byte(), g = byte(), b = byte();
    gif.Palette.push_back(r << 16 | g << 8 | b);
  }
  for (;;) {
    const int block = byte();
    if (block == 0x3B) break;
    if (block == 0x21) {  // extension: label, then sub-blocks
      byte();
      // Sub-blocks are skipped by moving pos without a check. An overrun is still caught, because
      // the next byte() throws once pos reaches the end.
      for (int n = byte(); n != 0; n = byte()) pos += n;
      continue;
    }
    if (block != 0x2C) throw std::runtime_error("unexpected GIF block");
    // The image's left, top, width and height are skipped; only the screen size is reported.
    for (int i = 0; i < 4; ++i) le16();
    // In the packed byte, 0x80 marks a local colour table and 0x40 marks interlacing. Neither is
    // handled, so both are refused.
    if (byte() & 0xC0) throw std::runtime_error("local table or interlace not expected");
    const int minCodeSize = byte();
    std::vector<std::uint8_t> data;
    for (int n = byte(); n != 0; n = byte())
      for (int i = 0; i < n; ++i) data.push_back(static_cast<std::uint8_t>(byte()));
    gif.Indices = LzwDecode(data, minCodeSize);
  }
  // Bytes after the trailer are an error, so the writer must end the file exactly there.
  if (pos != f.size()) throw std::runtime_error("bytes after the GIF trailer");
  return gif;
}

}  // namespace vd::imaging::test
