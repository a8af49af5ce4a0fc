// Formatted field text: HTML in (paragraph breaks, nested formats) and htmlText out.
#include <gtest/gtest.h>

#include "flash/RichText.h"

using namespace flash;

namespace {

std::string narrow(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out.push_back(c == U'\r' ? '|' : (char)c);
  return out;
}

std::u32string wide(const std::string& s) { return std::u32string(s.begin(), s.end()); }

CharFormat base() {
  CharFormat f;
  f.font = "Times New Roman";
  f.size = 12;
  return f;
}

const std::string kP = "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" "
                       "LETTERSPACING=\"0\" KERNING=\"0\">";
const std::string kEnd = "</FONT></P>";

struct HtmlCase {
  const char* in;
  bool multiline;
  int version;
  const char* text;  // '|' stands for '\r'
  std::string html;
};

class HtmlRoundTrip : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlRoundTrip, TextAndHtml) {
  const HtmlCase& c = GetParam();
  RichText r = parseHtmlText(wide(c.in), base(), c.multiline, c.version);
  ASSERT_EQ(r.text.size(), r.formats.size());
  EXPECT_EQ(narrow(r.text), c.text);
  EXPECT_EQ(narrow(formatHtmlText(r, c.version)), c.html);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlRoundTrip,
    testing::Values(
        HtmlCase{"", false, 8, "", kP + kEnd},
        HtmlCase{"hello<font size='100'>world", false, 8, "helloworld",
                 kP + "hello<FONT SIZE=\"100\">world</FONT>" + kEnd},
        // A line break in the source ends a paragraph from SWF 8 on; a final one opens none.
        HtmlCase{"a\nb\n", false, 8, "a|b|", kP + "a" + kEnd + kP + "b" + kEnd},
        HtmlCase{"a\nb", false, 7, "ab", kP + "ab" + kEnd},
        HtmlCase{"\n\n", false, 8, "||", kP + kEnd + kP + kEnd},
        // </p> ends a paragraph only in multiline fields.
        HtmlCase{"<p>test</p>x", false, 8, "testx", kP + "testx" + kEnd},
        HtmlCase{"<p align='right'>a</p>b", true, 8, "a|b",
                 "<P ALIGN=\"RIGHT\">" + kP.substr(16) + "a" + kEnd + kP + "b" + kEnd},
        HtmlCase{"<b>x</b><i><u>y</u></i>&lt;&amp;", false, 8, "xy<&",
                 kP + "<B>x</B><I><U>y</U></I>&lt;&amp;" + kEnd},
        HtmlCase{"<a href=\"u\">l</a>", false, 8, "l",
                 kP + "<A HREF=\"u\" TARGET=\"\">l</A>" + kEnd},
        HtmlCase{"<li>item</li>", true, 8, "item|",
                 "<LI>" + kP.substr(16) + "item</FONT></LI>"},
        HtmlCase{"<textformat leading='2' leftmargin='1'>t</textformat>", false, 8, "t",
                 "<TEXTFORMAT LEFTMARGIN=\"1\" LEADING=\"2\">" + kP + "t" + kEnd + "</TEXTFORMAT>"},
        HtmlCase{"a<br>b", false, 6, "a|b", kP + "a" + kEnd + kP + "b" + kEnd}));

TEST(RichTextEdit, ReplaceKeepsOneFormatPerCharacter) {
  RichText r = parseHtmlText(U"ab<b>cd</b>", base(), false, 8);
  CharFormat big = base();
  big.size = 30;
  r.replace(1, 3, U"XYZ", big);  // "a" "XYZ" "d"
  EXPECT_EQ(narrow(r.text), "aXYZd");
  ASSERT_EQ(r.formats.size(), 5u);
  EXPECT_EQ(r.formats[2].size, 30);
  EXPECT_TRUE(r.formats[4].bold);
  r.replace(10, 20, U"!", base());  // past the end: appends
  EXPECT_EQ(narrow(r.text), "aXYZd!");
  size_t s, e;
  RichText p = parseHtmlText(U"ab\ncd", base(), false, 8);
  p.paragraphAt(4, &s, &e);
  EXPECT_EQ(s, 3u);
  EXPECT_EQ(e, 5u);
}

// FONT COLOR: '#', blanks, then hex digits up to the first other character, the last six
// counting; without a digit the colour is inherited.
TEST(RichTextHtml, FontColorReadsLeadingHexDigits) {
  struct Row {
    const char* value;
    uint32_t color;
  };
  const uint32_t inherited = 0x123456;
  const Row rows[] = {{"#202020", 0x202020}, {"202020", inherited}, {"#2", 0x2},
                      {"#2345678", 0x345678}, {"#abfg", 0xabf}, {"#g101010", inherited},
                      {"#ABC", 0xabc}, {"# 234567", 0x234567}, {"#\t234567", 0x234567},
                      {"#2 34567", 0x2}, {" #234567", inherited}, {"#", inherited},
                      {"#0123456789abcdefABCDEF2a4", 0xdef2a4}};
  CharFormat b = base();
  b.color = inherited;
  for (const Row& r : rows) {
    RichText t = parseHtmlText(wide(std::string("<font color='") + r.value + "'>x</font>"), b, false, 8);
    ASSERT_EQ(t.formats.size(), 1u) << r.value;
    EXPECT_EQ(t.formats[0].color, r.color) << r.value;
  }
}

// Text added after the HTML takes the format of the tags still open at its end.
TEST(RichTextHtml, NewFormatIsWhatIsStillOpen) {
  EXPECT_EQ(parseHtmlText(U"hello<font size='100'>world", base(), false, 8).newFormat.size, 100);
  EXPECT_EQ(parseHtmlText(U"<font size='100'>x<font size='50'>y</font>z</font>", base(), false, 8).newFormat.size, 12);
  EXPECT_EQ(parseHtmlText(U"<font size='100'>x<font size='50'>y</font>z", base(), false, 8).newFormat.size, 100);
}

}  // namespace
