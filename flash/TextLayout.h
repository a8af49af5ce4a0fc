// Edit-text fields: their text (plain or the HTML subset Flash writes: <p align>, <br>,
// <b>, <i>, <font face size color>, <textformat leading>, entities) turned into styled
// characters, and laid out with embedded fonts into glyph runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flash/Movie.h"

namespace flash {

struct StyledChar {
  char32_t c = 0;
  uint16_t fontId = 0;
  float height = 0;  // twips
  RGBA color;
};

struct Paragraph {
  std::vector<StyledChar> chars;
  uint8_t align = 0;  // 0 left, 1 right, 2 center, 3 justify (laid out as left)
  float leading = 0;  // twips between lines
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
// indent, alignment, word wrap. Fields whose fonts have no embedded outlines are not drawn:
// there is no system font to draw device text with here.
std::vector<GlyphRun> layoutEditText(const EditTextChar& t, const Movie& movie);

}  // namespace flash
