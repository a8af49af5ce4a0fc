// XML text as the player reads and writes it: a forgiving one-pass parser that stops at the
// first error with the player's status code, and the escaping its toString uses.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace flash::avm1 {

// The player's parse status codes (XML.status).
enum XmlStatus : int {
  kXmlOk = 0,
  kXmlCdataUnterminated = -2,
  kXmlDeclUnterminated = -3,
  kXmlDocTypeUnterminated = -4,
  kXmlCommentUnterminated = -5,
  kXmlMalformedElement = -6,
  kXmlOutOfMemory = -7,
  kXmlAttributeUnterminated = -8,
  kXmlMissingEndTag = -9,
  kXmlMissingStartTag = -10,
};

struct XmlItem {
  bool element = true;  // else text (CDATA included)
  std::string name;     // element
  std::string value;    // text, unescaped
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order, names and values unescaped
  int parent = -1;      // index of an earlier item; -1: the document
};

struct XmlParse {
  std::vector<XmlItem> items;  // document order: every parent before its children
  int status = kXmlOk;
  bool hasXmlDecl = false, hasDocType = false;
  std::string xmlDecl, docTypeDecl;  // the last of each, as written
};

// Whatever parsed before an error stays in `items`; an element whose start tag is broken is
// left out. `maxDepth` and `maxNodes` bound nesting and items (kXmlOutOfMemory past them).
XmlParse parseXmlText(std::string_view text, bool ignoreWhite, size_t maxDepth, size_t maxNodes);

// &lt; &gt; &amp; &quot; &apos; and &#N; / &#xH; to characters; anything else stays as it is.
std::string xmlUnescape(std::string_view s);
// & < > " ' to entities, as toString writes text and attribute values.
std::string xmlEscape(std::string_view s);

}  // namespace flash::avm1
