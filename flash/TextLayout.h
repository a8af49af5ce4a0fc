// Edit-text fields: their text (plain or the HTML subset Flash writes: <p align>, <br>,
// <b>, <i>, <u>, <li>, <font face size color letterSpacing kerning>, <textformat leading
// indent blockindent leftmargin rightmargin>, entities) turned into styled characters, and
// laid out with embedded or device fonts into glyph runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flash/Movie.h"

namespace flash {

class DeviceFonts;

struct StyledChar {
  char32_t c = 0;
  uint16_t fontId = 0;
  float height = 0;  // twips
  RGBA color;
  std::string face;  // the face name asked for (device text is set in it); empty: the field's
  bool bold = false, italic = false, underline = false, kerning = false;
  float letterSpacing = 0;  // twips added after the character
};

struct Paragraph {
  std::vector<StyledChar> chars;
  uint8_t align = 0;  // 0 left, 1 right, 2 center, 3 justify (laid out as left)
  float leading = 0;  // twips between lines
  // Twips: first-line indent, indent of every line, margins (all from the field unless
  // <textformat> sets them).
  float indent = 0, blockIndent = 0, leftMargin = 0, rightMargin = 0;
  bool bullet = false;  // <li>
};

// Finds the embedded font for a face name and style; returns `fallback` when none fits.
using FontResolver =
    std::function<uint16_t(const std::string& face, bool bold, bool italic, uint16_t fallback)>;

// The field's text as paragraphs of styled characters. UTF-8 for SWF 6+, single bytes
// before; password fields show '*'; maxLength cuts; single-line fields join paragraphs.
std::vector<Paragraph> editTextParagraphs(const EditTextChar& t, int swfVersion,
                                          const FontResolver& fonts);

// Plain text of a field as shown (paragraphs joined by '\n'), for tests and tools.
std::u32string editTextContent(const EditTextChar& t, int swfVersion);

// Lays out a field into glyph runs in the field's own space (twips): 2 px gutter, margins,
// indent, alignment, word wrap. Fields without embedded outlines are set in device fonts
// from `devices`; without one (null, or no host) their text is not drawn.
struct TextLineMetrics {
  float top = 0;  // twips from the field's top edge, gutter included
  float ascent = 0, descent = 0, leading = 0, width = 0;
};
struct TextMetrics {
  std::vector<TextLineMetrics> lines;
  float width = 0;   // the widest line, twips
  float height = 0;  // lines and the leading between them (a single line keeps its own)
};

// The runs show the field scrolled to its first visible line (EditTextChar::scrollV, kept
// within 1..maxScrollOf); the metrics measure the whole text, unscrolled.
std::vector<GlyphRun> layoutEditText(const EditTextChar& t, const Movie& movie,
                                     DeviceFonts* devices = nullptr, TextMetrics* metrics = nullptr);

// The furthest a field scrolls (its first visible line, from 1): the last lines that fit
// inside the gutters show then. A line taller than the field still counts as fitting, so
// every line can be shown at the top.
int maxScrollOf(const EditTextChar& t, const std::vector<TextLineMetrics>& lines);

}  // namespace flash
