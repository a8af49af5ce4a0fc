// The favorites tree and "vd.fav": nesting while reading, damaged and hand-written lines,
// saving and loading again, the ANSI bytes, moves and where new nodes go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Favorites.h"
#include "NimbraFixture.h"
#include "platform/Error.h"

using namespace nimbra_test;
using namespace vd;

namespace {

// One line per node below the root: indent by depth, caption, and "=file#count" for favorites.
std::wstring Dump(const TFavNode& parent, int depth = 0) {
  // Children are dumped depth-first, each line followed by its own subtree, so nesting shows as
  // two spaces per level.
  std::wstring out;
  for (int i = 0; i < parent.Count(); ++i) {
    const TFavNode& n = *parent.Item(i);
    out += std::wstring(static_cast<size_t>(depth) * 2, L' ') + n.Caption();
    if (n.Data()) out += L"=" + n.Data()->FileName + L"#" + std::to_wstring(n.Data()->EnjoyCount);
    out += L"\n";
    out += Dump(n, depth + 1);
  }
  return out;
}

// now is the load time, used for any favorite whose date does not parse.
std::wstring Read(const std::wstring& text, double now = 1000.5) {
  TFavNode root(kFavRootCaption);
  FavoritesFromText(root, text, now);
  return Dump(root);
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(FavoritesFile, LowerDepthGoesBackUp) {
  // A line is depth TAB caption, plus file, count and date for a favorite. Depth 1 after depth 3
  // goes back to the top level, so C is a sibling of A.
  const std::wstring when = FavDateTimeToStr(40000.25);
  EXPECT_EQ(Read(L"1\tA\r\n2\tB\r\n3\tf\tc:\\f.swf\t4\t" + when + L"\r\n1\tC\r\n"),
            L"A\n  B\n    f=c:\\f.swf#4\nC\n");
}

struct LineCase {
  const char* name;
  std::wstring text;
  std::wstring tree;
};

TEST(FavoritesFile, HandWrittenAndDamagedLines) {
  // Runs of TABs count as one separator, leading ones are ignored, and lines with no caption or a
  // blank one are dropped. A deeper depth nests only one level: a jump from 1 to 5 puts B just
  // below A. Non-numeric depth "x" is 0 and puts A at the top, so B at 1 is deeper and goes below
  // it. A line below a favorite is placed beside it, and a count that is missing, non-numeric or
  // too large is 0.
  const std::vector<LineCase> cases = {
      {"empty lines skipped", L"\r\n1\tA\r\n\r\n\r\n1\tB\r\n", L"A\nB\n"},
      {"LF only, no final break", L"1\tA\n2\tB", L"A\n  B\n"},
      {"runs and leading TABs", L"\t\t1\t\t\tA\t\tc:\\a.swf\t\t7", L"A=c:\\a.swf#7\n"},
      {"line without caption", L"1\r\n1\tA\r\n", L"A\n"},
      {"blank caption", L"1\t  \r\n1\tA\r\n", L"A\n"},
      {"non-numeric depth is 0", L"x\tA\r\n1\tB\r\n", L"A\n  B\n"},
      {"non-numeric count is 0", L"1\tA\tc:\\a.swf\tmany\t", L"A=c:\\a.swf#0\n"},
      {"count missing is 0", L"1\tA\tc:\\a.swf", L"A=c:\\a.swf#0\n"},
      {"count too large is 0", L"1\tA\tc:\\a.swf\t99999999999", L"A=c:\\a.swf#0\n"},
      {"depth jump", L"1\tA\r\n5\tB\r\n2\tC\r\n", L"A\n  B\n  C\n"},
      {"child of a favorite goes beside it", L"1\tA\r\n2\tf\tc:\\f.swf\t1\r\n3\tg\tc:\\g.swf\t2\r\n",
       L"A\n  f=c:\\f.swf#1\n  g=c:\\g.swf#2\n"},
      {"nothing", L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.tree) << c.name;
}

TEST(FavoritesFile, DeepNestingStopsAtTheLimit) {
  std::wstring text;
  // 5000 lines, each one level deeper than the last.
  for (int depth = 1; depth <= 5000; ++depth) text += std::to_wstring(depth) + L"\tn\r\n";
  TFavNode root(kFavRootCaption);
  FavoritesFromText(root, text, 0);
  const TFavNode* node = &root;
  while (node->FirstChild()) node = node->FirstChild();
  // Nesting stops at kMaxFavLevel: every deeper line lands beside the deepest node. That parent
  // therefore holds the lines from depth kMaxFavLevel to 5000, which is 5000 - kMaxFavLevel + 1 of
  // them.
  EXPECT_EQ(node->Level(), kMaxFavLevel);
  EXPECT_EQ(node->Parent()->Count(), 5000 - kMaxFavLevel + 1);
  TFavNode back(kFavRootCaption);
  // Writing the capped tree and reading it back gives the same tree.
  FavoritesFromText(back, FavoritesToText(root), 0);
  EXPECT_EQ(Dump(back), Dump(root));
}

TEST(FavoritesFile, DateThatDoesNotParseIsTheLoadTime) {
  // A word, an empty field or an out-of-range date leaves LastEnjoy at the load time passed in.
  for (const std::wstring bad : {L"yesterday", L"", L"99/99/9999 99:99:99"}) {
    TFavNode root(kFavRootCaption);
    FavoritesFromText(root, L"1\tA\tc:\\a.swf\t3\t" + bad, 1234.5);
    ASSERT_EQ(root.Count(), 1);
    EXPECT_EQ(root.Item(0)->Data()->LastEnjoy, 1234.5) << ui::WideToUtf8(bad);
  }
}

TEST(FavoritesFile, DateTextRoundTripsAndMidnightHasNoTime) {
  // A time of exactly midnight is written as a date only, with no colon.
  const std::wstring midnight = FavDateTimeToStr(45000.0);
  EXPECT_EQ(midnight.find(L':'), std::wstring::npos) << ui::WideToUtf8(midnight);
  // The third value is day 36526 at 13:07:09. Each one must parse back to within half a second,
  // which is 0.5/86400 of a day.
  for (double when : {45000.0, 45000.5, 36526.0 + 13.0 / 24 + 7.0 / 1440 + 9.0 / 86400}) {
    double back = 0;
    ASSERT_TRUE(FavStrToDateTime(FavDateTimeToStr(when), back)) << ui::WideToUtf8(FavDateTimeToStr(when));
    EXPECT_NEAR(back, when, 0.5 / 86400);
  }
}

TEST(FavoritesFile, SaveAndLoadReproduceTheTree) {
  ScratchDir dir;
  TFavNode root(kFavRootCaption);
  TFavNode* cat = root.AddChild(L"动画");
  cat->AddChild(L"空类别");
  cat->AddChild(L"片一", std::make_unique<TSWFFav>(TSWFFav{3, 45000.5, dir.Path() + L"一.swf"}));
  root.AddChild(L"Top", std::make_unique<TSWFFav>(TSWFFav{1, 45001.0, L"d:\\x y\\t.swf"}));
  root.AddChild(L"Last");
  const std::wstring path = dir.Path() + L"vd.fav";
  SaveFavoritesFile(root, path);

  TFavNode back(kFavRootCaption);
  LoadFavoritesFile(back, path);
  EXPECT_EQ(Dump(back), Dump(root));
  // Whole and half days come back exactly through the date text.
  EXPECT_EQ(back.Item(0)->Item(1)->Data()->LastEnjoy, 45000.5);
  EXPECT_EQ(back.Item(1)->Data()->LastEnjoy, 45001.0);
  EXPECT_EQ(FavoritesToText(back), FavoritesToText(root));
  // Written again unchanged, the file keeps its bytes.
  const auto first = ReadAll(path);
  SaveFavoritesFile(back, path);
  EXPECT_EQ(ReadAll(path), first);
}

TEST(FavoritesFile, WrittenInTheAnsiCodePage) {
  ScratchDir dir;
  TFavNode root(kFavRootCaption);
  root.AddChild(L"动画");
  const std::wstring path = dir.Path() + L"vd.fav";
  SaveFavoritesFile(root, path);
  // The file holds the caption as single bytes in the ANSI code page, with TAB and CRLF and no
  // byte-order mark. A hand-written file in that code page loads back to wide text.
  EXPECT_EQ(ReadAll(path), Bytes("1\t\xB6\xAF\xBB\xAD\r\n"));
  dir.Write(L"hand.fav", Bytes("1\t\xCE\xD2\xB5\xC4\r\n"));
  TFavNode hand(kFavRootCaption);
  LoadFavoritesFile(hand, dir.Path() + L"hand.fav");
  EXPECT_EQ(Dump(hand), L"我的\n");
}

TEST(FavoritesFile, TabsAndLineBreaksNeverReachTheFile) {
  TFavNode root(kFavRootCaption);
  root.AddChild(L"a\tb\r\nc", std::make_unique<TSWFFav>(TSWFFav{2, 45000.0, L"c:\\x\ty.swf"}));
  root.AddChild(L"next");
  root.Item(1)->SetCaption(L"\tn\te\t");
  // TAB, CR and LF in captions and file names become spaces, so "a\tb\r\nc" gives "a b  c".
  // Leading and trailing ones are trimmed, so "\tn\te\t" gives "n e". No field can split a line or
  // a record.
  EXPECT_EQ(Read(FavoritesToText(root)), L"a b  c=c:\\x y.swf#2\nn e\n");
  // Text made only of blanks cleans to empty.
  EXPECT_EQ(CleanFavText(L" \t\r\n "), L"");
}

TEST(FavoritesFile, MissingOrUnwritablePlacesThrow) {
  ScratchDir dir;
  TFavNode root(kFavRootCaption);
  // A missing file on load and a missing folder on save both throw EVeldrinError.
  EXPECT_THROW(LoadFavoritesFile(root, dir.Path() + L"none.fav"), EVeldrinError);
  EXPECT_THROW(SaveFavoritesFile(root, dir.Path() + L"no\\such\\vd.fav"), EVeldrinError);
}

TEST(FavoritesTree, AddBesideAFavoriteGoesToItsCategory) {
  TFavNode root(kFavRootCaption);
  TFavNode* cat = root.AddChild(L"C");
  TFavNode* f1 = cat->AddChild(L"f1", std::make_unique<TSWFFav>());
  cat->AddChild(L"sub");
  // AddBeside on a favorite appends to its category, on a category appends inside it, and on the
  // root appends at the top level. A default TSWFFav dumps with an empty file name and count 1.
  AddBeside(f1, L"f2", std::make_unique<TSWFFav>());
  AddBeside(cat, L"inside");
  AddBeside(&root, L"top");
  EXPECT_EQ(Dump(root), L"C\n  f1=#1\n  sub\n  f2=#1\n  inside\ntop\n");
}

TEST(FavoritesTree, MovesKeepEveryNodeUnderTheRoot) {
  TFavNode root(kFavRootCaption);
  TFavNode* a = root.AddChild(L"A");
  TFavNode* b = a->AddChild(L"B");
  TFavNode* c = b->AddChild(L"C");
  TFavNode* f = a->AddChild(L"f", std::make_unique<TSWFFav>());
  TFavNode* d = root.AddChild(L"D");
  struct MoveCase {
    const char* name;
    TFavNode* node;
    TFavNode* target;
    bool before;
    bool allowed;
  };
  // Refused moves: the root, a node onto itself or anywhere in its own subtree, a node into a
  // favorite, and a node beside the root. With before set, the node goes before the target under
  // the target's parent, so a favorite is a valid target there.
  const std::vector<MoveCase> cases = {
      {"root", &root, d, false, false},
      {"onto itself", a, a, false, false},
      {"into its own subtree", a, c, false, false},
      {"before a node of its subtree", a, b, true, false},
      {"onto a favorite", d, f, false, false},
      {"beside the root", d, &root, true, false},
      {"into a deeper category elsewhere", d, c, false, true},
      {"before a favorite", d, f, true, true},
      {"into the root", c, &root, false, true},
  };
  for (const auto& m : cases) EXPECT_EQ(CanMoveFavNode(m.node, m.target, m.before), m.allowed) << m.name;

  EXPECT_TRUE(MoveFavNode(d, c, false));
  EXPECT_EQ(Dump(root), L"A\n  B\n    C\n      D\n  f=#1\n");
  // A refused move returns false and leaves the tree as it was; here D now lies inside A's own
  // subtree.
  EXPECT_FALSE(MoveFavNode(a, d, false));
  EXPECT_TRUE(MoveFavNode(d, a, true));
  EXPECT_EQ(Dump(root), L"D\nA\n  B\n    C\n  f=#1\n");
  EXPECT_TRUE(MoveFavNode(b, f, true));  // a subtree keeps its children when it moves
  EXPECT_TRUE(MoveFavNode(b, d, false));
  EXPECT_EQ(Dump(root), L"D\n  B\n    C\nA\n  f=#1\n");
  // Top-level nodes are level 1, so C, now below D and B, is at level 3.
  EXPECT_EQ(c->Level(), 3);
}

}  // namespace
