// Writes the fuzz target's seed movies: small valid movies that between them reach the
// main paths (shape versions, gradients, strokes, sprites, masks, colour transforms,
// JPEG and lossless bitmaps, labels, compression), so mutations start from deep inside
// the parser rather than from the file header.
//   engine_fuzz_seeds OUTDIR
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "SWFWriter.h"

using namespace swfw;

namespace {

// Stage size in twips, at 20 per pixel: 64 x 48 pixels.
constexpr int32_t kW = 64 * 20, kH = 48 * 20;

// A tag header packs the code into the upper ten bits and the length into the lower six. A length
// field of 63 means a 32-bit length follows, so a body of exactly 63 bytes must take the long
// form. Example: code 1 with an empty body gives 0x0040.
Bytes Tag(uint16_t code, const Bytes& body) {
  ByteWriter w;
  if (body.size() < 63) {
    w.u16(uint16_t(code << 6 | body.size()));
  } else {
    w.u16(uint16_t(code << 6 | 63)).u32(uint32_t(body.size()));
  }
  return w.bytes(body).take();
}

Bytes Place(uint16_t depth, int id, const Bytes& matrix, bool move = false) {
  ByteWriter w;
  // PlaceObject2 flags: 0x01 moves the entry already at the depth, 0x02 says a character id
  // follows, 0x04 says a matrix follows. A negative id leaves out the id, so the entry at that
  // depth is modified in place.
  w.u8(uint8_t((move ? 0x01 : 0) | (id >= 0 ? 0x02 : 0) | 0x04)).u16(depth);
  if (id >= 0) w.u16(uint16_t(id));
  return w.bytes(matrix).take();
}

// The square spans 400 twips (20 pixels) on each side. Callers pair version 1 with kDefineShape
// and the default 3 with kDefineShape3.
Bytes Square(uint16_t id, Fill fill, int version = 3) {
  ShapeBuilder s(version);
  int f = s.addFill(fill);
  s.rect(0, 0, 400, 400, f);
  return s.defineShapeBody(id, Rect(0, 400, 0, 400));
}

// Tiny JPEG from a gradient; the decoder path is as much under test as the parser.
Bytes EncodeJpeg(int w, int h, bool grey) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard error manager exits the program on a libjpeg error, so nothing here checks for
  // failure.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = unsigned(w);
  c.image_height = unsigned(h);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults must come after in_color_space is set, because the defaults it picks depend
  // on it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 60, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(w) * c.input_components);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c.input_components; ++k)
        row[size_t(x) * c.input_components + k] = (unsigned char)(x * 16 + k * 60 + c.next_scanline * 8);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes data(out, out + outSize);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocated the output with malloc; it outlives jpeg_destroy_compress and is freed
  // only after the bytes were copied.
  std::free(out);
  return data;
}

Bytes Deflate(const Bytes& in) {
  uLongf n = compressBound(uLong(in.size()));
  Bytes out(n);
  // compressBound is the worst-case size, so the buffer is always large enough. A seed that cannot
  // be built stops the program instead of being written broken.
  if (compress(out.data(), &n, in.data(), uLong(in.size())) != Z_OK) std::abort();
  out.resize(n);
  return out;
}

struct Seed {
  std::string name;
  Bytes data;
};

Seed Shapes() {
  SWFWriter w(1, kW, kH, 12);
  w.setBackground(200, 220, 255);
  w.tag(kDefineShape, Square(1, Fill::Solid({255, 0, 0}), 1));
  ShapeBuilder s(2);
  int f = s.addFill(Fill::Solid({0, 128, 0}));
  int l = s.addLine(Line{40, {0, 0, 0}});
  s.style(0, f, l).moveTo(100, 100).lineTo(700, 100).curveTo(900, 500, 700, 800).lineTo(100, 100);
  w.tag(kDefineShape2, s.defineShapeBody(2, Rect(60, 960, 60, 860)));
  // m2 is roughly a 45-degree rotation at almost unit scale.
  Bytes m1 = Matrix(1, 0, 0, 1, 100, 100), m2 = Matrix(0.7, 0.7, -0.7, 0.7, 600, 200);
  w.placeObject2(1, 1, &m1);
  w.placeObject2(2, 2, &m2);
  w.showFrame();
  Bytes m3 = Matrix(2, 0, 0, 0.5, 200, 300);
  // The first argument is the depth: this moves the shape at depth 1 to a new matrix without
  // naming a character. The third frame then removes depth 2.
  w.placeObject2(1, -1, &m3, nullptr, -1, true);
  w.showFrame();
  w.removeObject2(2);
  w.showFrame();
  w.end();
  return {"shapes.swf", w.finish()};
}

Seed Gradients(bool compressed) {
  SWFWriter w(8, kW, kH, 24);
  ShapeBuilder s(3);
  int lin = s.addFill(Fill::Linear(Matrix(0.02, 0, 0, 0.02, 400, 400),
                                   {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 128}}, {255, {0, 0, 255, 255}}}));
  int rad = s.addFill(Fill::Radial(Matrix(0.03, 0, 0, 0.03, 900, 500),
                                   {{0, {255, 255, 255, 255}}, {255, {0, 0, 0, 0}}}));
  int l = s.addLine(Line{0, {10, 10, 10, 200}});
  s.rect(0, 0, 800, 800, lin);
  s.style(0, rad, l).moveTo(600, 200).curveTo(1200, 200, 1200, 800).curveTo(600, 800, 600, 200);
  w.tag(kDefineShape3, s.defineShapeBody(1, Rect(0, 1240, 0, 840)));
  Bytes cx = CXFormAlpha(200, 256, 128, 180, 20, 0, -10, 0);
  Bytes m = Matrix();
  w.placeObject2(1, 1, &m, &cx, -1, false, "grad");
  w.showFrame();
  w.tag(kFrameLabel, ByteWriter().str("second").take());
  w.showFrame();
  w.end();
  return {compressed ? "gradients-cws.swf" : "gradients.swf", w.finish(compressed)};
}

Seed SpriteAndMask() {
  SWFWriter w(6, kW, kH, 12);
  w.tag(kDefineShape3, Square(1, Fill::Solid({0, 0, 255, 255})));
  w.tag(kDefineShape3, Square(2, Fill::Solid({255, 200, 0, 160})));
  ByteWriter sprite;
  // Sprite id 3 with a frame count of 2, followed by its own tag stream.
  sprite.u16(3).u16(2);
  sprite.bytes(Tag(kPlaceObject2, Place(1, 1, Matrix(1, 0, 0, 1, 0, 0))));
  sprite.bytes(Tag(kShowFrame, {}));
  sprite.bytes(Tag(kPlaceObject2, Place(1, -1, Matrix(1, 0, 0, 1, 200, 100), true)));
  sprite.bytes(Tag(kShowFrame, {}));
  sprite.bytes(Tag(kEnd, {}));
  w.tag(kDefineSprite, sprite.take());
  Bytes big = Matrix(3, 0, 0, 3, 0, 0), at = Matrix(1, 0, 0, 1, 300, 200);
  w.placeObject2(1, 2, &big, nullptr, -1, false, {}, 3);  // mask over depths 2..3
  w.placeObject2(2, 3, &at);
  w.placeObject2(4, 2, &at);
  w.showFrame();
  w.showFrame();
  w.end();
  return {"sprite-mask.swf", w.finish()};
}

Seed Bitmaps() {
  SWFWriter w(8, kW, kH, 12);
  ByteWriter jpeg;
  jpeg.u16(1).bytes(EncodeJpeg(16, 12, false));
  w.tag(21, jpeg.take());  // DefineBitsJPEG2
  ByteWriter grey;
  grey.u16(2).bytes(EncodeJpeg(8, 8, true));
  w.tag(21, grey.take());
  Bytes argb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Alpha rises along x (0 to 224), and the second byte is scaled by it. For example, x=4, y=2
      // gives a=128 and v=64*128/255 = 32.
      uint8_t a = uint8_t(x * 32), v = uint8_t(y * 32 * a / 255);
      argb.insert(argb.end(), {a, v, uint8_t(a / 2), 0});
    }
  ByteWriter lossless;
  // Bitmap id 3, format 5 (32-bit ARGB), 8 x 8 pixels, then the zlib stream of the pixels.
  lossless.u16(3).u8(5).u16(8).u16(8).bytes(Deflate(argb));
  w.tag(36, lossless.take());  // DefineBitsLossless2
  uint16_t shapeId = 10;
  for (uint16_t bm = 1; bm <= 3; ++bm, ++shapeId) {
    // 0x41 is a clipped bitmap fill and 0x43 a clipped non-smoothed one. The matrix scale of 20
    // makes one bitmap pixel one stage pixel. Shapes 10 to 12 sit 420 twips apart.
    w.tag(kDefineShape3, Square(shapeId, Fill::BitmapFill(bm, Matrix(20, 0, 0, 20), bm == 3 ? 0x43 : 0x41)));
    Bytes m = Matrix(1, 0, 0, 1, (bm - 1) * 420, 100);
    w.placeObject2(bm, shapeId, &m);
  }
  w.showFrame();
  w.end();
  return {"bitmaps.swf", w.finish()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: engine_fuzz_seeds OUTDIR\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "engine_fuzz_seeds: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  const Seed seeds[] = {Shapes(), Gradients(false), Gradients(true), SpriteAndMask(), Bitmaps()};
  // The first failure to write any seed ends the run with 1; files already written stay in place.
  // Exit code 2 is kept for bad usage.
  for (const Seed& s : seeds) {
    const std::string path = std::string(argv[1]) + "/" + s.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(s.data.data(), 1, s.data.size(), f) != s.data.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "engine_fuzz_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("wrote %zu seed movies to %s\n", std::size(seeds), argv[1]);
  return 0;
}
