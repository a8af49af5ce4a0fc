#include "flash/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <map>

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
  bool bold = false, italic = false;
  float height = 240;
  RGBA color;
  uint16_t font = 0;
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

std::vector<Paragraph> parseHtml(const std::u32string& in, Style base, uint8_t baseAlign,
                                 float baseLeading, const FontResolver& fonts) {
  std::vector<Paragraph> out;
  Paragraph cur;
  cur.align = baseAlign;
  cur.leading = baseLeading;
  Style st = base;
  std::vector<std::pair<std::string, Style>> stack;
  auto breakPara = [&](bool keepAlign) {
    Paragraph next;
    next.align = keepAlign ? cur.align : baseAlign;
    next.leading = cur.leading;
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
          if (stack[k].first == t.name) {
            st = stack[k].second;
            stack.resize(k);
            break;
          }
        }
        continue;
      }
      if (t.name == "br" || t.name == "sbr") {
        breakPara(true);
        continue;
      }
      if (t.name == "img") continue;
      if (stack.size() < 64) stack.emplace_back(t.name, st);
      if (t.name == "p") {
        if (!cur.chars.empty()) breakPara(false);
        cur.align = alignOf(t.attrs["align"], baseAlign);
      } else if (t.name == "b") {
        st.bold = true;
        resolve();
      } else if (t.name == "i") {
        st.italic = true;
        resolve();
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
        resolve();
      } else if (t.name == "textformat") {
        if (t.attrs.count("leading"))
          cur.leading = (float)std::atof(t.attrs["leading"].c_str()) * 20;
      }
      continue;
    }
    if (c == '&') {
      size_t e;
      if (char32_t r = entity(in, i, &e)) {
        cur.chars.push_back({r, st.font, st.height, st.color});
        i = e;
        continue;
      }
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      breakPara(true);
      ++i;
      continue;
    }
    cur.chars.push_back({c, st.font, st.height, st.color});
    ++i;
  }
  if (!cur.chars.empty() || out.empty()) out.push_back(std::move(cur));
  return out;
}

std::vector<Paragraph> plainParagraphs(const std::u32string& in, const Style& st, uint8_t align,
                                       float leading) {
  std::vector<Paragraph> out(1);
  out[0].align = align;
  out[0].leading = leading;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      out.emplace_back();
      out.back().align = align;
      out.back().leading = leading;
      continue;
    }
    out.back().chars.push_back({c, st.font, st.height, st.color});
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
  std::u32string text = decode(t.initialText, swfVersion);
  std::vector<Paragraph> paras = t.html ? parseHtml(text, base, t.align, t.leading, fonts)
                                        : plainParagraphs(text, base, t.align, t.leading);
  if (!t.multiline && paras.size() > 1) {
    Paragraph one = paras[0];
    for (size_t i = 1; i < paras.size(); ++i) {
      StyledChar sp = one.chars.empty() ? StyledChar{' ', t.fontId, (float)t.height, t.color}
                                        : one.chars.back();
      sp.c = ' ';
      one.chars.push_back(sp);
      one.chars.insert(one.chars.end(), paras[i].chars.begin(), paras[i].chars.end());
    }
    paras = {one};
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

std::vector<GlyphRun> layoutEditText(const EditTextChar& t, const Movie& movie) {
  auto hasGlyphs = [](const FontChar* f) {
    return f && !f->glyphs.empty() && !f->glyphOfCode.empty();
  };
  const FontChar* fieldFont = movie.findAs<FontChar>(t.fontId, CharKind::Font);
  // Embedded fonts by lower-cased name, for the faces and styles HTML text asks for.
  std::multimap<std::string, const FontChar*> byName;
  if (t.html)
    for (auto& [id, ch] : movie.dictionary)
      if (ch->kind == CharKind::Font && hasGlyphs(static_cast<const FontChar*>(ch.get())))
        byName.emplace(lower(static_cast<const FontChar*>(ch.get())->name),
                       static_cast<const FontChar*>(ch.get()));
  FontResolver resolve = [&](const std::string& face, bool bold, bool italic, uint16_t fb) {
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
  auto font = [&](uint16_t id) -> const FontChar* {
    auto it = fontCache.find(id);
    if (it != fontCache.end()) return it->second;
    const FontChar* f = movie.findAs<FontChar>(id, CharKind::Font);
    if (!hasGlyphs(f)) f = nullptr;  // device font: not drawn
    fontCache[id] = f;
    return f;
  };
  struct Metric {
    int glyph = -1;
    float advance = 0, ascent = 0, descent = 0;
  };
  auto measure = [&](const StyledChar& c) {
    Metric m;
    const FontChar* f = font(c.fontId);
    if (!f) return m;
    float scale = c.height / f->emSize;
    m.ascent = f->hasLayout ? f->ascent * scale : c.height * 0.8f;
    m.descent = f->hasLayout ? f->descent * scale : c.height * 0.2f;
    auto it = f->glyphOfCode.find((uint32_t)c.c);
    if (it == f->glyphOfCode.end()) {
      m.advance = c.c == ' ' || c.c == 0xA0 ? c.height * 0.25f : 0;
      return m;
    }
    m.glyph = it->second;
    if (f->hasLayout && it->second < f->advances.size()) {
      m.advance = f->advances[it->second] * scale;
    } else {
      const ShapeDef& g = *f->glyphs[it->second];
      m.advance = (g.bounds.xmax + f->emSize / 50) * scale;  // no layout: outline plus a gap
    }
    return m;
  };

  const float gutter = 40;  // Flash keeps text 2 px inside the field
  float left = t.bounds.xmin + gutter + t.leftMargin;
  float right = t.bounds.xmax - gutter - t.rightMargin;
  float avail = std::max(0.0f, right - left);
  StyledChar probe{'x', t.fontId, (float)t.height, t.color};
  Metric base = measure(probe);
  if (!font(t.fontId)) {
    base.ascent = t.height * 0.8f;
    base.descent = t.height * 0.2f;
  }

  struct Line {
    std::vector<StyledChar> chars;
    bool first = true;
    uint8_t align = 0;
    float leading = 0;
  };
  std::vector<Line> lines;
  for (const Paragraph& p : paras) {
    const auto& cs = p.chars;
    if (!t.wordWrap) {
      lines.push_back({cs, true, p.align, p.leading});
      continue;
    }
    Line cur{{}, true, p.align, p.leading};
    float width = t.indent;
    size_t i = 0;
    while (i < cs.size()) {
      size_t j = i;
      while (j < cs.size() && cs[j].c != ' ') ++j;
      size_t k = j;
      while (k < cs.size() && cs[k].c == ' ') ++k;
      float ww = 0;
      for (size_t q = i; q < j; ++q) ww += measure(cs[q]).advance;
      if (!cur.chars.empty() && width + ww > avail) {
        while (!cur.chars.empty() && cur.chars.back().c == ' ') cur.chars.pop_back();
        lines.push_back(cur);
        cur = Line{{}, false, p.align, p.leading};
        width = 0;
      }
      for (size_t q = i; q < k; ++q) {
        width += measure(cs[q]).advance;
        cur.chars.push_back(cs[q]);
      }
      i = k;
    }
    lines.push_back(cur);
  }

  std::vector<GlyphRun> runs;
  size_t count = 0;
  float top = t.bounds.ymin + gutter;
  for (const Line& line : lines) {
    float indent = line.first ? t.indent : 0;
    float width = indent, ascent = 0, descent = 0;
    std::vector<Metric> ms;
    for (const StyledChar& c : line.chars) {
      ms.push_back(measure(c));
      width += ms.back().advance;
      ascent = std::max(ascent, ms.back().ascent);
      descent = std::max(descent, ms.back().descent);
    }
    if (line.chars.empty() || ascent == 0) {
      ascent = base.ascent;
      descent = base.descent;
    }
    float baseline = top + ascent;
    float x = left + indent;
    float slack = std::max(0.0f, avail - width);
    if (line.align == 1)
      x += slack;
    else if (line.align == 2)
      x += slack / 2;
    for (size_t i = 0; i < line.chars.size(); ++i) {
      const StyledChar& c = line.chars[i];
      if (ms[i].glyph >= 0 && count < movie.limits.maxGlyphsPerText) {
        if (runs.empty() || runs.back().fontId != c.fontId || !(runs.back().color == c.color) ||
            runs.back().height != c.height) {
          GlyphRun r;
          r.fontId = c.fontId;
          r.color = c.color;
          r.height = c.height;
          runs.push_back(r);
        }
        runs.back().glyphs.push_back({(uint16_t)ms[i].glyph, x, baseline});
        ++count;
      }
      x += ms[i].advance;
    }
    top = baseline + descent + line.leading;
  }
  return runs;
}

}  // namespace flash
