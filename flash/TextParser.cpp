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

// ---- Edit text content and layout -------------------------------------------------------

namespace {

std::u32string decode(const std::string& s, int swfVersion) {
  std::u32string out;
  if (swfVersion < 6) {
    for (unsigned char c : s) out.push_back(c);
    return out;
  }
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) {
      out.push_back(c);  // invalid or cut UTF-8: take the byte as Latin-1
      ++i;
      continue;
    }
    char32_t cp = n == 0 ? c : c & (0x3F >> n);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

std::u32string stripHtml(const std::u32string& in) {
  std::u32string out;
  size_t i = 0;
  auto lower = [](std::u32string s) {
    for (auto& c : s)
      if (c >= 'A' && c <= 'Z') c += 32;
    return s;
  };
  while (i < in.size()) {
    char32_t c = in[i];
    if (c == '<') {
      size_t end = in.find('>', i);
      if (end == std::u32string::npos) break;
      std::u32string tag = lower(in.substr(i + 1, end - i - 1));
      size_t sp = tag.find_first_of(U" \t/");
      std::u32string name = tag.substr(0, sp == 0 ? tag.find_first_of(U" \t", 1) : sp);
      if (name == U"br" || name == U"/p" || name == U"/li") out.push_back('\n');
      i = end + 1;
      continue;
    }
    if (c == '&') {
      size_t end = in.find(';', i);
      if (end != std::u32string::npos && end - i <= 8) {
        std::u32string ent = lower(in.substr(i + 1, end - i - 1));
        char32_t r = 0;
        if (ent == U"lt") r = '<';
        else if (ent == U"gt") r = '>';
        else if (ent == U"amp") r = '&';
        else if (ent == U"quot") r = '"';
        else if (ent == U"apos") r = '\'';
        else if (ent == U"nbsp") r = 0xA0;
        else if (!ent.empty() && ent[0] == '#') {
          bool hex = ent.size() > 1 && ent[1] == 'x';
          uint32_t v = 0;
          for (size_t k = hex ? 2 : 1; k < ent.size(); ++k) {
            char32_t d = ent[k];
            int dv = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
            if (dv < 0 || v > 0x10FFFF) {
              v = 0;
              break;
            }
            v = v * (hex ? 16 : 10) + dv;
          }
          r = v;
        }
        if (r) {
          out.push_back(r);
          i = end + 1;
          continue;
        }
      }
    }
    out.push_back(c);
    ++i;
  }
  // A trailing paragraph end adds no empty line.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

std::u32string editTextContent(const EditTextChar& t, int swfVersion) {
  std::u32string s = decode(t.initialText, swfVersion);
  if (t.html) s = stripHtml(s);
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      c = '\n';
    }
    out.push_back(c);
  }
  if (t.password)
    for (auto& c : out)
      if (c != '\n') c = '*';
  if (t.maxLength && out.size() > t.maxLength) out.resize(t.maxLength);
  return out;
}

std::vector<GlyphRun> layoutEditText(const EditTextChar& t, const Movie& movie) {
  std::vector<GlyphRun> runs;
  const FontChar* font = movie.findAs<FontChar>(t.fontId, CharKind::Font);
  if (!font || font->glyphs.empty() || font->glyphOfCode.empty()) return runs;
  std::u32string text = editTextContent(t, movie.version);
  const float scale = t.height / font->emSize;
  const float gutter = 40;  // Flash keeps text 2 px inside the field
  float ascent = font->hasLayout ? font->ascent * scale : t.height * 0.8f;
  float descent = font->hasLayout ? font->descent * scale : t.height * 0.2f;
  float lineHeight = ascent + descent + t.leading;
  float left = t.bounds.xmin + gutter + t.leftMargin;
  float right = t.bounds.xmax - gutter - t.rightMargin;
  float avail = std::max(0.0f, right - left);

  auto advanceOf = [&](char32_t c, int* glyph) -> float {
    auto it = font->glyphOfCode.find((uint32_t)c);
    if (it == font->glyphOfCode.end()) {
      *glyph = -1;
      return c == ' ' ? t.height * 0.25f : 0;
    }
    *glyph = it->second;
    if (font->hasLayout && it->second < font->advances.size())
      return font->advances[it->second] * scale;
    const ShapeDef& g = *font->glyphs[it->second];
    return (g.bounds.xmax + 20) * scale;  // no layout: the outline's right edge plus a gap
  };

  // Break into lines: paragraphs at '\n' (multiline only), words wrapped when asked.
  struct Line {
    std::u32string text;
    bool firstOfParagraph = true;
  };
  std::vector<Line> lines;
  std::vector<std::u32string> paragraphs;
  {
    std::u32string cur;
    for (char32_t c : text) {
      if (c == '\n') {
        if (t.multiline) {
          paragraphs.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(' ');
        }
      } else {
        cur.push_back(c);
      }
    }
    paragraphs.push_back(cur);
  }
  for (const auto& p : paragraphs) {
    if (!t.wordWrap) {
      lines.push_back({p, true});
      continue;
    }
    std::u32string cur;
    float width = t.indent;
    bool first = true;
    size_t i = 0;
    while (i < p.size()) {
      size_t j = i;
      while (j < p.size() && p[j] != ' ') ++j;
      size_t k = j;
      while (k < p.size() && p[k] == ' ') ++k;
      std::u32string word = p.substr(i, j - i);
      float ww = 0;
      for (char32_t c : word) {
        int g;
        ww += advanceOf(c, &g);
      }
      if (!cur.empty() && width + ww > avail) {
        while (!cur.empty() && cur.back() == ' ') cur.pop_back();
        lines.push_back({cur, first});
        first = false;
        cur.clear();
        width = 0;
      }
      std::u32string piece = p.substr(i, k - i);
      for (char32_t c : piece) {
        int g;
        width += advanceOf(c, &g);
      }
      cur += piece;
      i = k;
    }
    lines.push_back({cur, first});
  }

  GlyphRun run;
  run.fontId = t.fontId;
  run.color = t.color;
  run.height = t.height;
  float baseline = t.bounds.ymin + gutter + ascent;
  for (const Line& line : lines) {
    float indent = line.firstOfParagraph ? t.indent : 0;
    float width = indent;
    for (char32_t c : line.text) {
      int g;
      width += advanceOf(c, &g);
    }
    float x = left + indent;
    if (t.align == 1) x = left + std::max(0.0f, avail - width) + indent;
    else if (t.align == 2) x = left + std::max(0.0f, avail - width) / 2 + indent;
    for (char32_t c : line.text) {
      int g;
      float adv = advanceOf(c, &g);
      if (g >= 0 && run.glyphs.size() < movie.limits.maxGlyphsPerText)
        run.glyphs.push_back({(uint16_t)g, x, baseline});
      x += adv;
    }
    baseline += lineHeight;
  }
  if (!run.glyphs.empty()) runs.push_back(std::move(run));
  return runs;
}

}  // namespace flash
