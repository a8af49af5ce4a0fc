// Basic value types of the movie engine: units, matrices, colours, colour transforms.
// Twips (1/20 pixel) are kept apart from pixels by type; fixed-point SWF numbers are
// converted to float once, when a tag is parsed.
#pragma once
#include <cstdint>
#include <algorithm>

namespace flash {

// A length in twips as stored in the file.
struct Twips {
  int32_t v = 0;
  constexpr Twips() = default;
  constexpr explicit Twips(int32_t t) : v(t) {}
  constexpr float toPixels() const { return v / 20.0f; }
  friend constexpr bool operator==(Twips, Twips) = default;
};

struct PointF {
  float x = 0, y = 0;
};

struct RectF {
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool empty() const { return !(xmax > xmin && ymax > ymin); }
};

// Twips rectangle exactly as stored (RECT record).
struct RectTw {
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Affine transform (SWF MATRIX): x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// a,b,c,d are plain scale/rotate factors; tx,ty are in the unit of the space it maps into
// (twips for character matrices; pixels once composed with the view transform).
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  PointF apply(PointF p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this * m: first m, then this.
  Matrix operator*(const Matrix& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
  }
  float det() const { return a * d - b * c; }
  // Inverse; a singular matrix inverts to the zero matrix (nothing maps anywhere sensible).
  Matrix inverse() const {
    float dt = det();
    if (dt == 0) return {0, 0, 0, 0, 0, 0};
    float id = 1.0f / dt;
    return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
  }
  static Matrix scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Matrix translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// Straight (not premultiplied) RGBA as stored in SWF files.
struct RGBA {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(RGBA, RGBA) = default;
};

// Colour transform (CXFORMWITHALPHA): c' = clamp(c * mul / 256 + add).
struct CXForm {
  int16_t rMul = 256, gMul = 256, bMul = 256, aMul = 256;
  int16_t rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;

  bool identity() const {
    return rMul == 256 && gMul == 256 && bMul == 256 && aMul == 256 && rAdd == 0 && gAdd == 0 &&
           bAdd == 0 && aAdd == 0;
  }
  RGBA apply(RGBA c) const {
    auto ch = [](int v, int mul, int add) {
      return (uint8_t)std::clamp(v * mul / 256 + add, 0, 255);
    };
    return {ch(c.r, rMul, rAdd), ch(c.g, gMul, gAdd), ch(c.b, bMul, bAdd), ch(c.a, aMul, aAdd)};
  }
  // this applied after inner.
  CXForm operator*(const CXForm& in) const {
    auto m = [](int o, int i) { return (int16_t)std::clamp(o * i / 256, -32768, 32767); };
    auto ad = [](int omul, int iadd, int oadd) {
      return (int16_t)std::clamp(iadd * omul / 256 + oadd, -32768, 32767);
    };
    return {m(rMul, in.rMul), m(gMul, in.gMul), m(bMul, in.bMul), m(aMul, in.aMul),
            ad(rMul, in.rAdd, rAdd), ad(gMul, in.gAdd, gAdd), ad(bMul, in.bAdd, bAdd),
            ad(aMul, in.aAdd, aAdd)};
  }
  friend bool operator==(const CXForm&, const CXForm&) = default;
};

// SWF 8 blend modes, numbered as in PlaceObject3 (0 and 1 are both Normal).
enum class BlendMode : uint8_t {
  Normal = 1, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract,
  Invert, Alpha, Erase, Overlay, HardLight
};

// Quality levels of the control: Low draws without anti-aliasing.
enum class Quality : uint8_t { Low, Medium, High };

}  // namespace flash
