/*
 * Turns XML text into a flat list of items in one forward pass, and converts between entity
 * references and characters. parseXmlText scans the text and records text runs, CDATA and elements
 * through the add lambda. add sets each item's parent from a stack of open element indices, and a
 * matching end tag pops that stack. Text and attribute values pass through xmlUnescape. The first
 * error sets the status and returns whatever items were already built.
 */
#include "flash/avm1/builtins/XmlText.h"

#include <cstdint>

#include "flash/avm1/Value.h"

namespace flash::avm1 {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool allSpace(std::string_view s) {
  for (char c : s)
    if (!isSpace(c)) return false;
  return true;
}

// substr clamps its length, so a pattern running past the end of t simply compares unequal.
bool startsAt(std::string_view t, size_t i, std::string_view what) { return t.substr(i, what.size()) == what; }

// A numeric reference's character, or 0 when the text is no valid number.
uint32_t numericEntity(std::string_view body) {
  bool hex = !body.empty() && (body[0] == 'x' || body[0] == 'X');
  if (hex) body.remove_prefix(1);
  // At most eight digits keeps v within uint32_t: the largest inputs are 0xFFFFFFFF in hex and
  // 99999999 in decimal.
  if (body.empty() || body.size() > 8) return 0;
  uint32_t v = 0;
  for (char c : body) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    v = v * (hex ? 16 : 10) + (uint32_t)d;
  }
  // Zero and values above 0x10FFFF both return 0, which callers treat as invalid; for example
  // "x41" gives 65, but "0" leaves "&#0;" as literal text.
  return v <= 0x10FFFF ? v : 0;
}

}  // namespace

std::string xmlUnescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, amp - i));
    size_t semi = s.find(';', amp + 1);
    // When no ';' follows, or it lies more than 12 characters past the '&', body is empty, nothing
    // below matches, and the '&' is kept as text.
    std::string_view body = semi == std::string_view::npos || semi - amp > 12 ? std::string_view()
                                                                               : s.substr(amp + 1, semi - amp - 1);
    const char* named = body == "lt" ? "<" : body == "gt" ? ">" : body == "amp" ? "&" : body == "quot" ? "\""
                       : body == "apos" ? "'" : nullptr;
    // The '#' must be followed by at least one character, so "&#;" yields no code.
    uint32_t code = !named && body.size() > 1 && body[0] == '#' ? numericEntity(body.substr(1)) : 0;
    if (named) {
      out += named;
      i = semi + 1;
    } else if (code) {
      out += fromCodeUnit(code);
      i = semi + 1;
    } else {
      // For an unknown reference only the '&' is consumed, so in "&foo;" the text "foo;" is copied
      // on the next pass as ordinary text.
      out += '&';
      i = amp + 1;
    }
  }
  return out;
}

std::string xmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

XmlParse parseXmlText(std::string_view t, bool ignoreWhite, size_t maxDepth, size_t maxNodes) {
  XmlParse r;
  std::vector<int> open;  // elements not yet closed, outermost first
  const size_t n = t.size();
  auto parentNow = [&] { return open.empty() ? -1 : open.back(); };
  // Once maxNodes items exist, this refuses and sets kXmlOutOfMemory. The parent is the innermost
  // open element at call time, so an element must be added before its own index is pushed.
  auto add = [&](XmlItem item) {
    if (r.items.size() >= maxNodes) {
      r.status = kXmlOutOfMemory;
      return false;
    }
    item.parent = parentNow();
    r.items.push_back(std::move(item));
    return true;
  };
  auto addText = [&](std::string value) {
    // Dropped runs are never added, so they never count toward maxNodes.
    if (value.empty() || (ignoreWhite && allSpace(value))) return true;
    XmlItem item;
    item.element = false;
    item.value = std::move(value);
    return add(std::move(item));
  };
  auto fail = [&](int status) {
    r.status = status;
    return r;
  };

  size_t i = 0;
  while (i < n) {
    if (t[i] != '<') {
      size_t j = t.find('<', i);
      if (j == std::string_view::npos) j = n;
      // A false return means add already set the status, so r is returned as it stands.
      if (!addText(xmlUnescape(t.substr(i, j - i)))) return r;
      i = j;
      continue;
    }
    if (startsAt(t, i, "<!--")) {
      size_t e = t.find("-->", i + 4);
      if (e == std::string_view::npos) return fail(kXmlCommentUnterminated);
      i = e + 3;
      continue;
    }
    if (startsAt(t, i, "<![CDATA[")) {
      size_t e = t.find("]]>", i + 9);
      if (e == std::string_view::npos) return fail(kXmlCdataUnterminated);
      // CDATA content is kept verbatim, without unescaping, as an ordinary text item.
      if (!addText(std::string(t.substr(i + 9, e - i - 9)))) return r;
      i = e + 3;
      continue;
    }
    if (startsAt(t, i, "<?")) {
      size_t e = t.find("?>", i + 2);
      if (e == std::string_view::npos) return fail(kXmlDeclUnterminated);
      r.hasXmlDecl = true;
      // Any "<?...?>" counts, not only an XML declaration, and a later one replaces the earlier.
      r.xmlDecl = std::string(t.substr(i, e + 2 - i));
      i = e + 2;
      continue;
    }
    // This test must come after the comment and CDATA checks, because "<!--" and "<![CDATA[" also
    // begin with "<!".
    if (startsAt(t, i, "<!")) {
      size_t e = t.find('>', i + 2);
      if (e == std::string_view::npos) return fail(kXmlDocTypeUnterminated);
      r.hasDocType = true;
      r.docTypeDecl = std::string(t.substr(i, e + 1 - i));
      i = e + 1;
      continue;
    }
    if (startsAt(t, i, "</")) {
      size_t e = t.find('>', i + 2);
      if (e == std::string_view::npos) return fail(kXmlMalformedElement);
      size_t j = i + 2;
      while (j < e && !isSpace(t[j]) && t[j] != '/') ++j;
      std::string_view name = t.substr(i + 2, j - i - 2);
      if (name.empty()) return fail(kXmlMalformedElement);
      // For example, in "<a><b></a>" the innermost open element is b, and a is still open, so the
      // result is kXmlMissingEndTag. A "</c>" with no open c gives kXmlMissingStartTag.
      if (open.empty() || r.items[(size_t)open.back()].name != name) {
        // An end tag of an outer element leaves the inner one unclosed; any other has no start.
        for (int k : open)
          if (r.items[(size_t)k].name == name) return fail(kXmlMissingEndTag);
        return fail(kXmlMissingStartTag);
      }
      open.pop_back();
      i = e + 1;
      continue;
    }
    // A start tag: the name runs to white space, '>' or "/>".
    size_t j = i + 1;
    // The k + 1 < n check guards the read of the '>' in "/>".
    auto tagEnd = [&](size_t k) { return t[k] == '>' || (t[k] == '/' && k + 1 < n && t[k + 1] == '>'); };
    while (j < n && !isSpace(t[j]) && !tagEnd(j)) ++j;
    XmlItem item;
    item.name = std::string(t.substr(i + 1, j - i - 1));
    if (item.name.empty()) return fail(kXmlMalformedElement);
    bool selfClosing = false;
    for (;;) {
      while (j < n && isSpace(t[j])) ++j;
      // Text that ends inside a tag is malformed.
      if (j >= n) return fail(kXmlMalformedElement);
      if (tagEnd(j)) {
        selfClosing = t[j] == '/';
        j += selfClosing ? 2 : 1;
        break;
      }
      size_t a = j;
      while (j < n && !isSpace(t[j]) && t[j] != '=' && !tagEnd(j)) ++j;
      std::string name(t.substr(a, j - a));
      while (j < n && isSpace(t[j])) ++j;
      if (name.empty() || j >= n || t[j] != '=') return fail(kXmlMalformedElement);
      ++j;
      while (j < n && isSpace(t[j])) ++j;
      if (j >= n || (t[j] != '"' && t[j] != '\'')) return fail(kXmlMalformedElement);
      // A value ends at the next quote of the same kind, so the other kind of quote may appear
      // inside it.
      size_t close = t.find(t[j], j + 1);
      if (close == std::string_view::npos) return fail(kXmlAttributeUnterminated);
      item.attributes.emplace_back(xmlUnescape(name), xmlUnescape(t.substr(j + 1, close - j - 1)));
      j = close + 1;
    }
    // Depth is checked before add, so an over-deep element is never recorded. Self-closing
    // elements never join open, so they do not count toward depth.
    if (!selfClosing && open.size() >= maxDepth) return fail(kXmlOutOfMemory);
    if (!add(std::move(item))) return r;
    if (!selfClosing) open.push_back((int)r.items.size() - 1);
    i = j;
  }
  // Reaching here means no earlier error, so unclosed elements are the only status left to report.
  if (!open.empty()) r.status = kXmlMissingEndTag;
  return r;
}

}  // namespace flash::avm1
