// The text of an edit field once scripts work on it: characters with one complete format
// each, paragraphs ended by '\r', and the format new text takes. Reads and writes the HTML
// Flash uses for htmlText (upper-case tags, one <P> or <LI> per paragraph, <FONT> runs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace flash {

// A character's format. Sizes and distances in pixels; paragraph parts (align to tabStops)
// are the same for every character of a paragraph.
struct CharFormat {
  std::string font;
  double size = 12;
  uint32_t color = 0;  // 0xRRGGBB
  bool bold = false, italic = false, underline = false, kerning = false;
  double letterSpacing = 0;
  std::string url, target;
  uint8_t align = 0;  // 0 left, 1 right, 2 center, 3 justify
  double leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0;
  bool bullet = false;
  std::vector<double> tabStops;
  bool operator==(const CharFormat&) const = default;
  bool sameParagraph(const CharFormat& o) const {
    return align == o.align && leftMargin == o.leftMargin && rightMargin == o.rightMargin &&
           indent == o.indent && blockIndent == o.blockIndent && leading == o.leading &&
           bullet == o.bullet && tabStops == o.tabStops;
  }
  void takeParagraph(const CharFormat& o) {
    align = o.align;
    leftMargin = o.leftMargin;
    rightMargin = o.rightMargin;
    indent = o.indent;
    blockIndent = o.blockIndent;
    leading = o.leading;
    bullet = o.bullet;
    tabStops = o.tabStops;
  }
};

struct RichText {
  std::u32string text;             // '\r' or '\n' ends a paragraph ("\r\n" is two)
  std::vector<CharFormat> formats;  // one per character of `text`
  CharFormat newFormat;             // what text added later takes
  // What HTML set later starts from: tags a previous HTML left open do not carry into it.
  CharFormat htmlBase;

  // Replaces [begin, end) (clamped) with `s` in format `f`.
  void replace(size_t begin, size_t end, const std::u32string& s, const CharFormat& f);
  // Paragraph [start, end) around index i (end excludes the break).
  void paragraphAt(size_t i, size_t* start, size_t* end) const;
  // Makes every paragraph's characters share its first character's paragraph format.
  void evenParagraphs();
};

// The text of an HTML string, in `base` where tags set nothing. A line break in the source
// ends a paragraph; `multiline` fields also end one at </p>, </li> and <br> (before SWF 7
// every field reads HTML as multiline). Up to SWF 7 blank-only text between tags is dropped;
// `condenseWhite` reads each row of blanks and breaks as one space.
RichText parseHtmlText(const std::u32string& html, const CharFormat& base, bool multiline,
                       int swfVersion, bool condenseWhite = false);

// htmlText of a rich text.
std::u32string formatHtmlText(const RichText& t, int swfVersion);

bool isBreak(char32_t c);

}  // namespace flash
