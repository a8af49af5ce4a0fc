// Builds SWF movies byte by byte for tests and for the demo movie: bit-packed records
// (RECT, MATRIX, CXFORM, shape records), tags with short or long headers, and the file
// header with the frame count and stored length filled in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace swfw {

using Bytes = std::vector<uint8_t>;

class BitWriter {
 public:
  void ub(unsigned nbits, uint32_t v);
  void sb(unsigned nbits, int32_t v);
  void align();
  // Bits needed to hold v as a signed / unsigned number.
  static unsigned sbits(int32_t v);
  static unsigned ubits(uint32_t v);
  Bytes take();

 private:
  Bytes out_;
  uint8_t cur_ = 0;
  unsigned used_ = 0;
};

class ByteWriter {
 public:
  ByteWriter& u8(uint8_t v);
  ByteWriter& u16(uint16_t v);
  ByteWriter& u32(uint32_t v);
  ByteWriter& bytes(const Bytes& b);
  ByteWriter& str(const std::string& s);  // zero-terminated
  const Bytes& data() const { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

Bytes Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
// One action record with operands (a code of 0x80 and above): code, length, operands.
Bytes ActionRecord(uint8_t code, const Bytes& operands);
// Scale/rotate as 16.16 factors, translation in twips.
Bytes Matrix(double a = 1, double b = 0, double c = 0, double d = 1, int32_t tx = 0, int32_t ty = 0);
// Colour transform with alpha: multipliers 8.8 (256 = 1), additions.
Bytes CXFormAlpha(int16_t rm, int16_t gm, int16_t bm, int16_t am, int16_t ra = 0, int16_t ga = 0,
                  int16_t ba = 0, int16_t aa = 0);

struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct GradStop {
  uint8_t ratio;
  Color color;
};

// Fill style records (shape version decides whether colours carry alpha).
struct Fill {
  static Fill Solid(Color c);
  static Fill Linear(Bytes matrix, std::vector<GradStop> stops);
  static Fill Radial(Bytes matrix, std::vector<GradStop> stops);
  static Fill BitmapFill(uint16_t id, Bytes matrix, uint8_t type = 0x41);
  uint8_t type = 0;
  Color color;
  Bytes matrix;
  std::vector<GradStop> stops;
  uint16_t bitmapId = 0;
};

struct Line {
  uint16_t width = 20;
  Color color;
};

// Shape records for DefineShape 1-3, coordinates in twips.
class ShapeBuilder {
 public:
  explicit ShapeBuilder(int shapeVersion = 3) : version_(shapeVersion) {}
  int addFill(Fill f);  // 1-based index
  int addLine(Line l);
  ShapeBuilder& style(int fill0, int fill1, int line);  // -1 keeps the current one
  ShapeBuilder& moveTo(int32_t x, int32_t y);
  ShapeBuilder& lineTo(int32_t x, int32_t y);
  ShapeBuilder& curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
  ShapeBuilder& rect(int32_t x, int32_t y, int32_t w, int32_t h, int fill);
  // Styles + records (SHAPEWITHSTYLE), ready to follow the id and bounds.
  Bytes shapeWithStyle() const;
  // A complete DefineShape/2/3 tag body: id, bounds, shape.
  Bytes defineShapeBody(uint16_t id, const Bytes& bounds) const;
  int tagCode() const;

 private:
  void styleChange(bool move, int32_t x, int32_t y) const;
  int version_;
  std::vector<Fill> fills_;
  std::vector<Line> lines_;
  struct Rec {
    enum Kind { Style, Move, LineTo, CurveTo } kind;
    int32_t a = 0, b = 0, c = 0, d = 0;
    int f0 = -1, f1 = -1, ln = -1;
  };
  std::vector<Rec> recs_;
  int32_t penX_ = 0, penY_ = 0;
};

Bytes FillStyleArray(const std::vector<Fill>& fills, int shapeVersion);
Bytes LineStyleArray(const std::vector<Line>& lines, int shapeVersion);

class SWFWriter {
 public:
  SWFWriter(uint8_t version, int32_t widthTwips, int32_t heightTwips, double frameRate);
  void tag(uint16_t code, const Bytes& body, bool forceLong = false);
  void setBackground(uint8_t r, uint8_t g, uint8_t b);
  void showFrame();
  void end();
  // PlaceObject2 with the fields that are given.
  void placeObject2(uint16_t depth, int charId, const Bytes* matrix = nullptr,
                    const Bytes* cxform = nullptr, int ratio = -1, bool move = false,
                    const std::string& name = {}, int clipDepth = -1);
  void removeObject2(uint16_t depth);
  int frames() const { return frames_; }
  // The finished file; frame count from the ShowFrame tags unless given.
  Bytes finish(bool compressed = false, int frameCountOverride = -1) const;

 private:
  uint8_t version_;
  int32_t w_, h_;
  uint16_t rate88_;
  Bytes tags_;
  int frames_ = 0;
};

// Tag codes used by the tests and the demo.
enum : uint16_t {
  kEnd = 0, kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kRemoveObject = 5,
  kSetBackgroundColor = 9, kDoAction = 12, kDefineShape2 = 22, kPlaceObject2 = 26,
  kRemoveObject2 = 28, kDefineShape3 = 32, kDefineSprite = 39, kFrameLabel = 43,
  kDefineMorphShape = 46
};

}  // namespace swfw
