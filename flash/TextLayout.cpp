#include "flash/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "flash/DeviceFonts.h"
#include "flash/RichText.h"

namespace flash {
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

std::string narrow(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out.push_back(c < 128 ? (char)c : '?');
  return out;
}

std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  return s;
}

// Decodes the entity starting at in[i] ('&'); returns 0 when it is not one.
char32_t entity(const std::u32string& in, size_t i, size_t* end) {
  size_t e = in.find(';', i);
  if (e == std::u32string::npos || e - i > 9) return 0;
  std::string ent = lower(narrow(in.substr(i + 1, e - i - 1)));
  char32_t r = 0;
  if (ent == "lt")
    r = '<';
  else if (ent == "gt")
    r = '>';
  else if (ent == "amp")
    r = '&';
  else if (ent == "quot")
    r = '"';
  else if (ent == "apos")
    r = '\'';
  else if (ent == "nbsp")
    r = 0xA0;
  else if (ent.size() > 1 && ent[0] == '#') {
    bool hex = ent[1] == 'x';
    uint32_t v = 0;
    for (size_t k = hex ? 2 : 1; k < ent.size(); ++k) {
      char d = ent[k];
      int dv = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
      if (dv < 0 || v > 0x10FFFF) return 0;
      v = v * (hex ? 16 : 10) + dv;
    }
    r = v;
  }
  if (r) *end = e + 1;
  return r;
}

struct Style {
  std::string face;
  bool bold = false, italic = false, underline = false, kerning = false;
  float height = 240;
  float letterSpacing = 0;
  RGBA color;
  uint16_t font = 0;
};

StyledChar styled(char32_t c, const Style& st) {
  StyledChar s;
  s.c = c;
  s.fontId = st.font;
  s.height = st.height;
  s.color = st.color;
  s.face = st.face;
  s.bold = st.bold;
  s.italic = st.italic;
  s.underline = st.underline;
  s.kerning = st.kerning;
  s.letterSpacing = st.letterSpacing;
  return s;
}

// Paragraph-level format in force (from the field, then <p> and <textformat>).
struct ParaFormat {
  uint8_t align = 0;
  float leading = 0, indent = 0, blockIndent = 0, leftMargin = 0, rightMargin = 0;
  void apply(Paragraph& p) const {
    p.align = align;
    p.leading = leading;
    p.indent = indent;
    p.blockIndent = blockIndent;
    p.leftMargin = leftMargin;
    p.rightMargin = rightMargin;
  }
};

struct Tag {
  std::string name;
  bool closing = false;
  std::map<std::string, std::string> attrs;
};

Tag parseTag(const std::u32string& body) {
  Tag t;
  std::string s = narrow(body);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '/') {
    t.closing = true;
    ++i;
  }
  size_t n = i;
  while (n < s.size() && s[n] != ' ' && s[n] != '/' && s[n] != '\t') ++n;
  t.name = lower(s.substr(i, n - i));
  i = n;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '/')) ++i;
    size_t k = i;
    while (k < s.size() && s[k] != '=' && s[k] != ' ') ++k;
    std::string key = lower(s.substr(i, k - i));
    i = k;
    std::string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      char q = i < s.size() && (s[i] == '"' || s[i] == '\'') ? s[i++] : ' ';
      size_t v = i;
      while (i < s.size() && s[i] != q) ++i;
      value = s.substr(v, i - v);
      if (i < s.size()) ++i;
    }
    if (!key.empty()) t.attrs[key] = value;
  }
  return t;
}

uint8_t alignOf(const std::string& a, uint8_t dflt) {
  std::string v = lower(a);
  if (v == "left") return 0;
  if (v == "right") return 1;
  if (v == "center") return 2;
  if (v == "justify") return 3;
  return dflt;
}

float twipsAttr(const std::string& v) {
  float px = (float)std::atof(v.c_str());
  return std::isfinite(px) ? std::clamp(px, -4000.0f, 4000.0f) * 20 : 0;
}

// `tagBreaks`: </p>, </li> and <br> end paragraphs (multiline fields, and all before SWF 7);
// line breaks in the source always do.
std::vector<Paragraph> parseHtml(const std::u32string& in, Style base, const ParaFormat& field,
                                 const FontResolver& fonts, bool tagBreaks) {
  std::vector<Paragraph> out;
  ParaFormat pf = field;
  Paragraph cur;
  pf.apply(cur);
  Style st = base;
  struct Open {
    std::string name;
    Style style;
    ParaFormat format;
  };
  std::vector<Open> stack;
  auto breakPara = [&](bool keepAlign, bool byTag = true) {
    if (byTag && !tagBreaks) return;
    Paragraph next;
    ParaFormat f = pf;
    if (keepAlign) f.align = cur.align;
    f.apply(next);
    next.bullet = keepAlign && cur.bullet;
    out.push_back(std::move(cur));
    cur = std::move(next);
  };
  auto resolve = [&] { st.font = fonts(st.face, st.bold, st.italic, base.font); };
  for (size_t i = 0; i < in.size();) {
    char32_t c = in[i];
    if (c == '<') {
      size_t e = in.find('>', i);
      if (e == std::u32string::npos) break;
      Tag t = parseTag(in.substr(i + 1, e - i - 1));
      i = e + 1;
      if (t.closing) {
        if (t.name == "p" || t.name == "li") breakPara(false);
        for (size_t k = stack.size(); k-- > 0;) {
          if (stack[k].name == t.name) {
            st = stack[k].style;
            if (t.name == "textformat" || t.name == "p") pf = stack[k].format;
            stack.resize(k);
            break;
          }
        }
        if (t.name == "p" || t.name == "li" || t.name == "textformat") {
          // The paragraph opened by the close takes the format in force after it.
          uint8_t align = cur.align;
          bool bullet = cur.bullet;
          pf.apply(cur);
          if (!cur.chars.empty()) cur.align = align;
          cur.bullet = bullet && !cur.chars.empty();
        }
        continue;
      }
      if (t.name == "br" || t.name == "sbr") {
        breakPara(true);
        continue;
      }
      if (t.name == "img") continue;
      if (stack.size() < 64) stack.push_back({t.name, st, pf});
      if (t.name == "p") {
        if (!cur.chars.empty()) breakPara(false);
        pf.align = alignOf(t.attrs["align"], pf.align);
        cur.align = pf.align;
      } else if (t.name == "li") {
        if (!cur.chars.empty()) breakPara(true);
        cur.bullet = true;
      } else if (t.name == "b") {
        st.bold = true;
        resolve();
      } else if (t.name == "i") {
        st.italic = true;
        resolve();
      } else if (t.name == "u") {
        st.underline = true;
      } else if (t.name == "font") {
        if (t.attrs.count("face")) st.face = t.attrs["face"];
        if (t.attrs.count("size")) {
          const std::string& v = t.attrs["size"];
          float px = (float)std::atof(v.c_str());
          if (!v.empty() && (v[0] == '+' || v[0] == '-')) px += st.height / 20;
          if (px > 0 && px < 2000) st.height = px * 20;
        }
        if (t.attrs.count("color")) {
          const std::string& v = t.attrs["color"];
          if (v.size() == 7 && v[0] == '#') {
            unsigned long rgb = std::strtoul(v.c_str() + 1, nullptr, 16);
            st.color = RGBA{(uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb, st.color.a};
          }
        }
        if (t.attrs.count("letterspacing")) st.letterSpacing = twipsAttr(t.attrs["letterspacing"]);
        if (t.attrs.count("kerning")) st.kerning = std::atoi(t.attrs["kerning"].c_str()) != 0;
        resolve();
      } else if (t.name == "textformat") {
        auto set = [&](const char* key, float& field) {
          auto it = t.attrs.find(key);
          if (it != t.attrs.end()) field = twipsAttr(it->second);
        };
        set("leading", pf.leading);
        set("indent", pf.indent);
        set("blockindent", pf.blockIndent);
        set("leftmargin", pf.leftMargin);
        set("rightmargin", pf.rightMargin);
        pf.leftMargin = std::max(0.0f, pf.leftMargin);
        pf.rightMargin = std::max(0.0f, pf.rightMargin);
        pf.blockIndent = std::max(0.0f, pf.blockIndent);
        // A format opened at the start of a paragraph applies to it.
        if (cur.chars.empty()) {
          uint8_t align = cur.align;
          bool bullet = cur.bullet;
          pf.apply(cur);
          cur.align = align;
          cur.bullet = bullet;
        }
      }
      continue;
    }
    if (c == '&') {
      size_t e;
      if (char32_t r = entity(in, i, &e)) {
        cur.chars.push_back(styled(r, st));
        i = e;
        continue;
      }
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      breakPara(true, false);
      ++i;
      continue;
    }
    cur.chars.push_back(styled(c, st));
    ++i;
  }
  if (!cur.chars.empty() || out.empty()) out.push_back(std::move(cur));
  return out;
}

std::vector<Paragraph> plainParagraphs(const std::u32string& in, const Style& st,
                                       const ParaFormat& pf) {
  std::vector<Paragraph> out(1);
  pf.apply(out[0]);
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c == '\r' || c == '\n') {  // "\r\n" is two breaks
      out.emplace_back();
      pf.apply(out.back());
      continue;
    }
    out.back().chars.push_back(styled(c, st));
  }
  return out;
}

}  // namespace

std::vector<Paragraph> editTextParagraphs(const EditTextChar& t, int swfVersion,
                                          const FontResolver& fonts) {
  Style base;
  base.font = t.fontId;
  base.height = t.height;
  base.color = t.color;
  std::vector<Paragraph> paras;
  if (t.rich) {
    const RichText& r = *t.rich;
    paras.emplace_back();
    bool open = true;  // the last paragraph has not taken its format yet
    for (size_t i = 0; i <= r.text.size(); ++i) {
      if (open) {
        const CharFormat& f = i < r.text.size() ? r.formats[i] : r.newFormat;
        Paragraph& p = paras.back();
        p.align = f.align;
        p.leading = (float)(f.leading * 20);
        p.indent = (float)(f.indent * 20);
        p.blockIndent = (float)(f.blockIndent * 20);
        p.leftMargin = (float)(f.leftMargin * 20);
        p.rightMargin = (float)(f.rightMargin * 20);
        p.bullet = f.bullet;
        open = false;
      }
      if (i == r.text.size()) break;
      char32_t c = r.text[i];
      if (isBreak(c)) {  // "\r\n" is two breaks
        paras.emplace_back();
        open = true;
        continue;
      }
      const CharFormat& f = r.formats[i];
      Style st;
      st.face = f.font;
      st.bold = f.bold;
      st.italic = f.italic;
      st.underline = f.underline;
      st.kerning = f.kerning;
      st.height = (float)std::clamp(f.size * 20, 0.0, 40000.0);
      st.letterSpacing = (float)(f.letterSpacing * 20);
      st.color = RGBA{(uint8_t)(f.color >> 16), (uint8_t)(f.color >> 8), (uint8_t)f.color, t.color.a};
      st.font = fonts(st.face, st.bold, st.italic, t.fontId);
      paras.back().chars.push_back(styled(c, st));
    }
  } else {
    std::u32string text = decode(t.initialText, swfVersion);
    ParaFormat pf;
  pf.align = t.align;
  pf.leading = t.leading;
  pf.indent = t.indent;
  pf.leftMargin = t.leftMargin;
  pf.rightMargin = t.rightMargin;
    paras = t.html ? parseHtml(text, base, pf, fonts, t.multiline || swfVersion < 7)
                   : plainParagraphs(text, base, pf);
  }
  size_t total = 0;
  for (auto& p : paras) {
    if (t.password)
      for (auto& c : p.chars) c.c = '*';
    if (t.maxLength && total + p.chars.size() > t.maxLength)
      p.chars.resize(t.maxLength > total ? t.maxLength - total : 0);
    total += p.chars.size();
  }
  return paras;
}

std::u32string editTextContent(const EditTextChar& t, int swfVersion) {
  auto same = [](const std::string&, bool, bool, uint16_t f) { return f; };
  std::u32string out;
  auto paras = editTextParagraphs(t, swfVersion, same);
  for (size_t i = 0; i < paras.size(); ++i) {
    if (i) out.push_back('\n');
    for (auto& c : paras[i].chars) out.push_back(c.c);
  }
  return out;
}

int maxScrollOf(const EditTextChar& t, const std::vector<TextLineMetrics>& lines) {
  if (lines.empty()) return 1;
  const float avail = (float)std::max(0, t.bounds.ymax - t.bounds.ymin - 80);  // the gutters
  size_t first = lines.size() - 1;
  float used = lines[first].ascent + lines[first].descent;
  while (first > 0) {
    const TextLineMetrics& above = lines[first - 1];
    const float h = above.ascent + above.descent + above.leading;
    if (used + h > avail) break;
    used += h;
    --first;
  }
  return (int)first + 1;
}

std::vector<GlyphRun> layoutEditText(const EditTextChar& t, const Movie& movie,
                                     DeviceFonts* devices, TextMetrics* metrics) {
  const FontChar* fieldFont = movie.findAs<FontChar>(t.fontId, CharKind::Font);
  // Without embedded outlines the field is set in the system's fonts, by name. A field
  // with no font at all gets Flash's default text format face.
  const bool device = !t.useOutlines;
  const std::string fieldFace =
      fieldFont ? fieldFont->name : t.hasFont ? std::string() : std::string("Times New Roman");
  auto hasGlyphs = [](const FontChar* f) {
    return f && !f->glyphs.empty() && !f->glyphOfCode.empty() && fontHasOutlines(*f);
  };
  // Embedded fonts by lower-cased name, for the faces and styles HTML text asks for.
  std::multimap<std::string, const FontChar*> byName;
  if ((t.html || t.rich) && !device)
    for (auto& [id, ch] : movie.dictionary)
      if (ch->kind == CharKind::Font && hasGlyphs(static_cast<const FontChar*>(ch.get())))
        byName.emplace(lower(static_cast<const FontChar*>(ch.get())->name),
                       static_cast<const FontChar*>(ch.get()));
  FontResolver resolve = [&](const std::string& face, bool bold, bool italic, uint16_t fb) {
    if (device) return fb;
    std::string key = lower(face.empty() && fieldFont ? fieldFont->name : face);
    auto [a, b] = byName.equal_range(key);
    const FontChar* any = nullptr;
    for (auto it = a; it != b; ++it) {
      if (it->second->bold == bold && it->second->italic == italic) return it->second->id;
      if (!any || (it->second->bold == (fieldFont && fieldFont->bold) && !any->bold))
        any = it->second;
    }
    if (fieldFont && lower(fieldFont->name) == key && fieldFont->bold == bold &&
        fieldFont->italic == italic)
      return fb;
    return any ? any->id : fb;
  };
  std::vector<Paragraph> paras = editTextParagraphs(t, movie.version, resolve);

  std::map<uint16_t, const FontChar*> fontCache;
  auto embedded = [&](uint16_t id) -> const FontChar* {
    auto it = fontCache.find(id);
    if (it != fontCache.end()) return it->second;
    const FontChar* f = movie.findAs<FontChar>(id, CharKind::Font);
    if (!hasGlyphs(f)) f = nullptr;  // no outlines to draw with
    fontCache[id] = f;
    return f;
  };
  const bool fieldBold = fieldFont && fieldFont->bold, fieldItalic = fieldFont && fieldFont->italic;
  auto deviceFont = [&](const StyledChar& c) -> DeviceFont* {
    if (!devices) return nullptr;
    return devices->font(c.face.empty() ? fieldFace : c.face, c.bold || fieldBold,
                         c.italic || fieldItalic);
  };
  struct Metric {
    int glyph = -1;
    float advance = 0, ascent = 0, descent = 0;
    const FontChar* font = nullptr;
    DeviceFont* device = nullptr;
  };
  auto measure = [&](const StyledChar& c) {
    Metric m;
    const FontChar* f = nullptr;
    if (device) {
      m.device = deviceFont(c);
      if (m.device) {
        f = &m.device->font();
        int g = m.device->glyphFor(c.c);
        if (g >= 0) m.glyph = g;
      }
    } else {
      f = embedded(c.fontId);
      if (f) {
        auto it = f->glyphOfCode.find((uint32_t)c.c);
        if (it != f->glyphOfCode.end()) m.glyph = it->second;
      }
    }
    if (!f) return m;
    m.font = f;
    float scale = c.height / f->emSize;
    m.ascent = f->hasLayout ? f->ascent * scale : c.height * 0.8f;
    m.descent = f->hasLayout ? f->descent * scale : c.height * 0.2f;
    if (m.device) {
      m.ascent = m.device->ascent(c.height);
      m.descent = m.device->descent(c.height);
    }
    if (m.glyph < 0) {
      m.advance = c.c == ' ' || c.c == 0xA0 ? c.height * 0.25f : 0;
    } else if (m.device) {
      m.advance = m.device->advance(m.glyph, c.height);
    } else if (f->hasLayout && (size_t)m.glyph < f->advances.size()) {
      m.advance = std::floor(f->advances[m.glyph] * scale);  // whole twips, as Flash keeps them
    } else {
      const ShapeDef& g = *f->glyphs[m.glyph];
      m.advance = (g.bounds.xmax + f->emSize / 50) * scale;  // no layout: outline plus a gap
    }
    if (m.advance != 0 || m.glyph >= 0) m.advance += c.letterSpacing;
    return m;
  };
  // Pair kerning between neighbours of one device face that ask for it.
  auto kern = [&](const StyledChar& a, const StyledChar& b, const Metric& mb) {
    if (!b.kerning || !mb.device || a.face != b.face || a.bold != b.bold ||
        a.italic != b.italic || a.height != b.height)
      return 0.0f;
    return mb.device->kerning(a.c, b.c) * b.height;
  };

  const float gutter = 40;  // Flash keeps text 2 px inside the field
  StyledChar probe;
  probe.c = 'x';
  probe.fontId = t.fontId;
  probe.height = t.height;
  Metric base = measure(probe);
  if (!base.font) {
    base.ascent = t.height * 0.8f;
    base.descent = t.height * 0.2f;
  }

  struct Line {
    const Paragraph* para = nullptr;
    std::vector<StyledChar> chars;
    bool first = true, last = true;
  };
  auto lineLeft = [&](const Paragraph& p, bool first) {
    return t.bounds.xmin + gutter + p.leftMargin + p.blockIndent + (first ? p.indent : 0);
  };
  auto lineRight = [&](const Paragraph& p) { return t.bounds.xmax - gutter - p.rightMargin; };
  std::vector<Line> lines;
  for (const Paragraph& p : paras) {
    const auto& cs = p.chars;
    if (!t.wordWrap) {
      lines.push_back({&p, cs, true, true});
      continue;
    }
    Line cur{&p, {}, true, false};
    float avail = std::max(0.0f, lineRight(p) - lineLeft(p, true));
    float width = 0;
    auto newLine = [&] {
      while (!cur.chars.empty() && cur.chars.back().c == ' ') cur.chars.pop_back();
      lines.push_back(cur);
      cur = Line{&p, {}, false, false};
      avail = std::max(0.0f, lineRight(p) - lineLeft(p, false));
      width = 0;
    };
    size_t i = 0;
    while (i < cs.size()) {
      size_t j = i;
      while (j < cs.size() && cs[j].c != ' ') ++j;
      size_t k = j;
      while (k < cs.size() && cs[k].c == ' ') ++k;
      float ww = 0;
      for (size_t q = i; q < j; ++q) ww += measure(cs[q]).advance;
      if (!cur.chars.empty() && width + ww > avail) newLine();
      for (size_t q = i; q < k; ++q) {
        float adv = measure(cs[q]).advance;
        // A word wider than the whole line is broken where it runs out of room.
        if (q < j && !cur.chars.empty() && cur.chars.back().c != ' ' && width + adv > avail &&
            ww > avail)
          newLine();
        width += adv;
        cur.chars.push_back(cs[q]);
      }
      i = k;
    }
    cur.last = true;
    lines.push_back(cur);
  }

  // Every line's height first: how far the field can scroll depends on all of them.
  std::vector<TextLineMetrics> extents;
  extents.reserve(lines.size());
  for (const Line& line : lines) {
    TextLineMetrics e;
    for (const StyledChar& c : line.chars) {
      const Metric m = measure(c);
      e.ascent = std::max(e.ascent, m.ascent);
      e.descent = std::max(e.descent, m.descent);
    }
    if (line.chars.empty() || e.ascent == 0) {
      e.ascent = base.ascent;
      e.descent = base.descent;
    }
    e.leading = line.para->leading;
    extents.push_back(e);
  }
  const size_t firstShown = (size_t)std::clamp(t.scrollV, 1, maxScrollOf(t, extents)) - 1;

  std::vector<GlyphRun> runs;
  size_t count = 0;
  float top = t.bounds.ymin + gutter;  // where the line sits unscrolled, as metrics tell it
  float shownTop = top;                // where it is drawn in the scrolled field
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    const Paragraph& p = *line.para;
    float left = lineLeft(p, line.first);
    float avail = std::max(0.0f, lineRight(p) - left);
    float width = 0;
    const float ascent = extents[li].ascent, descent = extents[li].descent;
    std::vector<Metric> ms;
    for (size_t i = 0; i < line.chars.size(); ++i) {
      ms.push_back(measure(line.chars[i]));
      if (i) ms[i - 1].advance += kern(line.chars[i - 1], line.chars[i], ms[i]);
    }
    for (const Metric& m : ms) width += m.advance;
    // Right and centred lines are placed and measured without their trailing spaces.
    if (p.align == 1 || p.align == 2)
      for (size_t i = line.chars.size(); i-- > 0 && line.chars[i].c == ' ';) width -= ms[i].advance;
    if (metrics)
      metrics->lines.push_back({top - t.bounds.ymin, ascent, descent, p.leading, width});
    // The first visible line sits where an unscrolled field's first line does.
    if (li == firstShown) shownTop = t.bounds.ymin + gutter;
    // Baselines fall on whole twips, as the player's line positions are kept.
    top = std::floor(top + ascent) + descent + p.leading;
    const float baseline = std::floor(shownTop + ascent);
    shownTop = baseline + descent + p.leading;
    if (li < firstShown) continue;  // scrolled out above the field
    float x = left;
    float slack = std::max(0.0f, avail - width);
    float perSpace = 0;
    if (p.align == 1) {
      x += slack;
    } else if (p.align == 2) {
      x += slack / 2;
    } else if (p.align == 3 && !line.last) {
      int spaces = 0;
      for (const StyledChar& c : line.chars) spaces += c.c == ' ';
      if (spaces) perSpace = slack / spaces;
    }
    if (p.bullet && line.first && count < movie.limits.maxGlyphsPerText && !line.chars.empty()) {
      // The bullet hangs left of the item's text.
      StyledChar b = line.chars.front();
      b.c = 0x2022;
      Metric bm = measure(b);
      if (bm.glyph >= 0) {
        GlyphRun r;
        r.fontId = b.fontId;
        r.device = bm.device ? bm.font : nullptr;
        r.color = b.color;
        r.height = b.height;
        r.glyphs.push_back({(uint16_t)bm.glyph, x - b.height * 0.75f, baseline});
        runs.push_back(r);
        ++count;
      }
    }
    for (size_t i = 0; i < line.chars.size(); ++i) {
      const StyledChar& c = line.chars[i];
      const FontChar* dev = ms[i].device ? ms[i].font : nullptr;
      bool drawn = ms[i].glyph >= 0 && count < movie.limits.maxGlyphsPerText;
      if (drawn || c.underline) {
        if (runs.empty() || runs.back().fontId != c.fontId || runs.back().device != dev ||
            !(runs.back().color == c.color) || runs.back().height != c.height) {
          GlyphRun r;
          r.fontId = c.fontId;
          r.device = dev;
          r.color = c.color;
          r.height = c.height;
          runs.push_back(r);
        }
      }
      if (drawn) {
        runs.back().glyphs.push_back({(uint16_t)ms[i].glyph, x, baseline});
        ++count;
      }
      float adv = ms[i].advance + (c.c == ' ' ? perSpace : 0);
      if (c.underline && adv > 0) {
        // One pixel (at least) a little below the baseline, joined across neighbours.
        float thick = std::max(20.0f, c.height / 24);
        RectTw u{(int32_t)std::lround(x), (int32_t)std::lround(x + adv),
                 (int32_t)std::lround(baseline + c.height / 16),
                 (int32_t)std::lround(baseline + c.height / 16 + thick)};
        auto& us = runs.back().underlines;
        if (!us.empty() && us.back().xmax == u.xmin && us.back().ymin == u.ymin)
          us.back().xmax = u.xmax;
        else
          us.push_back(u);
      }
      x += adv;
    }
  }
  if (metrics) {
    metrics->width = metrics->height = 0;
    // A field without text has no line to measure.
    bool anyChar = false;
    for (const Line& line : lines) anyChar = anyChar || !line.chars.empty() || lines.size() > 1;
    for (size_t i = 0; anyChar && i < metrics->lines.size(); ++i) {
      const TextLineMetrics& l = metrics->lines[i];
      metrics->width = std::max(metrics->width, l.width);
      metrics->height += l.ascent + l.descent;
      if (i + 1 < metrics->lines.size() || metrics->lines.size() == 1) metrics->height += l.leading;
    }
  }
  return runs;
}

}  // namespace flash
