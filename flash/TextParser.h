// Fonts and text tags: DefineFont/2/3 (+DefineFontInfo/2), DefineText/2, DefineEditText.
// Edit-text layout lives in TextLayout.h.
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

}  // namespace flash
