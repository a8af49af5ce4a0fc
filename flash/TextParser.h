// Fonts and text: DefineFont/2/3 (+DefineFontInfo/2), DefineText/2, DefineEditText, and the
// simple layout of edit-text fields drawn with embedded fonts.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "flash/Limits.h"
#include "flash/Movie.h"
#include "flash/Reader.h"

namespace flash {

std::unique_ptr<FontChar> parseDefineFont(Reader& r, int version, const Limits& limits);
// DefineFontInfo / DefineFontInfo2 add the code table (and name) to a DefineFont font.
void parseDefineFontInfo(Reader& r, int version, FontChar& font);
std::unique_ptr<TextChar> parseDefineText(Reader& r, int version, const Limits& limits);
std::unique_ptr<EditTextChar> parseDefineEditText(Reader& r);

// Text as the user sees it: HTML tags stripped (<br> and </p> become line breaks), the
// usual entities decoded, UTF-8 (SWF 6+) or single-byte (older) decoded to code points.
std::u32string editTextContent(const EditTextChar& t, int swfVersion);

// Lays out an edit-text field with its embedded font into glyph runs in the field's own
// space (twips). Device fonts (no embedded outlines) are not drawn: there is no system font
// to draw with here, so such a field lays out to nothing.
std::vector<GlyphRun> layoutEditText(const EditTextChar& t, const Movie& movie);

}  // namespace flash
