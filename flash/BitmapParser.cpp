#include "flash/BitmapParser.h"

#include <algorithm>

#include "flash/Inflate.h"

namespace flash {
namespace {

void appendSegments(std::span<const uint8_t> in, std::vector<uint8_t>& out, bool& inScan,
                    int* width, int* height) {
  size_t p = 0;
  if (inScan) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  while (p + 1 < in.size()) {
    if (in[p] != 0xFF) {
      // Not at a marker: garbage between segments. Keep the rest as is.
      out.insert(out.end(), in.begin() + p, in.end());
      return;
    }
    uint8_t m = in[p + 1];
    if (m == 0xFF) {
      ++p;
      continue;
    }
    if (m == 0xD8 || m == 0xD9) {  // SOI/EOI between segments: dropped
      p += 2;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      out.insert(out.end(), in.begin() + p, in.begin() + p + 2);
      p += 2;
      continue;
    }
    if (p + 4 > in.size()) break;
    size_t len = (size_t)(in[p + 2] << 8 | in[p + 3]);
    size_t end = std::min(in.size(), p + 2 + len);
    bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof && p + 9 <= in.size()) {
      if (height) *height = in[p + 5] << 8 | in[p + 6];
      if (width) *width = in[p + 7] << 8 | in[p + 8];
    }
    if (m == 0xDA) {  // start of scan: the rest is entropy-coded data
      out.insert(out.end(), in.begin() + p, in.end());
      inScan = true;
      return;
    }
    out.insert(out.end(), in.begin() + p, in.begin() + end);
    p = end;
  }
  if (p < in.size()) out.insert(out.end(), in.begin() + p, in.end());
}

bool isPng(std::span<const uint8_t> d) {
  return d.size() >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G';
}
bool isGif(std::span<const uint8_t> d) {
  return d.size() >= 6 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8';
}

void checkBudget(BitmapContext& ctx, int w, int h) {
  const Limits& L = *ctx.limits;
  if (w <= 0 || h <= 0) Reader::fail("bitmap has no pixels");
  if (w > L.maxBitmapSide || h > L.maxBitmapSide) Reader::fail("bitmap larger than the budget");
  uint64_t px = (uint64_t)w * (uint64_t)h;
  if (ctx.pixelsUsed + px > L.maxBitmapPixelsTotal)
    Reader::fail("bitmaps over the movie's pixel budget");
  ctx.pixelsUsed += px;
}

uint32_t premul(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  if (a == 255) return 0xFF000000u | (uint32_t)r << 16 | (uint32_t)g << 8 | b;
  auto m = [a](uint8_t c) { return (uint32_t)((c * a + 127) / 255); };
  return (uint32_t)a << 24 | m(r) << 16 | m(g) << 8 | m(b);
}

// Lossless2 pixels are stored premultiplied; a colour above its alpha is damage, clamp it.
uint32_t clampPremul(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t)a << 24 | (uint32_t)std::min(r, a) << 16 | (uint32_t)std::min(g, a) << 8 |
         std::min(b, a);
}

std::unique_ptr<BitmapChar> parseLossless(Reader& r, int version, BitmapContext& ctx,
                                          std::string* note) {
  auto ch = std::make_unique<BitmapChar>();
  ch->id = r.u16();
  uint8_t format = r.u8();
  int w = r.u16();
  int h = r.u16();
  int colors = 0;
  if (format == 3)
    colors = r.u8() + 1;
  else if (format != 4 && format != 5)
    Reader::fail("unknown lossless bitmap format");
  if (format == 4 && version == 2) Reader::fail("15-bit format in DefineBitsLossless2");
  checkBudget(ctx, w, h);
  bool alpha = version == 2;
  size_t pal = (size_t)colors * (alpha ? 4 : 3);
  size_t rowBytes = format == 3   ? ((size_t)w + 3) & ~(size_t)3
                    : format == 4 ? ((size_t)w * 2 + 3) & ~(size_t)3
                                  : (size_t)w * 4;
  size_t need = pal + rowBytes * h;
  std::vector<uint8_t> data;
  std::string err;
  if (!inflateZlib(r.rest(), need, data, &err) || data.size() < need) {
    if (data.size() < pal) Reader::fail("damaged lossless bitmap data");
    if (note) *note = "lossless bitmap data is incomplete; missing pixels are transparent";
  }
  auto bmp = std::make_shared<Bitmap>();
  bmp->width = w;
  bmp->height = h;
  bmp->pixels.assign((size_t)w * h, 0);
  std::vector<uint32_t> palette(colors);
  for (int i = 0; i < colors; ++i) {
    const uint8_t* c = data.data() + (size_t)i * (alpha ? 4 : 3);
    palette[i] = alpha ? clampPremul(c[3], c[0], c[1], c[2]) : premul(255, c[0], c[1], c[2]);
  }
  bool opaque = true;
  for (int y = 0; y < h; ++y) {
    size_t row = pal + rowBytes * y;
    for (int x = 0; x < w; ++x) {
      uint32_t px = 0;
      if (format == 3) {
        size_t o = row + x;
        if (o >= data.size()) break;
        uint8_t idx = data[o];
        px = idx < colors ? palette[idx] : 0;
      } else if (format == 4) {
        size_t o = row + (size_t)x * 2;
        if (o + 2 > data.size()) break;
        uint16_t v = (uint16_t)(data[o] << 8 | data[o + 1]);
        auto ex = [](int c) { return (uint8_t)(c << 3 | c >> 2); };
        px = premul(255, ex((v >> 10) & 31), ex((v >> 5) & 31), ex(v & 31));
      } else {
        size_t o = row + (size_t)x * 4;
        if (o + 4 > data.size()) break;
        px = alpha ? clampPremul(data[o], data[o + 1], data[o + 2], data[o + 3])
                   : premul(255, data[o + 1], data[o + 2], data[o + 3]);
      }
      bmp->pixels[(size_t)y * w + x] = px;
    }
  }
  for (uint32_t p : bmp->pixels)
    if ((p >> 24) != 255) {
      opaque = false;
      break;
    }
  bmp->opaque = opaque;
  ch->bitmap = std::move(bmp);
  return ch;
}

}  // namespace

std::vector<uint8_t> cleanJpeg(std::span<const uint8_t> tables, std::span<const uint8_t> data,
                               int* width, int* height) {
  std::vector<uint8_t> out;
  out.reserve(tables.size() + data.size() + 2);
  out.push_back(0xFF);
  out.push_back(0xD8);
  bool inScan = false;
  if (!tables.empty()) appendSegments(tables, out, inScan, width, height);
  appendSegments(data, out, inScan, width, height);
  // The scan keeps its own EOI; a stream cut short gets one so decoders can finish.
  if (out.size() < 2 || out[out.size() - 2] != 0xFF || out.back() != 0xD9) {
    out.push_back(0xFF);
    out.push_back(0xD9);
  }
  return out;
}

std::unique_ptr<BitmapChar> parseBitmapTag(uint16_t code, Reader& r, BitmapContext& ctx,
                                           std::string* note) {
  if (code == 20) return parseLossless(r, 1, ctx, note);
  if (code == 36) return parseLossless(r, 2, ctx, note);
  auto ch = std::make_unique<BitmapChar>();
  ch->id = r.u16();
  std::span<const uint8_t> image, alphaData;
  if (code == 6) {
    image = r.rest();
  } else if (code == 21) {
    image = r.rest();
  } else {  // 35 JPEG3, 90 JPEG4
    uint32_t alphaOffset = r.u32();
    if (code == 90) r.u16();  // deblocking filter parameter: not applied
    if (alphaOffset > r.remaining()) Reader::fail("alpha data offset beyond the tag");
    image = r.bytes(alphaOffset);
    alphaData = r.rest();
  }
  if (!ctx.decoder) {
    if (note) *note = "no image decoder";
    return nullptr;
  }
  // SWF 8 allows PNG and GIF data in these tags: handed to the decoder as they are (the
  // host's decoder may know them; the JPEG cleanup would damage them).
  bool other = isPng(image) || isGif(image);
  std::vector<uint8_t> jpeg;
  if (!other) {
    int w = 0, h = 0;
    jpeg = cleanJpeg(code == 6 ? ctx.jpegTables : std::span<const uint8_t>{}, image, &w, &h);
    if (w > 0 && h > 0) {
      checkBudget(ctx, w, h);
      ctx.pixelsUsed -= (uint64_t)w * h;  // counted again below on the decoded size
    }
  }
  std::optional<Bitmap> decoded =
      ctx.decoder->decodeJpeg(other ? image : std::span<const uint8_t>(jpeg));
  if (!decoded || decoded->width <= 0 || decoded->height <= 0 ||
      decoded->pixels.size() < (size_t)decoded->width * decoded->height)
    Reader::fail(isPng(image)   ? "PNG data could not be decoded"
                 : isGif(image) ? "GIF data could not be decoded"
                                : "JPEG data could not be decoded");
  checkBudget(ctx, decoded->width, decoded->height);
  auto bmp = std::make_shared<Bitmap>(std::move(*decoded));
  if (!alphaData.empty()) {
    size_t n = (size_t)bmp->width * bmp->height;
    std::vector<uint8_t> a;
    inflateZlib(alphaData, n, a);
    if (!a.empty()) {
      if (a.size() < n && note) *note = "alpha plane is incomplete";
      bool opaque = true;
      for (size_t i = 0; i < a.size() && i < n; ++i) {
        uint32_t p = bmp->pixels[i];
        // The JPEG's colours are stored premultiplied by the plane's alpha already.
        bmp->pixels[i] = clampPremul(a[i], (p >> 16) & 255, (p >> 8) & 255, p & 255);
        if (a[i] != 255) opaque = false;
      }
      bmp->opaque = opaque;
    }
  }
  ch->bitmap = std::move(bmp);
  return ch;
}

}  // namespace flash
