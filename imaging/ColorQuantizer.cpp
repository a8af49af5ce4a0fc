// Colour reduction for GIF output: exact palettes, reserved area colours, median cut.
#include "imaging/ColorQuantizer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace vd::imaging {
namespace {

// Largest palette size; it also keeps every index within a uint8_t.
constexpr std::size_t kMaxColours = 256;
// At most this many palette entries go to area colours; the rest are shared out
// by median cut so anti-aliased edges and gradients still get a fair palette.
constexpr std::size_t kMaxReserved = 160;

struct ColourCount {
  std::uint32_t Rgb;
  std::uint64_t Count;
};

// Channel 0 is red (bits 16 to 23), 1 is green and 2 is blue; for 0x336699, channel 1 is 0x66.
int Channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF); }

// A run of the colour vector, with its total pixel count, the channel with the widest spread and
// that spread.
struct Box {
  std::size_t Begin, End;  // range in the colour vector
  std::uint64_t Count;
  int LongestChannel, Range;
};

// Ties between channels go to the earlier one, because only a strictly larger range replaces it;
// ranges 40, 40 and 10 pick channel 0.
Box MakeBox(const std::vector<ColourCount>& colours, std::size_t begin, std::size_t end) {
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  std::uint64_t count = 0;
  for (std::size_t i = begin; i < end; ++i) {
    count += colours[i].Count;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], Channel(colours[i].Rgb, c));
      hi[c] = std::max(hi[c], Channel(colours[i].Rgb, c));
    }
  }
  Box box{begin, end, count, 0, hi[0] - lo[0]};
  for (int c = 1; c < 3; ++c)
    if (hi[c] - lo[c] > box.Range) box = Box{begin, end, count, c, hi[c] - lo[c]};
  return box;
}

// Takes the count-weighted average of each channel, rounded to nearest. Every box holds at least
// one colour counted once or more, so Count is never zero.
std::uint32_t Mean(const std::vector<ColourCount>& colours, const Box& box) {
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::size_t i = box.Begin; i < box.End; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += Channel(colours[i].Rgb, c) * colours[i].Count;
  std::uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c)
    rgb = (rgb << 8) | static_cast<std::uint32_t>((sum[c] + box.Count / 2) / box.Count);
  return rgb;
}

// Heckbert's median cut over a weighted colour list: repeatedly halves (by pixel
// count) the box whose pixels spread most along its longest channel.
std::vector<std::uint32_t> MedianCut(std::vector<ColourCount> colours, std::size_t slots) {
  std::vector<std::uint32_t> palette;
  if (colours.empty() || slots == 0) return palette;
  std::vector<Box> boxes = {MakeBox(colours, 0, colours.size())};
  while (boxes.size() < slots) {
    auto best = boxes.end();
    std::uint64_t bestScore = 0;
    for (auto it = boxes.begin(); it != boxes.end(); ++it) {
      // The score is range squared times pixel count. Boxes with one colour or no spread are never
      // split, so the loop can end with fewer entries than slots.
      const std::uint64_t score = static_cast<std::uint64_t>(it->Range) * it->Range * it->Count;
      if (it->End - it->Begin > 1 && it->Range > 0 && score > bestScore)
        best = it, bestScore = score;
    }
    if (best == boxes.end()) break;
    const Box box = *best;
    const int c = box.LongestChannel;
    // Boxes never overlap, so sorting only this box's range leaves every other box intact.
    std::sort(colours.begin() + box.Begin, colours.begin() + box.End,
              [c](const ColourCount& a, const ColourCount& b) {
                return Channel(a.Rgb, c) < Channel(b.Rgb, c);
              });
    // Grows the lower half until it holds at least half the pixels, leaving at least one colour on
    // each side; counts 5, 1, 1, 1 split after the first colour.
    std::size_t split = box.Begin + 1;
    std::uint64_t below = colours[box.Begin].Count;
    while (split < box.End - 1 && below * 2 < box.Count) below += colours[split++].Count;
    *best = MakeBox(colours, box.Begin, split);
    boxes.push_back(MakeBox(colours, split, box.End));
  }
  for (const Box& box : boxes) palette.push_back(Mean(colours, box));
  return palette;
}

std::uint8_t Nearest(const std::vector<std::uint32_t>& palette, std::uint32_t rgb) {
  std::size_t best = 0;
  int bestDistance = 1 << 30;
  // Uses squared RGB distance. Ties keep the lower index, and an exact match stops the search.
  for (std::size_t i = 0; i < palette.size() && bestDistance > 0; ++i) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = Channel(palette[i], c) - Channel(rgb, c);
      distance += d * d;
    }
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace

IndexedImage QuantizeColors(const BgraImage& image) {
  if (image.Width < 1 || image.Width > 65535 || image.Height < 1 || image.Height > 65535)
    throw std::invalid_argument("image size out of range: " + std::to_string(image.Width) + "x" +
                                std::to_string(image.Height));
  if (image.Pixels == nullptr) throw std::invalid_argument("image has no pixels");
  // A stride of 0 means rows are packed at width times 4 bytes.
  const std::size_t stride =
      image.Stride ? image.Stride : static_cast<std::size_t>(image.Width) * 4;
  if (stride < static_cast<std::size_t>(image.Width) * 4)
    throw std::invalid_argument("image stride is shorter than a row");

  IndexedImage result;
  result.Width = image.Width;
  result.Height = image.Height;
  std::vector<std::uint32_t> rgbs;
  rgbs.reserve(static_cast<std::size_t>(image.Width) * image.Height);
  std::unordered_map<std::uint32_t, std::uint64_t> counts;
  std::vector<std::uint32_t> firstSeen;  // keeps an exact palette in a stable order
  for (int y = 0; y < image.Height; ++y) {
    const std::uint8_t* p = image.Pixels + stride * y;
    for (int x = 0; x < image.Width; ++x, p += 4) {
      // Pixels are read as B, G, R, A bytes, and alpha is dropped.
      const std::uint32_t rgb = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      rgbs.push_back(rgb);
      if (counts[rgb]++ == 0) firstSeen.push_back(rgb);
    }
  }

  // Up to 256 distinct colours get an exact palette in first-seen order, so each pixel maps to its
  // own colour.
  if (counts.size() <= kMaxColours) {
    result.Palette = firstSeen;
  } else {
    std::vector<ColourCount> colours;
    colours.reserve(counts.size());
    for (const auto& [rgb, count] : counts) colours.push_back({rgb, count});
    std::sort(colours.begin(), colours.end(), [](const ColourCount& a, const ColourCount& b) {
      return a.Count != b.Count ? a.Count > b.Count : a.Rgb < b.Rgb;
    });
    // A colour covering at least 1/2000 of the picture is a fill, not an edge pixel.
    const std::uint64_t areaThreshold = std::max<std::uint64_t>(4, rgbs.size() / 2000);
    std::size_t reserved = 0;
    while (reserved < kMaxReserved && colours[reserved].Count >= areaThreshold) ++reserved;
    for (std::size_t i = 0; i < reserved; ++i) result.Palette.push_back(colours[i].Rgb);
    // Median cut fills the remaining slots, at least 96, from the colours that were not reserved.
    const std::vector<std::uint32_t> shared =
        MedianCut({colours.begin() + reserved, colours.end()}, kMaxColours - reserved);
    result.Palette.insert(result.Palette.end(), shared.begin(), shared.end());
  }

  std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
  indexOf.reserve(counts.size());
  if (counts.size() <= kMaxColours) {
    for (std::size_t i = 0; i < result.Palette.size(); ++i)
      indexOf[result.Palette[i]] = static_cast<std::uint8_t>(i);
  } else {
    // Each distinct colour is matched once; reserved colours match themselves at distance zero.
    for (const auto& entry : counts) indexOf[entry.first] = Nearest(result.Palette, entry.first);
  }
  result.Indices.reserve(rgbs.size());
  for (std::uint32_t rgb : rgbs) result.Indices.push_back(indexOf[rgb]);
  return result;
}

}  // namespace vd::imaging
