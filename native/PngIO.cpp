// PNG reading and writing on libpng. libpng reports errors by longjmp; every libpng call
// sits inside a function whose only locals with destructors live in the caller, so the
// jump never skips a C++ destructor.
#include "native/PngIO.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vdnative {
namespace {

// Carries libpng's last error text from onPngError back to the caller after the longjmp.
struct ErrorSink {
  std::string message;
};

// Every libpng error, including png_error from readFromMemory and the size checks in decodeInto,
// lands here and jumps to the setjmp in decodeInto or encodeTo.
void onPngError(png_structp png, png_const_charp msg) {
  if (auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png))) sink->message = msg;
  png_longjmp(png, 1);
}

// Warnings (bad CRC in an ancillary chunk, unknown sRGB profile...) do not stop decoding.
void onPngWarning(png_structp, png_const_charp) {}

struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Comparing n with size - pos rather than pos + n with size cannot overflow, since pos never
// passes size; a short read becomes a libpng error instead of reading past the buffer.
void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "PNG data ends early");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// Everything that may longjmp lives here; `image` and `rows` are owned by the caller.
bool decodeInto(std::span<const uint8_t> data, RgbaImage& image, std::vector<png_bytep>& rows,
                ErrorSink& sink) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError,
                                           onPngWarning);
  if (!png) {
    sink.message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    sink.message = "out of memory";
    return false;
  }
  MemReader reader{data.data(), data.size(), 0};
  // Set only after both structs exist, so the error path can destroy both; image and rows are
  // caller-owned and survive the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, readFromMemory);
  // Makes png_read_info reject a header wider or taller than 16384 before any row buffer is sized.
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  // Both sides can pass and still be too large: 16384 x 16384 is 2^28 pixels, four times the 2^26
  // limit.
  if (int64_t{w} * h > kMaxPngPixels) png_error(png, "picture too large");

  // These transforms bring every colour type and depth to 8-bit RGBA: palette and grey become RGB,
  // tRNS becomes alpha, 16-bit is stripped, and the filler adds 0xFF alpha where the image has
  // none.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // With interlaced input, png_read_image then runs all passes into the full rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Confirms the transforms really gave 4 bytes per pixel before rows are pointed into image.rgba.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
    png_error(png, "unexpected row layout");

  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  rows.resize(h);
  // Row pointers aim straight into image.rgba, so libpng decodes in place without a second copy.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = image.at(0, static_cast<int>(y));
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

bool encodeTo(FILE* file, const RgbaImage& image, std::vector<png_bytep>& rows,
              ErrorSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError,
                                            onPngWarning);
  if (!png) {
    sink.message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    sink.message = "out of memory";
    return false;
  }
  // Same pattern as decodeInto; the file stays open for the caller, which closes it through its
  // unique_ptr.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Frames are written often by the harness; fast compression is plenty.
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Reads in 64 KiB chunks until fread returns 0; ferror then tells a read error from end of file,
  // and on failure out may already hold part of the file.
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.insert(out.end(), buf, buf + n);
  if (std::ferror(f.get())) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace

bool isPng(std::span<const uint8_t> data) {
  // Only the fixed 8-byte signature is checked; shorter data is never treated as PNG.
  static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data.size() >= 8 && std::memcmp(data.data(), kSig, 8) == 0;
}

RgbaImage fromSurface(const flash::Surface& s) {
  RgbaImage img;
  img.width = s.width;
  img.height = s.height;
  img.rgba.resize(static_cast<size_t>(s.width) * s.height * 4);
  for (int y = 0; y < s.height; ++y) {
    const uint32_t* row = s.pixels + static_cast<size_t>(y) * s.stride;
    for (int x = 0; x < s.width; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Un-premultiplies with rounding: a = 128, r = 64 gives (16320 + 64) / 128 = 128. Fully
      // opaque pixels pass unchanged and fully transparent ones become black.
      if (a != 0 && a != 255) {
        // Rounded division, clamped: a premultiplied channel above alpha is invalid but
        // must not wrap.
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      } else if (a == 0) {
        r = g = b = 0;
      }
      // Output bytes are R, G, B, A taken from the surface's 0xAARRGGBB words.
      uint8_t* o = img.at(x, y);
      o[0] = static_cast<uint8_t>(r);
      o[1] = static_cast<uint8_t>(g);
      o[2] = static_cast<uint8_t>(b);
      o[3] = static_cast<uint8_t>(a);
    }
  }
  return img;
}

bool writePng(const std::string& path, const RgbaImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxPngSide ||
      image.height > kMaxPngSide ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    if (error) *error = "invalid picture size for PNG output";
    return false;
  }
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<png_bytep> rows(image.height);
  // Row pointers into image for png_write_image; the cast only matches libpng's non-const row
  // type.
  for (int y = 0; y < image.height; ++y) rows[y] = const_cast<uint8_t*>(image.at(0, y));
  ErrorSink sink;
  if (!encodeTo(f.get(), image, rows, sink)) {
    if (error) *error = "cannot write " + path + ": " + sink.message;
    return false;
  }
  // release hands the FILE to fclose so the unique_ptr does not close it again, and fclose's
  // result catches write errors that only show when buffered data is flushed.
  if (std::fclose(f.release()) != 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool writeSurfacePng(const std::string& path, const flash::Surface& surface,
                     std::string* error) {
  return writePng(path, fromSurface(surface), error);
}

std::optional<RgbaImage> decodePng(std::span<const uint8_t> data, std::string* error) {
  if (!isPng(data)) {
    if (error) *error = "not a PNG file";
    return std::nullopt;
  }
  RgbaImage image;
  std::vector<png_bytep> rows;
  ErrorSink sink;
  if (!decodeInto(data, image, rows, sink)) {
    if (error) *error = "bad PNG: " + sink.message;
    return std::nullopt;
  }
  return image;
}

std::optional<RgbaImage> readPng(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes, error)) return std::nullopt;
  std::string why;
  auto img = decodePng(bytes, &why);
  // decodePng's reason is prefixed with the path; a read failure has already set error inside
  // readWholeFile.
  if (!img && error) *error = path + ": " + why;
  return img;
}

std::optional<flash::Bitmap> toBitmap(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  flash::Bitmap bm;
  bm.width = image.width;
  bm.height = image.height;
  bm.pixels.resize(static_cast<size_t>(image.width) * image.height);
  bm.opaque = true;
  for (size_t i = 0; i < bm.pixels.size(); ++i) {
    const uint8_t* p = &image.rgba[i * 4];
    uint32_t a = p[3];
    // Premultiplies with rounding: c = 200, a = 128 gives (25600 + 127) / 255 = 100.
    auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
    bm.pixels[i] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
    // The bitmap stays opaque only when every pixel has alpha 255.
    if (a != 255) bm.opaque = false;
  }
  return bm;
}

}  // namespace vdnative
