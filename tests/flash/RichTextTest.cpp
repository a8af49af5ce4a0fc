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
        // Empty text has empty htmlText.
        HtmlCase{"", false, 8, "", ""},
        HtmlCase{"hello<font size='100'>world", false, 8, "helloworld",
                 kP + "hello<FONT SIZE=\"100\">world</FONT>" + kEnd},
        // A line break in the source ends a paragraph in every version; a final one opens none.
        HtmlCase{"a\nb\n", false, 8, "a|b|", kP + "a" + kEnd + kP + "b" + kEnd},
        HtmlCase{"a\nb", false, 7, "a|b", kP + "a" + kEnd + kP + "b" + kEnd},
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
        HtmlCase{"a<br>b", false, 6, "a|b", kP + "a" + kEnd + kP + "b" + kEnd},
        // From SWF 7 on <br>, </p> and </li> break multiline fields only; SWF 6 reads all
        // HTML as multiline.
        HtmlCase{"a<br>b", false, 7, "ab", kP + "ab" + kEnd},
        HtmlCase{"a<br>b", true, 7, "a|b", kP + "a" + kEnd + kP + "b" + kEnd},
        HtmlCase{"<p>a</p>b", false, 6, "a|b", kP + "a" + kEnd + kP + "b" + kEnd},
        // Up to SWF 7, text between tags that is only blanks and breaks is dropped.
        HtmlCase{" <b>x</b>\n <i> </i>y ", false, 7, "xy ", kP + "<B>x</B>y " + kEnd},
        HtmlCase{" <b>x</b>\n", false, 8, " x|", kP + " <B>x</B>" + kEnd},
        HtmlCase{"\n", false, 8, "|", kP + kEnd},
        // <p> does not nest: the inner one ends the outer without a break.
        HtmlCase{"<p>a<p>b</p>c<p>d</p>e</p>", true, 8, "ab|cd|e",
                 kP + "ab" + kEnd + kP + "cd" + kEnd + kP + "e" + kEnd},
        // <li> nests and breaks a paragraph that holds text; <p> inside keeps the bullet.
        HtmlCase{"<li>a <li>t</li> b</li>", true, 8, "a |t| b|",
                 "<LI>" + kP.substr(16) + "a </FONT></LI><LI>" + kP.substr(16) +
                     "t</FONT></LI><LI>" + kP.substr(16) + " b</FONT></LI>"},
        HtmlCase{"<li><p>t</p></li>", true, 8, "t||",
                 "<LI>" + kP.substr(16) + "t</FONT></LI><LI>" + kP.substr(16) + "</FONT></LI>"},
        // A closing tag that is not the innermost open one is ignored.
        HtmlCase{"<b>a<i>b</b>c</i>d</b>e", false, 8, "abcde",
                 kP + "<B>a</B><B><I>bc</I></B><B>d</B>e" + kEnd},
        // The break's own format shows as an empty run; a closing </p> break continues the
        // run before it, a FONT with no text yet included, other breaks take the open format.
        HtmlCase{"<font color='#111111'>t</font>\n", false, 8, "t|",
                 "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#111111\" "
                 "LETTERSPACING=\"0\" KERNING=\"0\">t<FONT COLOR=\"#000000\"></FONT>" + kEnd},
        HtmlCase{"<p><font color='#111111'>t</font></p>", true, 8, "t|",
                 "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#111111\" "
                 "LETTERSPACING=\"0\" KERNING=\"0\">t" + kEnd},
        HtmlCase{"<p>t<font color='#121212'></font></p>", true, 8, "t|",
                 kP + "t<FONT COLOR=\"#121212\"></FONT>" + kEnd},
        HtmlCase{"<b><p></p></b>", true, 8, "|", kP + kEnd},
        // KERNING in HTML counts from SWF 8 on.
        HtmlCase{"a<font kerning='1'>k</font>", false, 7, "ak", kP + "ak" + kEnd},
        HtmlCase{"a<font kerning='1'>k</font>", false, 8, "ak", kP + "a<FONT KERNING=\"1\">k</FONT>" + kEnd}));

// FONT tags nest: a run matching an enclosing FONT closes back to it; any other run opens a
// FONT inside the current one naming what differs from it.
TEST(RichTextHtml, FontTagsNestByWhatDiffers) {
  struct Row {
    const char* in;
    const char* out;  // between the paragraph's FONT and its end
  };
  const Row rows[] = {
      {"x<font color='#aaaaaa'>a</font> <font color='#bbbbbb'>b</font>",
       "x<FONT COLOR=\"#AAAAAA\">a</FONT> <FONT COLOR=\"#BBBBBB\">b</FONT>"},
      {"a<font face='N'>b<font size='14'>c<font face='Times New Roman'>d</font></font></font>e",
       "a<FONT FACE=\"N\">b<FONT SIZE=\"14\">c<FONT FACE=\"Times New Roman\">d</FONT></FONT></FONT>e"},
      {"a<font color='#aaaaaa'>b</font><font size='16'>c</font>",
       "a<FONT COLOR=\"#AAAAAA\">b<FONT SIZE=\"16\" COLOR=\"#000000\">c</FONT></FONT>"},
  };
  for (const Row& r : rows) {
    RichText t = parseHtmlText(wide(r.in), base(), false, 8);
    EXPECT_EQ(narrow(formatHtmlText(t, 8)), kP + r.out + kEnd) << r.in;
  }
}

// FONT SIZE: whole points, a sign relative to the size open, no leading digits ignored,
// clamped to 1..127.
TEST(RichTextHtml, FontSizeReadsWholePoints) {
  struct Row {
    const char* value;
    double size;
  };
  const Row rows[] = {{"20", 20},   {"+1", 13},  {"-1", 11},       {"1.9", 1},  {"1.other", 1},
                      {"x", 12},    {"+x", 12},  {"+", 12},        {"0", 1},    {"256", 127},
                      {"-20", 1},   {"1+1", 1},  {"+0.5", 12},     {" 7", 7}};
  for (const Row& r : rows) {
    RichText t = parseHtmlText(wide(std::string("<font size='") + r.value + "'>x</font>"), base(), false, 8);
    ASSERT_EQ(t.formats.size(), 1u) << r.value;
    EXPECT_EQ(t.formats[0].size, r.size) << r.value;
  }
}

// condenseWhite reads every row of blanks and line breaks as one space, breaking nothing.
TEST(RichTextHtml, CondenseWhite) {
  EXPECT_EQ(narrow(parseHtmlText(U"\ntest  \n", base(), true, 7, true).text), " test ");
  EXPECT_EQ(narrow(parseHtmlText(U"a \t\n b\n\nc", base(), true, 8, true).text), "a b c");
  EXPECT_EQ(narrow(parseHtmlText(U"<p>t\ne s\tt </p>", base(), true, 7, true).text), "t e s t |");
}

// HTML set later starts from the field's format; from SWF 8 on a FONT left open carries over,
// B, I and U never do. Paragraphs without ALIGN are left whatever the field says.
TEST(RichTextHtml, BaseForLaterHtml) {
  CharFormat b = base();
  b.align = 2;
  RichText t7 = parseHtmlText(U"x<font size='100'><b>y", b, false, 7);
  RichText t8 = parseHtmlText(U"x<font size='100'><b>y", b, false, 8);
  EXPECT_EQ(t7.htmlBase.size, 12);
  EXPECT_EQ(t8.htmlBase.size, 100);
  EXPECT_FALSE(t8.htmlBase.bold);
  EXPECT_EQ(t7.newFormat.size, 100);
  EXPECT_EQ(t8.formats[0].align, 0);
}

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
