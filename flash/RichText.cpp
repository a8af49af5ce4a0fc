#include "flash/RichText.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace flash {

bool isBreak(char32_t c) { return c == U'\r' || c == U'\n'; }

void RichText::replace(size_t begin, size_t end, const std::u32string& s, const CharFormat& f) {
  end = std::min(end, text.size());
  begin = std::min(begin, end);
  text.replace(begin, end - begin, s);
  formats.erase(formats.begin() + (std::ptrdiff_t)begin, formats.begin() + (std::ptrdiff_t)end);
  formats.insert(formats.begin() + (std::ptrdiff_t)begin, s.size(), f);
}

void RichText::paragraphAt(size_t i, size_t* start, size_t* end) const {
  i = std::min(i, text.size());
  size_t s = i;
  while (s > 0 && !isBreak(text[s - 1])) --s;
  size_t e = i;
  while (e < text.size() && !isBreak(text[e])) ++e;
  *start = s;
  *end = e;
}

void RichText::evenParagraphs() {
  size_t i = 0;
  while (i < text.size()) {
    size_t s, e;
    paragraphAt(i, &s, &e);
    size_t last = e < text.size() ? e + 1 : e;  // the break belongs to its paragraph
    for (size_t k = s + 1; k < last; ++k) formats[k].takeParagraph(formats[s]);
    i = std::max(last, i + 1);
  }
}

namespace {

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

std::u32string widen(const std::string& s) {
  std::u32string out;
  for (unsigned char c : s) out.push_back(c);
  return out;
}

// The entity starting at in[i] ('&'); 0 when it is not one.
char32_t entity(const std::u32string& in, size_t i, size_t* end) {
  size_t e = in.find(';', i);
  if (e == std::u32string::npos || e - i > 9) return 0;
  std::string ent = lower(narrow(in.substr(i + 1, e - i - 1)));
  char32_t r = 0;
  if (ent == "lt") r = '<';
  else if (ent == "gt") r = '>';
  else if (ent == "amp") r = '&';
  else if (ent == "quot") r = '"';
  else if (ent == "apos") r = '\'';
  else if (ent == "nbsp") r = 0xA0;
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

struct Tag {
  std::string name;
  bool closing = false;
  std::map<std::string, std::u32string> attrs;
};

Tag parseTag(const std::u32string& s) {
  Tag t;
  size_t i = 0;
  auto space = [&](char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < s.size() && space(s[i])) ++i;
  if (i < s.size() && s[i] == '/') {
    t.closing = true;
    ++i;
  }
  size_t n = i;
  while (n < s.size() && !space(s[n]) && s[n] != '/') ++n;
  t.name = lower(narrow(s.substr(i, n - i)));
  i = n;
  while (i < s.size()) {
    while (i < s.size() && (space(s[i]) || s[i] == '/')) ++i;
    size_t k = i;
    while (k < s.size() && s[k] != '=' && !space(s[k])) ++k;
    std::string key = lower(narrow(s.substr(i, k - i)));
    i = k;
    while (i < s.size() && space(s[i])) ++i;
    std::u32string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && space(s[i])) ++i;
      char32_t q = i < s.size() && (s[i] == '"' || s[i] == '\'') ? s[i++] : U' ';
      size_t v = i;
      while (i < s.size() && s[i] != q) ++i;
      value = s.substr(v, i - v);
      if (i < s.size()) ++i;
    }
    if (!key.empty()) t.attrs[key] = value;
  }
  return t;
}

std::u32string decodeEntities(const std::u32string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    size_t e;
    if (s[i] == '&')
      if (char32_t r = entity(s, i, &e)) {
        out.push_back(r);
        i = e;
        continue;
      }
    out.push_back(s[i++]);
  }
  return out;
}

double number(const std::u32string& v) {
  double d = std::atof(narrow(v).c_str());
  return std::isfinite(d) ? std::clamp(d, -4000.0, 4000.0) : 0;
}

}  // namespace

RichText parseHtmlText(const std::u32string& html, const CharFormat& fieldBase, bool multiline,
                       int swfVersion, bool condenseWhite) {
  RichText out;
  out.htmlBase = fieldBase;
  // Paragraphs without <P ALIGN> are left-aligned whatever the field's alignment.
  CharFormat base = fieldBase;
  base.align = 0;
  out.newFormat = base;
  // Before SWF 7 the multiline property does not change how HTML reads.
  if (swfVersion < 7) multiline = true;
  CharFormat cur = base;
  struct Open {
    std::string name;
    CharFormat format;
  };
  std::vector<Open> stack;
  size_t paraStart = 0;
  bool paraFixed = false;  // the paragraph's format was taken at its first character
  CharFormat para = base;
  auto fixParagraph = [&] {
    if (paraFixed) return;
    para = cur;
    paraFixed = true;
  };
  auto push = [&](char32_t c) {
    if (out.text.size() >= 1u << 22) return;
    fixParagraph();
    out.text.push_back(c);
    out.formats.push_back(cur);
  };
  // A FONT tag opens a run of its format even before it holds text. Text in the
  // format of the text before it joins that earlier run, which leaves the empty run last;
  // text in another format starts a run after it.
  std::optional<CharFormat> emptyRun;
  size_t emptyRunOwner = 0;  // stack depth of the FONT that opened it while that stays open
  std::optional<CharFormat> lastText;
  auto sameChars = [](const CharFormat& a, const CharFormat& b) {
    return a.font == b.font && a.size == b.size && a.color == b.color && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline && a.kerning == b.kerning &&
           a.letterSpacing == b.letterSpacing && a.url == b.url && a.target == b.target;
  };
  auto pushText = [&](char32_t c) {
    if (!lastText || !sameChars(*lastText, cur)) {
      emptyRun.reset();
      emptyRunOwner = 0;
    }
    lastText = cur;
    push(c);
  };
  // `carryLast`: the break continues the last run, empty or not, rather than taking the
  // format open now (a closing </p> does; line breaks and </li> do not).
  auto paraEmpty = [&] { return out.text.size() == paraStart; };
  auto endParagraph = [&](bool carryLast = false) {
    fixParagraph();
    CharFormat now = cur;
    if (carryLast) {
      CharFormat f = emptyRun ? *emptyRun : paraEmpty() ? base : out.formats.back();
      f.takeParagraph(cur);
      cur = f;
    }
    push(U'\r');
    if (!carryLast) {
      emptyRun.reset();
      emptyRunOwner = 0;
    }
    cur = now;
    for (size_t k = paraStart; k < out.formats.size(); ++k) out.formats[k].takeParagraph(para);
    paraStart = out.text.size();
    paraFixed = false;
  };
  for (size_t i = 0; i < html.size();) {
    char32_t c = html[i];
    if (c != '<' && swfVersion < 8 && (i == 0 || html[i - 1] == '>')) {
      // Up to SWF 7, text between tags that is only blanks and line breaks is dropped.
      size_t e = i;
      while (e < html.size() && (html[e] == ' ' || html[e] == '\t' || isBreak(html[e]))) ++e;
      if (e == html.size() || html[e] == '<') {
        i = e;
        continue;
      }
    }
    if (c == '<') {
      size_t e = html.find('>', i);
      if (e == std::u32string::npos) break;
      Tag t = parseTag(html.substr(i + 1, e - i - 1));
      i = e + 1;
      if (t.closing) {
        // Only the innermost open tag closes; a closing tag naming another is ignored.
        for (size_t k = stack.size(); k-- > 0;) {
          if (stack[k].name != t.name) break;
          CharFormat back = stack[k].format;
          // Closing a tag restores the character format; the paragraph keeps its own.
          back.takeParagraph(cur);
          if (t.name == "p") back.align = stack[k].format.align;
          if (t.name == "li") back.bullet = stack[k].format.bullet;
          if (t.name == "textformat") {
            CharFormat keepAlign = back;
            back.takeParagraph(stack[k].format);
            back.align = keepAlign.align;
            back.bullet = keepAlign.bullet;
          }
          if ((t.name == "p" || t.name == "li") && multiline) endParagraph(t.name == "p");
          cur = back;
          stack.resize(k);
          if (emptyRunOwner > k) emptyRunOwner = 0;
          break;
        }
        continue;
      }
      if (t.name == "br" || t.name == "sbr") {
        if (multiline) endParagraph();
        continue;
      }
      if (t.name == "img") continue;
      if (t.name == "p") {
        // A paragraph tag does not nest: opening one inside another ends the outer tag
        // without a break, so the outer closing tag later finds nothing to close.
        for (size_t k = stack.size(); k-- > 0;)
          if (stack[k].name == "p") {
            stack.erase(stack.begin() + (std::ptrdiff_t)k);
            if (emptyRunOwner > k) --emptyRunOwner;
            break;
          }
      }
      if (stack.size() < 256) stack.push_back({t.name, cur});
      auto attr = [&](const char* k) -> const std::u32string* {
        auto it = t.attrs.find(k);
        return it == t.attrs.end() ? nullptr : &it->second;
      };
      if (t.name == "p") {
        if (auto* a = attr("align")) {
          std::string v = lower(narrow(*a));
          if (v == "left") cur.align = 0;
          if (v == "right") cur.align = 1;
          if (v == "center") cur.align = 2;
          if (v == "justify") cur.align = 3;
        }
        if (!paraFixed) para.align = cur.align;
      } else if (t.name == "li") {
        if (multiline && !paraEmpty()) endParagraph();
        cur.bullet = true;
        if (!paraFixed) para.bullet = true;
      } else if (t.name == "b") {
        cur.bold = true;
      } else if (t.name == "i") {
        cur.italic = true;
      } else if (t.name == "u") {
        cur.underline = true;
      } else if (t.name == "a") {
        if (auto* a = attr("href")) cur.url = narrow(decodeEntities(*a));
        if (auto* a = attr("target")) cur.target = narrow(decodeEntities(*a));
      } else if (t.name == "font") {
        if (auto* a = attr("face")) {
          std::u32string f = decodeEntities(*a);
          cur.font.clear();
          for (char32_t ch : f) {
            // UTF-8 so that face names outside ASCII survive.
            if (ch < 0x80) {
              cur.font += (char)ch;
            } else if (ch < 0x800) {
              cur.font += (char)(0xC0 | (ch >> 6));
              cur.font += (char)(0x80 | (ch & 63));
            } else {
              cur.font += (char)(0xE0 | ((ch >> 12) & 15));
              cur.font += (char)(0x80 | ((ch >> 6) & 63));
              cur.font += (char)(0x80 | (ch & 63));
            }
          }
        }
        if (auto* a = attr("size")) {
          // Whole points only: a sign makes it relative to the size open here, the digits
          // before anything else count, none leaves the size alone; 1 to 127.
          std::string v = narrow(*a);
          size_t p = v.find_first_not_of(" \t");
          if (p == std::string::npos) p = v.size();
          int sign = 0;
          if (p < v.size() && (v[p] == '+' || v[p] == '-')) sign = v[p++] == '+' ? 1 : -1;
          long n = 0;
          size_t digits = 0;
          for (; p < v.size() && std::isdigit((unsigned char)v[p]); ++p, ++digits)
            n = std::min(n * 10 + (v[p] - '0'), 100000L);
          if (digits) {
            double px = sign ? cur.size + sign * (double)n : (double)n;
            cur.size = std::clamp(std::floor(px), 1.0, 127.0);
          }
        }
        if (auto* a = attr("color")) {
          std::string v = narrow(*a);
          // '#', blanks, then hex digits up to the first other character; the last six
          // count. Without a digit the colour stays as it was.
          if (!v.empty() && v[0] == '#') {
            size_t i = 1;
            while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
            uint32_t c = 0;
            bool any = false;
            for (; i < v.size() && std::isxdigit((unsigned char)v[i]); ++i, any = true)
              c = ((c << 4) | (uint32_t)(std::isdigit((unsigned char)v[i]) ? v[i] - '0' : (std::tolower((unsigned char)v[i]) - 'a' + 10))) & 0xFFFFFF;
            if (any) cur.color = c;
          }
        }
        if (auto* a = attr("letterspacing")) cur.letterSpacing = number(*a);
        // Kerning in HTML is read from SWF 8 on.
        if (auto* a = attr("kerning"); a && swfVersion >= 8) cur.kerning = number(*a) != 0;
      } else if (t.name == "textformat") {
        auto set = [&](const char* key, double& field, bool nonNegative) {
          if (auto* a = attr(key)) field = nonNegative ? std::max(0.0, number(*a)) : number(*a);
        };
        set("leading", cur.leading, false);
        set("indent", cur.indent, false);
        set("blockindent", cur.blockIndent, true);
        set("leftmargin", cur.leftMargin, true);
        set("rightmargin", cur.rightMargin, true);
        if (auto* a = attr("tabstops")) {
          cur.tabStops.clear();
          std::string v = narrow(*a);
          for (size_t p = 0; p < v.size();) {
            size_t q = v.find(',', p);
            if (q == std::string::npos) q = v.size();
            cur.tabStops.push_back(std::atof(v.substr(p, q - p).c_str()));
            p = q + 1;
          }
        }
        if (!paraFixed) {
          uint8_t align = para.align;
          bool bullet = para.bullet;
          para.takeParagraph(cur);
          para.align = align;
          para.bullet = bullet;
        }
      }
      // A FONT opened inside the one whose run is still empty adds no run of its own.
      if (t.name == "font" && (!emptyRun || emptyRunOwner == 0)) {
        emptyRun = cur;
        emptyRunOwner = stack.size();
      }
      continue;
    }
    if (c == '&') {
      size_t e;
      if (char32_t r = entity(html, i, &e)) {
        pushText(r);
        i = e;
        continue;
      }
    }
    auto blank = [](char32_t b) { return b == ' ' || b == '\t' || isBreak(b); };
    if (condenseWhite && blank(c)) {
      // Blanks and line breaks in a row read as one space.
      while (i < html.size() && blank(html[i])) ++i;
      pushText(U' ');
      continue;
    }
    if (isBreak(c)) {
      if (c == '\r' && i + 1 < html.size() && html[i + 1] == '\n') ++i;
      ++i;
      endParagraph();
      continue;
    }
    pushText(c);
    ++i;
  }
  fixParagraph();
  for (size_t k = paraStart; k < out.formats.size(); ++k) out.formats[k].takeParagraph(para);
  // Text added later takes the format still open where the HTML ended: tags left open
  // carry on, closed ones do not.
  out.newFormat = cur;
  // From SWF 8 on, HTML set later also starts inside the FONT left open here; B, I, U and
  // links do not carry over.
  if (swfVersion >= 8) {
    out.htmlBase.font = cur.font;
    out.htmlBase.size = cur.size;
    out.htmlBase.color = cur.color;
  }
  return out;
}

namespace {

std::u32string num(double d) {
  char buf[40];
  if (d == std::floor(d) && std::fabs(d) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", d);
  else
    std::snprintf(buf, sizeof buf, "%.15g", d);
  return widen(buf);
}

std::u32string fromUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n <= 0 || i + n >= s.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) cp = cp << 6 | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

void escape(std::u32string& out, char32_t c) {
  switch (c) {
    case '<': out += U"&lt;"; break;
    case '>': out += U"&gt;"; break;
    case '&': out += U"&amp;"; break;
    case '"': out += U"&quot;"; break;
    case '\'': out += U"&apos;"; break;
    default: out.push_back(c);
  }
}

std::u32string escaped(const std::string& s) {
  std::u32string out;
  for (char32_t c : fromUtf8(s)) escape(out, c);
  return out;
}

std::u32string color(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
  return widen(buf);
}

}  // namespace

std::u32string formatHtmlText(const RichText& t, int swfVersion) {
  (void)swfVersion;
  std::u32string out;
  size_t i = 0;
  const size_t n = t.text.size();
  while (i < n) {
    size_t s = i, e = i;
    while (e < n && !isBreak(t.text[e])) ++e;
    const CharFormat& pf = s < n ? t.formats[s] : t.newFormat;
    std::u32string tf;
    if (pf.leftMargin) tf += U" LEFTMARGIN=\"" + num(pf.leftMargin) + U"\"";
    if (pf.rightMargin) tf += U" RIGHTMARGIN=\"" + num(pf.rightMargin) + U"\"";
    if (pf.indent) tf += U" INDENT=\"" + num(pf.indent) + U"\"";
    if (pf.blockIndent) tf += U" BLOCKINDENT=\"" + num(pf.blockIndent) + U"\"";
    if (pf.leading) tf += U" LEADING=\"" + num(pf.leading) + U"\"";
    if (!pf.tabStops.empty()) {
      tf += U" TABSTOPS=\"";
      for (size_t k = 0; k < pf.tabStops.size(); ++k) tf += (k ? U"," : U"") + num(pf.tabStops[k]);
      tf += U"\"";
    }
    if (!tf.empty()) out += U"<TEXTFORMAT" + tf + U">";
    static const char32_t* const aligns[] = {U"LEFT", U"RIGHT", U"CENTER", U"JUSTIFY"};
    if (pf.bullet)
      out += U"<LI>";
    else
      out += std::u32string(U"<P ALIGN=\"") + aligns[pf.align & 3] + U"\">";
    out += U"<FONT FACE=\"" + escaped(pf.font) + U"\" SIZE=\"" + num(pf.size) + U"\" COLOR=\"" +
           color(pf.color) + U"\" LETTERSPACING=\"" + num(pf.letterSpacing) + U"\" KERNING=\"" +
           (pf.kerning ? U"1" : U"0") + U"\">";
    // FONT tags nest: a run whose font matches an enclosing tag's closes back to it; any
    // other run opens a tag inside the current one naming what differs from it.
    auto sameFont = [](const CharFormat& a, const CharFormat& b) {
      return a.font == b.font && a.size == b.size && a.color == b.color &&
             a.letterSpacing == b.letterSpacing && a.kerning == b.kerning;
    };
    std::vector<const CharFormat*> fonts{&pf};
    // The break ending the paragraph is a run of its own format too: it writes its tags
    // but no text.
    const size_t runsEnd = e < n ? e + 1 : e;
    for (size_t k = s; k < runsEnd;) {
      const CharFormat& f = t.formats[k];
      size_t r = k + 1;
      while (r < runsEnd && sameFont(t.formats[r], f) && t.formats[r].url == f.url &&
             t.formats[r].target == f.target && t.formats[r].bold == f.bold &&
             t.formats[r].italic == f.italic && t.formats[r].underline == f.underline)
        ++r;
      size_t level = fonts.size();
      while (level > 0 && !sameFont(*fonts[level - 1], f)) --level;
      if (level > 0) {
        for (; fonts.size() > level; fonts.pop_back()) out += U"</FONT>";
      } else if (fonts.size() < 64) {
        const CharFormat& top = *fonts.back();
        std::u32string font;
        if (f.font != top.font) font += U" FACE=\"" + escaped(f.font) + U"\"";
        if (f.size != top.size) font += U" SIZE=\"" + num(f.size) + U"\"";
        if (f.color != top.color) font += U" COLOR=\"" + color(f.color) + U"\"";
        if (f.letterSpacing != top.letterSpacing)
          font += U" LETTERSPACING=\"" + num(f.letterSpacing) + U"\"";
        if (f.kerning != top.kerning)
          font += U" KERNING=\"" + std::u32string(f.kerning ? U"1" : U"0") + U"\"";
        out += U"<FONT" + font + U">";
        fonts.push_back(&f);
      }
      std::u32string close;
      if (!f.url.empty()) {
        out += U"<A HREF=\"" + escaped(f.url) + U"\" TARGET=\"" + escaped(f.target) + U"\">";
        close = U"</A>" + close;
      }
      if (f.bold) {
        out += U"<B>";
        close = U"</B>" + close;
      }
      if (f.italic) {
        out += U"<I>";
        close = U"</I>" + close;
      }
      if (f.underline) {
        out += U"<U>";
        close = U"</U>" + close;
      }
      for (size_t q = k; q < std::min(r, e); ++q) escape(out, t.text[q]);
      out += close;
      k = r;
    }
    for (; fonts.size() > 1; fonts.pop_back()) out += U"</FONT>";
    out += U"</FONT>";
    out += pf.bullet ? U"</LI>" : U"</P>";
    if (!tf.empty()) out += U"</TEXTFORMAT>";
    if (e >= n) break;
    i = e + 1;
    if (i >= n) break;  // a break at the very end opens no paragraph of its own
  }
  return out;
}

}  // namespace flash
