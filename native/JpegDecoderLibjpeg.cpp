// JPEG decoding on libjpeg. libjpeg reports fatal errors through error_exit, which by
// default prints and calls exit(); ours longjmps back to decodeInto, which owns no C++
// objects with destructors (the output buffers belong to the caller).
#include "native/JpegDecoderLibjpeg.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "native/PngIO.h"

namespace vdnative {
namespace {

// Flash refuses bitmaps beyond this many pixels; so do we, before allocating.
constexpr int64_t kMaxPixels = 16777215;
constexpr int kMaxSide = 16384;
// A progressive file can hold thousands of tiny scans, each costing a full pass over the
// coefficients; real files have about ten.
constexpr int kMaxScans = 256;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Corrupt-data warnings are common in movies and libjpeg recovers from them; stay quiet.
void onMessage(j_common_ptr, int) {}

void onProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
      auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
      std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
      std::longjmp(err->jump, 1);
    }
  }
}

uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Converts one decoded scanline into opaque BGRA.
void convertRow(const uint8_t* in, int components, bool adobeInverted, int width,
                uint32_t* out) {
  switch (components) {
    case 1:
      for (int x = 0; x < width; ++x) out[x] = pack(in[x], in[x], in[x]);
      break;
    case 3:
      for (int x = 0; x < width; ++x, in += 3) out[x] = pack(in[0], in[1], in[2]);
      break;
    default:
      // Adobe writes CMYK inverted (255 = no ink); others store ink amounts.
      for (int x = 0; x < width; ++x, in += 4) {
        uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
        if (!adobeInverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[x] = pack((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
      }
      break;
  }
}

// The only place that may longjmp. `pixels` and `row` belong to the caller.
bool decodeInto(std::span<const uint8_t> data, int& width, int& height,
                std::vector<uint32_t>& pixels, std::vector<uint8_t>& row, ErrorManager& err) {
  jpeg_decompress_struct cinfo;
  jpeg_progress_mgr progress;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = onError;
  err.pub.emit_message = onMessage;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = onProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    std::snprintf(err.message, sizeof err.message, "no image in JPEG data");
    std::longjmp(err.jump, 1);
  }
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxSide ||
      cinfo.image_height > kMaxSide ||
      int64_t{cinfo.image_width} * cinfo.image_height > kMaxPixels) {
    std::snprintf(err.message, sizeof err.message, "JPEG size %ux%u out of range",
                  cinfo.image_width, cinfo.image_height);
    std::longjmp(err.jump, 1);
  }
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: cinfo.out_color_space = JCS_RGB; break;
  }
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  if (components != 1 && components != 3 && components != 4) {
    std::snprintf(err.message, sizeof err.message, "unsupported JPEG with %d components",
                  components);
    std::longjmp(err.jump, 1);
  }
  width = static_cast<int>(cinfo.output_width);
  height = static_cast<int>(cinfo.output_height);
  pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
  row.resize(static_cast<size_t>(width) * components);
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    convertRow(row.data(), components, inverted, width,
               pixels.data() + static_cast<size_t>(y) * width);
  }
  // Truncated data: libjpeg has already padded the missing rows; keep what decoded.
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::optional<flash::Bitmap> JpegDecoderLibjpeg::decode(std::span<const uint8_t> data,
                                                        std::string* error) {
  if (isPng(data)) {
    auto img = decodePng(data, error);
    if (!img) return std::nullopt;
    return toBitmap(*img);
  }
  if (data.size() < 4) {
    if (error) *error = "JPEG data too short";
    return std::nullopt;
  }
  flash::Bitmap bm;
  std::vector<uint8_t> row;
  ErrorManager err;
  if (!decodeInto(data, bm.width, bm.height, bm.pixels, row, err)) {
    if (error) *error = std::string("bad JPEG: ") + err.message;
    return std::nullopt;
  }
  bm.opaque = true;
  return bm;
}

std::optional<flash::Bitmap> JpegDecoderLibjpeg::decodeJpeg(std::span<const uint8_t> data) {
  return decode(data, nullptr);
}

}  // namespace vdnative
