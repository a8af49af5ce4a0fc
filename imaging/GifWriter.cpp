// GIF89a container and LZW compression.
#include "imaging/GifWriter.h"

#include <array>
#include <stdexcept>
#include <string>

#include "imaging/ColorQuantizer.h"

namespace vd::imaging {
namespace {

// Codes never exceed 12 bits, so at most 4096 codes exist, clear and end codes included.
constexpr int kMaxCodeBits = 12;
constexpr int kTableLimit = 1 << kMaxCodeBits;

// Packs variable-width codes least significant bit first into the caller's vector; after each Put
// fewer than 8 bits stay pending, so a 12-bit code fits the 32-bit accumulator.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(unsigned code, int bits) {
    acc_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  // Writes leftover bits as one last byte, zero-padded in its high bits; meant to follow the end
  // code.
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    count_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint32_t acc_ = 0;
  int count_ = 0;
};

// Open-addressing map from (prefix code, next index) to the code of that string.
// Twice the table limit keeps probes short; clearing it is cheap, which matters
// because large images clear the LZW table hundreds of times.
class CodeTable {
 public:
  CodeTable() { Clear(); }
  void Clear() { keys_.fill(-1); }
  // Linear probing ends at the first empty slot, giving -1 for a miss; keys are (prefix << 8) |
  // index with prefix below 4096, never negative, so -1 can mark empty.
  int Find(int key) const {
    for (std::size_t slot = Hash(key);; slot = (slot + 1) & kMask) {
      if (keys_[slot] == key) return codes_[slot];
      if (keys_[slot] < 0) return -1;
    }
  }
  // Does not look for an existing key; the encoder inserts only after Find missed. Fewer than 4096
  // inserts happen between clears, so a free slot among the 8192 always exists.
  void Insert(int key, int code) {
    std::size_t slot = Hash(key);
    while (keys_[slot] >= 0) slot = (slot + 1) & kMask;
    keys_[slot] = key;
    codes_[slot] = static_cast<std::int16_t>(code);
  }

 private:
  static constexpr std::size_t kSize = 2 * kTableLimit;
  static constexpr std::size_t kMask = kSize - 1;
  // Keeps 13 bits of the 32-bit product, matching the 8192 slots.
  static std::size_t Hash(int key) {
    return (static_cast<std::uint32_t>(key) * 2654435761u >> 19) & kMask;
  }
  std::array<std::int32_t, kSize> keys_;
  std::array<std::int16_t, kSize> codes_{};
};

void PutLe16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void CheckSize(int width, int height) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    throw std::invalid_argument("GIF image size out of range: " + std::to_string(width) + "x" +
                                std::to_string(height));
}

}  // namespace

// Example: minCodeSize 2 gives clear code 4, end code 5, first free code 6 and 3-bit codes; empty
// input yields just a clear and an end code.
std::vector<std::uint8_t> LzwEncode(const std::vector<std::uint8_t>& indices, int minCodeSize) {
  if (minCodeSize < 2 || minCodeSize > 8)
    throw std::invalid_argument("LZW minimum code size must be 2..8");
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  std::vector<std::uint8_t> out;
  BitWriter bits(out);
  CodeTable table;
  int codeSize = minCodeSize + 1;
  int nextCode = endCode + 1;

  auto checkIndex = [clearCode](std::uint8_t index) {
    if (index >= clearCode) throw std::invalid_argument("pixel index outside the colour table");
    return static_cast<int>(index);
  };

  bits.Put(clearCode, codeSize);
  if (!indices.empty()) {
    int prefix = checkIndex(indices[0]);
    for (std::size_t i = 1; i < indices.size(); ++i) {
      const int index = checkIndex(indices[i]);
      const int key = (prefix << 8) | index;
      const int code = table.Find(key);
      if (code >= 0) {
        prefix = code;
        continue;
      }
      bits.Put(prefix, codeSize);
      // The decoder adds its entry for this code one step later, so the width
      // grows once the table holds 1 << codeSize entries before this addition.
      if (nextCode >= (1 << codeSize) && codeSize < kMaxCodeBits) ++codeSize;
      // Once nextCode reaches 4095 no entry is added: a clear code goes out at the current width,
      // and the width and next code return to their starting values.
      if (nextCode < kTableLimit - 1) {
        table.Insert(key, nextCode++);
      } else {
        bits.Put(clearCode, codeSize);
        table.Clear();
        codeSize = minCodeSize + 1;
        nextCode = endCode + 1;
      }
      prefix = index;
    }
    // Writes the string still pending after the last index and repeats the loop's width check
    // before the end code.
    bits.Put(prefix, codeSize);
    if (nextCode >= (1 << codeSize) && codeSize < kMaxCodeBits) ++codeSize;
  }
  bits.Put(endCode, codeSize);
  bits.Flush();
  return out;
}

std::vector<std::uint8_t> EncodeIndexedGif(const IndexedImage& image) {
  CheckSize(image.Width, image.Height);
  const std::size_t colours = image.Palette.size();
  if (colours < 1 || colours > 256)
    throw std::invalid_argument("GIF palette must have 1..256 colours");
  if (image.Indices.size() != static_cast<std::size_t>(image.Width) * image.Height)
    throw std::invalid_argument("GIF index buffer does not match the image size");
  // Smallest power of two holding the palette, at least 2: 5 colours give tableBits 3, an 8-entry
  // table whose 3 spare entries are written as black.
  int tableBits = 1;
  while ((std::size_t{1} << tableBits) < colours) ++tableBits;
  // Stricter than LzwEncode's own check, which only bounds indices by 1 << minCodeSize.
  for (std::uint8_t index : image.Indices)
    if (index >= colours) throw std::invalid_argument("pixel index outside the colour table");

  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, image.Width);
  PutLe16(out, image.Height);
  // Global table flag, colour resolution and table size, the last two stored as tableBits - 1;
  // tableBits 3 gives 0xA2.
  out.push_back(static_cast<std::uint8_t>(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
  out.push_back(0);  // background colour index
  out.push_back(0);  // square pixels
  for (int i = 0; i < (1 << tableBits); ++i) {
    const std::uint32_t rgb = i < static_cast<int>(colours) ? image.Palette[i] : 0;
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));
    out.push_back(static_cast<std::uint8_t>(rgb));
  }
  out.push_back(0x2C);  // image descriptor: whole screen, no local table, not interlaced
  PutLe16(out, 0);
  PutLe16(out, 0);
  PutLe16(out, image.Width);
  PutLe16(out, image.Height);
  out.push_back(0);
  // A 1-bit table is raised to 2, the lowest minimum code size LzwEncode accepts.
  const int minCodeSize = tableBits < 2 ? 2 : tableBits;
  out.push_back(static_cast<std::uint8_t>(minCodeSize));
  const std::vector<std::uint8_t> data = LzwEncode(image.Indices, minCodeSize);
  // Sub-blocks of at most 255 bytes, each after its length byte: 600 bytes become 255, 255 and 90.
  for (std::size_t pos = 0; pos < data.size(); pos += 255) {
    const std::size_t n = data.size() - pos < 255 ? data.size() - pos : 255;
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + pos, data.begin() + pos + n);
  }
  out.push_back(0);     // end of image data
  out.push_back(0x3B);  // trailer
  return out;
}

std::vector<std::uint8_t> EncodeGif(const BgraImage& image) {
  return EncodeIndexedGif(QuantizeColors(image));
}

}  // namespace vd::imaging
