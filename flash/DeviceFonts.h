// Device fonts as the layout and the renderer see them: each face the movie names becomes a
// FontChar that gains glyphs from the host (flash/FontHost.h) as characters are asked for.
// Names fall back as Flash's do: _sans, _serif and _typewriter map to the host's generic
// faces, a name the system lacks to the default sans, and characters the face lacks (Chinese
// text set in a Western face) to the host's Chinese face.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flash/FontHost.h"
#include "flash/Movie.h"

namespace flash {

// True when any glyph of the font has an outline; a font without any is a device font.
bool fontHasOutlines(const FontChar& f);

// A face as a growing FontChar (hasLayout set). Its glyphs keep the face's own units
// (emSize is the face's units per em): a copy rescaled to another em would move every
// point by a rounding, and edge pixels of unsmoothed text go by those points.
class DeviceFont {
 public:
  DeviceFont(std::unique_ptr<HostFace> face, HostFace* fallback);
  const FontChar& font() const { return font_; }
  // The glyph index for `c`, loading it from the face (or the fallback face) on first use;
  // -1 when neither has it.
  int glyphFor(char32_t c);
  // Pair kerning as a share of the em.
  float kerning(char32_t left, char32_t right) const;
  // Advance of a glyph (whole pixels, in twips) and the face's line metrics at `height`
  // twips, from the face's own units, exactly (font() holds them rounded to whole units).
  float advance(int glyph, float height) const;
  float ascent(float height) const { return ascent_ * height; }
  float descent(float height) const { return descent_ * height; }

 private:
  std::unique_ptr<HostFace> face_;
  HostFace* fallback_;
  FontChar font_;
  // Per glyph: advance in its face's units, and that face's units per em.
  std::vector<std::pair<double, double>> advances_;
  double ascent_ = 0, descent_ = 0;  // per em
  std::unordered_map<uint32_t, int> missing_;
  float em_ = 1;  // glyph units per em, the face's own
};

class DeviceFonts {
 public:
  explicit DeviceFonts(FontHost* host) : host_(host) {}
  bool available() const { return host_ != nullptr; }
  // The face for a movie's font name and style; null without a host or any system font.
  DeviceFont* font(const std::string& name, bool bold, bool italic);

 private:
  std::unique_ptr<HostFace> open(const std::string& name, bool bold, bool italic);
  FontHost* host_;
  std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<DeviceFont>> fonts_;
  std::map<std::pair<bool, bool>, std::unique_ptr<HostFace>> chinese_;
};

// Converts a host outline in font units to glyph edges in `em`-unit space.
std::shared_ptr<const ShapeDef> outlineShape(const HostOutline& o, float scale);

}  // namespace flash
