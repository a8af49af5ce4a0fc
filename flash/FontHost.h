// The host's fonts, for text set in device fonts (edit text without embedded outlines, static
// text whose font carries no glyph shapes). The host opens faces by name and hands back
// unhinted outlines; the engine scales, caches and draws them like embedded glyphs
// (flash/DeviceFonts.h holds the cache and the fallbacks between names).
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace flash {

// One glyph outline in font units (HostFace::unitsPerEm per em), origin on the baseline,
// y growing downwards as in movie space. Contours are closed implicitly.
struct HostOutline {
  enum class Op : uint8_t { Move, Line, Quad, Cubic };
  struct Step {
    Op op = Op::Move;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;  // controls (as the op needs), end
  };
  std::vector<Step> steps;
  void moveTo(float x, float y) { steps.push_back({Op::Move, 0, 0, 0, 0, x, y}); }
  void lineTo(float x, float y) { steps.push_back({Op::Line, 0, 0, 0, 0, x, y}); }
  void quadTo(float cx, float cy, float x, float y) {
    steps.push_back({Op::Quad, cx, cy, 0, 0, x, y});
  }
  void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    steps.push_back({Op::Cubic, c1x, c1y, c2x, c2y, x, y});
  }
};

struct HostGlyph {
  HostOutline outline;
  float advance = 0;  // font units
};

// An open face. Called from the drawing thread only.
class HostFace {
 public:
  virtual ~HostFace() = default;
  virtual float unitsPerEm() const = 0;
  // Line metrics in font units, all positive.
  virtual float ascent() const = 0;
  virtual float descent() const = 0;
  virtual float leading() const = 0;
  // False when the face has no glyph for `c` (the engine then tries its fallback face).
  virtual bool glyph(char32_t c, HostGlyph& out) = 0;
  // Pair kerning in font units (negative: closer), 0 where the face has none.
  virtual float kerning(char32_t /*left*/, char32_t /*right*/) { return 0; }
};

// The faces Flash maps its device names to (_sans, _serif, _typewriter), and the face for
// Chinese text that the named face cannot show.
enum class GenericFont : uint8_t { Sans, Serif, Typewriter, Chinese };

// Fonts a player is given in place of the system's: font files under family names, and the
// families the device names stand for. A platform's host reads the files (native:
// vdnative::makeFileFontHost); the players themselves use the system's fonts.
struct FontFile {
  std::string family;  // the name movies ask for (matched ignoring case)
  std::string path;
  bool bold = false, italic = false;  // the style this file is
};

struct FontSet {
  std::vector<FontFile> files;
  // Families for _sans, _serif and _typewriter, first present one wins; empty: `fallback`.
  std::vector<std::string> sans, serif, typewriter;
  std::string fallback;  // for names no file has; empty: the first file's family
};

class FontHost {
 public:
  virtual ~FontHost() = default;
  // The system font of this family name (UTF-8), or null when the system has none by that
  // name; the engine then falls back to the default sans face.
  virtual std::unique_ptr<HostFace> openFace(const std::string& family, bool bold,
                                             bool italic) = 0;
  // Never null while the system has any font at all.
  virtual std::unique_ptr<HostFace> openGeneric(GenericFont kind, bool bold, bool italic) = 0;
};

}  // namespace flash
