// Shape geometry as the file describes it, in twips, shared by the parser (which fills it)
// and the renderer (which draws it). Morph shapes are interpolated into this same form.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "flash/Types.h"

namespace flash {

struct Bitmap;

struct GradientStop {
  uint8_t ratio = 0;  // 0..255 along the gradient
  RGBA color;
};

enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };
enum class InterpolationMode : uint8_t { Normal = 0, Linear = 1 };  // Linear = linear RGB

struct FillStyle {
  enum class Kind : uint8_t {
    Solid,
    LinearGradient,
    RadialGradient,
    FocalGradient,
    Bitmap
  };
  Kind kind = Kind::Solid;
  RGBA color;                         // Solid
  Matrix matrix;                      // gradient/bitmap space -> shape space (twips)
  std::vector<GradientStop> stops;    // gradients; 1..15 stops in file order
  SpreadMode spread = SpreadMode::Pad;
  InterpolationMode interpolation = InterpolationMode::Normal;
  float focal = 0;                    // FocalGradient: -1..1
  uint16_t bitmapId = 0;              // Bitmap: character id as stored
  std::shared_ptr<const Bitmap> bitmap;  // resolved at load time; null = missing (drawn as nothing)
  bool bitmapRepeat = true;           // false: clipped (edge pixels extend)
  bool bitmapSmooth = false;          // bilinear filtering
};

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

struct LineStyle {
  uint16_t width = 0;  // twips; 0 = hairline (one device pixel)
  RGBA color;
  CapStyle startCap = CapStyle::Round, endCap = CapStyle::Round;
  JoinStyle join = JoinStyle::Round;
  float miterLimit = 3;
  bool noHScale = false, noVScale = false;
  bool pixelHinting = false;
  bool noClose = false;
  bool hasFill = false;
  FillStyle fill;  // when hasFill: the stroke is painted with this fill
};

// One edge of a path: a straight line or a quadratic Bezier, end points in twips.
struct Edge {
  bool curve = false;
  int32_t cx = 0, cy = 0;  // control point (curve only)
  int32_t x = 0, y = 0;    // end point
};

// A run of connected edges sharing one set of styles. Style indices are 1-based into the
// style arrays in force for this path (0 = none), exactly as the records give them.
struct Path {
  int32_t startX = 0, startY = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  uint32_t styleGroup = 0;  // index into ShapeDef::groups (new styles in DefineShape2+)
  std::vector<Edge> edges;
};

struct StyleGroup {
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
};

struct ShapeDef {
  RectTw bounds;       // shape bounds (including strokes)
  RectTw edgeBounds;   // DefineShape4: bounds without strokes; else = bounds
  std::vector<StyleGroup> groups;  // groups[0] = initial styles
  std::vector<Path> paths;
  bool nonZeroWinding = false;  // DefineShape4 UsesFillWindingRule
};

// Decoded image, premultiplied BGRA (the renderer's pixel layout), row-major, no padding.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB premultiplied
  bool opaque = true;
};

}  // namespace flash
