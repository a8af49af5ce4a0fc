#include "flash/TextParser.h"

#include <algorithm>
#include <cmath>

#include "flash/ShapeParser.h"

namespace flash {
namespace {

void indexCodes(FontChar& f) {
  f.glyphOfCode.clear();
  for (size_t i = 0; i < f.codes.size(); ++i) f.glyphOfCode.emplace(f.codes[i], (uint16_t)i);
}

std::shared_ptr<const ShapeDef> glyphFrom(Reader& all, size_t from, size_t to,
                                          const Limits& limits) {
  if (from >= to || to > all.size()) return std::make_shared<ShapeDef>();
  Reader g(all.data().subspan(from, to - from));
  try {
    return parseGlyphShape(g, limits);
  } catch (const ReadError&) {
    return std::make_shared<ShapeDef>();  // one damaged glyph draws as nothing
  }
}

}  // namespace

std::unique_ptr<FontChar> parseDefineFont(Reader& r, int version, const Limits& limits) {
  auto f = std::make_unique<FontChar>();
  f->id = r.u16();
  if (version == 1) {
    Reader table(r.rest());
    if (table.size() == 0) return f;  // a font with no glyphs (device font)
    uint16_t first = table.u16();
    size_t n = first / 2;
    std::vector<size_t> offsets{first};
    for (size_t i = 1; i < n; ++i) offsets.push_back(table.u16());
    offsets.push_back(table.size());
    for (size_t i = 0; i < n; ++i)
      f->glyphs.push_back(glyphFrom(table, offsets[i], offsets[i + 1], limits));
    return f;
  }
  f->emSize = version == 3 ? 20480.0f : 1024.0f;
  uint8_t flags = r.u8();
  f->hasLayout = flags & 0x80;
  f->smallText = flags & 0x20;
  bool wideOffsets = flags & 0x08;
  bool wideCodes = flags & 0x04;
  f->italic = flags & 0x02;
  f->bold = flags & 0x01;
  r.u8();  // language
  size_t nameLen = r.u8();
  auto name = r.bytes(nameLen);
  f->name.assign(name.begin(), name.end());
  while (!f->name.empty() && f->name.back() == 0) f->name.pop_back();
  size_t n = r.u16();
  if (n == 0) return f;  // a device font: name only (a code table offset may follow)
  Reader table(r.rest());
  std::vector<size_t> offsets;
  for (size_t i = 0; i < n; ++i) offsets.push_back(wideOffsets ? table.u32() : table.u16());
  size_t codeTableOffset = wideOffsets ? table.u32() : table.u16();
  if (codeTableOffset > table.size() || codeTableOffset < table.pos())
    Reader::fail("font code table offset outside the tag");
  for (size_t i = 0; i < n; ++i) {
    size_t end = i + 1 < n ? offsets[i + 1] : codeTableOffset;
    f->glyphs.push_back(glyphFrom(table, offsets[i], std::min(end, codeTableOffset), limits));
  }
  table.skip(codeTableOffset - table.pos());
  for (size_t i = 0; i < n; ++i) f->codes.push_back(wideCodes ? table.u16() : table.u8());
  indexCodes(*f);
  if (f->hasLayout) {
    try {
      f->ascent = table.u16();
      f->descent = table.u16();
      f->leading = table.s16();
      for (size_t i = 0; i < n; ++i) f->advances.push_back(table.s16());
      // Bounds and kerning tables follow; not needed for drawing.
    } catch (const ReadError&) {
      f->advances.resize(n, 0);  // some exporters cut the layout short
    }
  }
  return f;
}

void parseDefineFontInfo(Reader& r, int version, FontChar& font) {
  size_t nameLen = r.u8();
  auto name = r.bytes(nameLen);
  font.name.assign(name.begin(), name.end());
  while (!font.name.empty() && font.name.back() == 0) font.name.pop_back();
  uint8_t flags = r.u8();
  font.smallText = flags & 0x20;
  font.italic = flags & 0x04;
  font.bold = flags & 0x02;
  bool wide = flags & 0x01;
  if (version == 2) {
    r.u8();  // language
    wide = true;
  }
  font.codes.clear();
  for (size_t i = 0; i < font.glyphs.size() && !r.atEnd(); ++i)
    font.codes.push_back(wide ? r.u16() : r.u8());
  indexCodes(font);
}

std::unique_ptr<TextChar> parseDefineText(Reader& r, int version, const Limits& limits) {
  auto t = std::make_unique<TextChar>();
  t->id = r.u16();
  t->bounds = r.rect();
  t->matrix = r.matrix();
  int glyphBits = r.u8();
  int advanceBits = r.u8();
  GlyphRun style;
  style.color = RGBA{0, 0, 0, 255};
  float x = 0, y = 0;
  size_t total = 0;
  while (true) {
    uint8_t flags = r.u8();
    if (flags == 0) break;
    if (flags & 0x08) style.fontId = r.u16();
    if (flags & 0x04) style.color = version >= 2 ? r.rgba() : r.rgb();
    if (flags & 0x01) x = r.s16();
    if (flags & 0x02) y = r.s16();
    if (flags & 0x08) style.height = r.u16();
    int count = r.u8();
    GlyphRun run = style;
    run.glyphs.clear();
    for (int i = 0; i < count; ++i) {
      GlyphRun::Glyph g;
      g.index = (uint16_t)r.ubits(glyphBits);
      g.x = x;
      g.y = y;
      x += (float)r.sbits(advanceBits);
      run.glyphs.push_back(g);
    }
    r.align();
    total += run.glyphs.size();
    if (total > limits.maxGlyphsPerText) Reader::fail("text has more glyphs than the budget");
    t->runs.push_back(std::move(run));
  }
  return t;
}

std::unique_ptr<EditTextChar> parseDefineEditText(Reader& r) {
  auto t = std::make_unique<EditTextChar>();
  t->id = r.u16();
  t->bounds = r.rect();
  uint8_t f1 = r.u8();
  uint8_t f2 = r.u8();
  t->hasText = f1 & 0x80;
  t->wordWrap = f1 & 0x40;
  t->multiline = f1 & 0x20;
  t->password = f1 & 0x10;
  t->readOnly = f1 & 0x08;
  t->hasColor = f1 & 0x04;
  bool hasMaxLength = f1 & 0x02;
  t->hasFont = f1 & 0x01;
  bool hasFontClass = f2 & 0x80;
  t->autoSize = f2 & 0x40;
  t->hasLayout = f2 & 0x20;
  t->noSelect = f2 & 0x10;
  t->border = f2 & 0x08;
  t->html = f2 & 0x02;
  t->useOutlines = f2 & 0x01;
  if (t->hasFont) t->fontId = r.u16();
  if (hasFontClass) t->fontClass = r.str();
  if (t->hasFont || hasFontClass) t->height = r.u16();
  if (t->hasColor) t->color = r.rgba();
  if (hasMaxLength) t->maxLength = r.u16();
  if (t->hasLayout) {
    t->align = std::min<uint8_t>(r.u8(), 3);
    t->leftMargin = r.u16();
    t->rightMargin = r.u16();
    t->indent = r.u16();
    t->leading = r.s16();
  }
  t->variableName = r.str();
  if (t->hasText) t->initialText = r.atEnd() ? std::string() : r.str();
  return t;
}

}  // namespace flash
