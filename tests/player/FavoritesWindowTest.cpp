// The favorites window and the player's "收藏(&A)" menu: loading at start and writing at
// exit, the menu built from the tree, playing from the menu, adding, organising, deleting,
// renaming and dragging, and a favorites file that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FavoritesMenu.h"
#include "NimbraFixture.h"
#include "ProfileFile.h"

using namespace nimbra_test;
using vd::TFavNode;

namespace {

// Copies each char as one byte, so the literal's bytes reach the file exactly as written, with no
// encoding step.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Adds a favorites window bound to the player window f, with its file in the scratch folder so
// each test has its own vd.fav.
class FavoritesWindowTest : public NimbraTest {
 protected:
  void SetUp() override {
    NimbraTest::SetUp();
    // dir.Path() ends in a backslash, so appending the name gives a full path.
    favFile = dir.Path() + L"vd.fav";
  }
  void TearDown() override {
    // The favorites window is reset before the base fixture destroys the player form it was
    // attached to, so its exit work runs while that form still exists.
    fav.reset();
    NimbraTest::TearDown();
  }
  // The window as the program makes it at start, reading vd.fav when it exists.
  void Start() {
    // Dropping the old window first lets its exit step write vd.fav before the new window reads
    // it; Restart depends on this order.
    fav.reset();
    fav = ui::CreateForm<TfrmFavorites>(f->Handle(), favFile);
    // Each box is recorded, then answered from the front of answers; when the queue is empty the
    // reply is IDCANCEL, not the base fixture's IDOK or IDNO.
    fav->Message = [this](const std::wstring& text, UINT flags) {
      messages.push_back({text, flags});
      if (answers.empty()) return IDCANCEL;
      const int a = answers.front();
      answers.pop_front();
      return a;
    };
    // Builds the player's favorites menu from the tree; a test that changes the tree directly must
    // call it again, as the playing test does.
    AttachFavorites(*f, *fav);
  }
  // Writes vd.fav as the window does at exit and starts again.
  void Restart() { Start(); }
  // The menu below the fixed items: "caption" for favorites, "caption[...]" for submenus.
  static std::wstring MenuText(ui::TMenuItem* item, int from) {
    // Recursive walk: captions from index `from` are joined by commas, and an item with children
    // gets its children, from index 0, in brackets. kNested gives "A[-,B[-,f]],C[-]", where "-" is
    // the first entry of each submenu.
    std::wstring out;
    for (int i = from; i < item->Count(); ++i) {
      ui::TMenuItem* m = item->Items(i);
      if (!out.empty()) out += L",";
      out += m->Caption();
      if (m->Count() > 0) out += L"[" + MenuText(m, 0) + L"]";
    }
    return out;
  }
  // Skips the three fixed items, so Items(3) is the first category or favorite.
  std::wstring Menu() const { return MenuText(f->mmiFavorites, 3); }
  // Follows child indexes from the root: {0, 2} is the third child of the root's first child, and
  // an empty path gives the root.
  TFavNode* Node(std::initializer_list<int> path) {
    TFavNode* n = &fav->Root();
    for (int i : path) n = n->Item(i);
    return n;
  }
  std::wstring favFile;
  ui::TFormPtr<TfrmFavorites> fav;
};

// One line per node with tab-separated fields: level, caption and, for a favorite, its file and
// play count. Level 1 is a child of the root, so this is A holding B holding favorite f (count 4),
// then C.
const std::string kNested = "1\tA\r\n2\tB\r\n3\tf\tc:\\nowhere\\f.swf\t4\r\n1\tC\r\n";

TEST_F(FavoritesWindowTest, MenuMirrorsTheFileAtStart) {
  dir.Write(L"vd.fav", Bytes(kNested));
  Start();
  EXPECT_EQ(Menu(), L"A[-,B[-,f]],C[-]");
  // Items(3) is A, its Items(1) is B (Items(0) is "-"), and B's Items(1) is favorite f.
  ui::TMenuItem* item = f->mmiFavorites->Items(3)->Items(1)->Items(1);
  EXPECT_EQ(item->Hint(), L"c:\\nowhere\\f.swf");
  EXPECT_EQ(item->Tag, 3);
  EXPECT_EQ(item->ImageIndex(), f->ilNimbra->Count() - 1);
  EXPECT_EQ(f->mmiFavorites->Items(3)->ImageIndex(), 14);
  // With the root selected at start, Delete is disabled.
  EXPECT_EQ(fav->Selected(), &fav->Root());
  EXPECT_FALSE(fav->btnDelete->Enabled());
}

TEST_F(FavoritesWindowTest, MissingFileGivesTheRootAndExitWritesTheTree) {
  Start();
  EXPECT_EQ(fav->Root().Count(), 0);
  EXPECT_EQ(Menu(), L"");
  // With no file the root is empty; the new category goes under it and Restart writes it out.
  fav->btnNewCategoryClick(nullptr);
  Restart();
  EXPECT_EQ(ReadAll(favFile), Bytes("1\t\xD0\xC2\xC0\xE0\xB1\xF0\r\n"));  // "新类别"
  EXPECT_EQ(Menu(), L"新类别[-]");
}

TEST_F(FavoritesWindowTest, UnreadableFileIsReportedAndNeverReplaced) {
  dir.Write(L"vd.fav", Bytes(kNested));
  // Share mode 0 makes any other open of the file fail until CloseHandle, so the window's read at
  // Start fails.
  HANDLE lock = CreateFileW(favFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  Start();
  CloseHandle(lock);
  // The failed read raises exactly one error box; clearing it keeps TearDown's check for
  // unexpected boxes from failing.
  EXPECT_EQ(errors.size(), 1u);
  errors.clear();
  EXPECT_EQ(fav->Root().Count(), 0);
  // Closing the window after a failed read leaves the file byte for byte as written, so the empty
  // tree does not overwrite it.
  fav.reset();
  EXPECT_EQ(ReadAll(favFile), Bytes(kNested));
}

TEST_F(FavoritesWindowTest, PlayingFromTheMenuCountsOnlyMoviesThatOpen) {
  const std::wstring movie = dir.Write(L"play.swf", Movie(3));
  const std::wstring junk = dir.Write(L"junk.swf", Bytes("not a movie"));
  // The file this favorite names does not exist, and its count is 5.
  dir.Write(L"vd.fav", Bytes("1\tgone\tc:\\nowhere\\gone.swf\t5\t2001-1-1\r\n"));
  Start();
  TFavNode* root = &fav->Root();
  // Favorites added straight to the tree need AttachFavorites again so the menu has items for
  // them: Items(3) gone, Items(4) play, Items(5) junk.
  root->AddChild(L"play", std::make_unique<vd::TSWFFav>(vd::TSWFFav{1, 100.0, movie}));
  root->AddChild(L"junk", std::make_unique<vd::TSWFFav>(vd::TSWFFav{1, 100.0, junk}));
  AttachFavorites(*f, *fav);

  f->mmiFavorites->Items(3)->Click();
  ASSERT_EQ(messages.size(), 1u);
  // A missing file gives one box naming the path and leaves the count at 5.
  EXPECT_EQ(messages[0].Text, L"c:\\nowhere\\gone.swf 不存在");
  EXPECT_EQ(Node({0})->Data()->EnjoyCount, 5);

  f->mmiFavorites->Items(4)->Click();
  EXPECT_EQ(f->SWFlash->Movie(), movie);
  // Opening a real movie raises the count from 1 to 2 and moves LastEnjoy from 100.0 to a much
  // later value.
  EXPECT_EQ(Node({1})->Data()->EnjoyCount, 2);
  EXPECT_GT(Node({1})->Data()->LastEnjoy, 40000.0);

  messages.clear();
  f->mmiFavorites->Items(5)->Click();
  // junk.swf exists but is not a movie, so its count and LastEnjoy stay as they were.
  EXPECT_EQ(Node({2})->Data()->EnjoyCount, 1);
  EXPECT_EQ(Node({2})->Data()->LastEnjoy, 100.0);
  // The count read back after Restart is still 2, so the increment was written to vd.fav.
  Restart();
  EXPECT_EQ(Node({1})->Data()->EnjoyCount, 2);
}

TEST_F(FavoritesWindowTest, AddingPutsTheMovieBesideASelectedFavorite) {
  dir.Write(L"vd.fav", Bytes("1\tCat\r\n2\told\tc:\\old.swf\t1\r\n2\tSub\r\n"));
  Start();
  const std::wstring movie = dir.Write(L"my movie.swf", Movie(3));
  // Opening a movie enables the add action, and the dialog proposes the file name without its
  // extension.
  f->OpenSWFFile(movie);
  ASSERT_TRUE(f->actFavoritesAdd->Enabled());
  // onModal plays the user while the window is shown modally, and its return value is the dialog's
  // result.
  onModal = [&](ui::TForm&) {
    EXPECT_TRUE(fav->gbAddFav->Enabled());
    EXPECT_EQ(fav->ledName->Text(), L"my movie");
    // With favorite "old" selected, the addition goes into its parent Cat, after Sub, not under
    // the favorite.
    fav->Select(Node({0, 0}));
    fav->btnAddFavClick(nullptr);
    EXPECT_FALSE(fav->btnAddFav->Enabled());
    EXPECT_FALSE(fav->ledName->Enabled());
    fav->btnAddFavClick(nullptr);  // one addition per opening
    return static_cast<int>(ui::mrOk);
  };
  f->actFavoritesAdd->Execute();
  // The menu is rebuilt once the dialog closes.
  EXPECT_EQ(Menu(), L"Cat[-,old,Sub[-],my movie]");
  TFavNode* added = Node({0, 2});
  EXPECT_EQ(added->Data()->FileName, movie);
  EXPECT_EQ(added->Data()->EnjoyCount, 1);
  // The new favorite becomes selected, and the detail labels show its file and a count of 1.
  EXPECT_EQ(fav->Selected(), added);
  EXPECT_EQ(fav->lblSWFFile->Caption(), movie);
  EXPECT_EQ(fav->stxEnjoyCount->Caption(), L"1");
  EXPECT_EQ(fav->ItemImage(added, false), fav->ilFavorites->Count() - 1);
}

TEST_F(FavoritesWindowTest, NamesAreCleanedOrRefused) {
  Start();
  const std::wstring movie = dir.Write(L"m.swf", Movie(3));
  f->OpenSWFFile(movie);
  onModal = [&](ui::TForm&) {
    // A name of only blanks and tabs is refused with the "不能为空" box, and the button stays enabled
    // for another try.
    fav->ledName->SetText(L" \t ");
    fav->btnAddFavClick(nullptr);
    EXPECT_TRUE(fav->btnAddFav->Enabled());
    // Tabs become spaces, since tab separates the fields of vd.fav. The menu caption doubles the
    // ampersand so it is shown rather than taken as an accelerator.
    fav->ledName->SetText(L"Tom\t&\tJerry");
    fav->btnAddFavClick(nullptr);
    return static_cast<int>(ui::mrOk);
  };
  f->actFavoritesAdd->Execute();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, L"不能为空");
  EXPECT_EQ(Node({0})->Caption(), L"Tom & Jerry");
  EXPECT_EQ(f->mmiFavorites->Items(3)->Caption(), L"Tom && Jerry");
  Restart();
  EXPECT_EQ(Node({0})->Caption(), L"Tom & Jerry");
  EXPECT_EQ(Node({0})->Data()->FileName, movie);
}

TEST_F(FavoritesWindowTest, PathOutsideTheCodePageIsKeptByItsShortForm) {
  Start();
  // This name does not survive a round trip through the ANSI code page, and the assertion checks
  // that before the test relies on it.
  const std::wstring movie = dir.Write(L"\uD55C\uAE00.swf", Movie(3));  // Hangul: not in GBK
  ASSERT_NE(vd::FromAnsi(vd::ToAnsi(movie)), movie);
  f->OpenSWFFile(movie);
  onModal = [&](ui::TForm&) {
    fav->btnAddFavClick(nullptr);
    return static_cast<int>(ui::mrOk);
  };
  f->actFavoritesAdd->Execute();
  ASSERT_EQ(fav->Root().Count(), 1);
  // The stored path does round-trip through ANSI, and after Restart it still plays with no
  // message, raising the count from 1 to 2.
  const std::wstring kept = Node({0})->Data()->FileName;
  EXPECT_EQ(vd::FromAnsi(vd::ToAnsi(kept)), kept);
  Restart();
  EXPECT_EQ(Node({0})->Data()->FileName, kept);
  f->mmiFavorites->Items(3)->Click();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Node({0})->Data()->EnjoyCount, 2);
}

TEST_F(FavoritesWindowTest, OrganisingCategoriesRenamesAndDeletes) {
  dir.Write(L"vd.fav", Bytes(kNested));
  Start();
  onModal = [&](ui::TForm&) {
    // Opened from the organise item, adding is off and the name is empty; the root cannot be
    // edited.
    EXPECT_FALSE(fav->gbAddFav->Enabled());
    EXPECT_EQ(fav->ledName->Text(), L"");
    EXPECT_FALSE(fav->tvFavoritesEditing(&fav->Root()));
    fav->Select(Node({0, 0, 0}));  // a favorite: the new category goes beside it
    EXPECT_TRUE(fav->btnRename->Enabled());
    EXPECT_EQ(fav->stxEnjoyCount->Caption(), L"4");
    // The new category goes beside the selected favorite f, so it becomes B's second child.
    fav->btnNewCategoryClick(nullptr);
    EXPECT_EQ(fav->Selected(), Node({0, 0, 1}));
    // A tab-only caption is refused with the "不能为空" box; the next rename, to "New", is accepted.
    EXPECT_FALSE(fav->tvFavoritesEdited(fav->Selected(), L"\t"));
    EXPECT_TRUE(fav->tvFavoritesEdited(fav->Selected(), L"New"));
    fav->Select(Node({1}));
    // The question for C is answered Cancel, so the root keeps both children; the IDOK is left for
    // the question about A.
    answers = {IDCANCEL, IDOK};
    fav->btnDeleteClick(nullptr);
    EXPECT_EQ(fav->Root().Count(), 2);
    fav->Select(Node({0}));
    fav->btnDeleteClick(nullptr);  // the whole category after one question
    return static_cast<int>(ui::mrOk);
  };
  f->mmiFavoritesOrg->Click();
  EXPECT_EQ(Menu(), L"C[-]");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].Text, L"不能为空");
  EXPECT_EQ(messages[1].Text, L"删除此结点？");
  // The delete question uses a question icon with OK and Cancel.
  EXPECT_EQ(messages[1].Flags, static_cast<UINT>(MB_ICONQUESTION | MB_OKCANCEL));
}

TEST_F(FavoritesWindowTest, RenamedCaptionShowsInTheTree) {
  dir.Write(L"vd.fav", Bytes(kNested));
  Start();
  // The tab in the new caption becomes a space, as when adding; RefreshTree is needed before the
  // tree text shows it.
  EXPECT_TRUE(fav->tvFavoritesEdited(Node({1}), L"D\tE"));
  fav->RefreshTree();
  EXPECT_EQ(fav->ItemText(Node({1})), L"D E");
  EXPECT_EQ(fav->ItemImage(Node({1}), true), 1);
  EXPECT_EQ(fav->ItemImage(&fav->Root(), true), 2);
}

TEST_F(FavoritesWindowTest, DraggingKeepsNodesOutOfTheirSubtreesAndUnderTheRoot) {
  dir.Write(L"vd.fav", Bytes(kNested));
  Start();
  TFavNode* a = Node({0});
  TFavNode* b = Node({0, 0});
  TFavNode* c = Node({1});
  // Each case selects the dragged node and says whether dragging it over the target is accepted.
  struct OverCase {
    TFavNode* dragged;
    TFavNode* target;
    bool accepted;
  };
  const std::vector<OverCase> cases = {
      {c, b, false},                  // deeper than the dragged node
      {c, Node({0, 0, 0}), false},    // a favorite
      {c, c, false},                  // itself
      {b, c, true},                   // a shallower category
      {b, &fav->Root(), true},
      {&fav->Root(), c, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    fav->Select(cases[i].dragged);
    EXPECT_EQ(fav->tvFavoritesDragOver(cases[i].target), cases[i].accepted) << i;
  }
  fav->Select(b);
  // Dropping on a category's label makes b a child of c.
  fav->tvFavoritesDragDrop(c, TVHT_ONITEMLABEL);
  EXPECT_EQ(b->Parent(), c);
  fav->Select(b);
  fav->tvFavoritesDragDrop(&fav->Root(), TVHT_ONITEMINDENT);  // beside the root: refused
  EXPECT_EQ(b->Parent(), c);
  // Dropping on A's indent area puts b beside A, before it, at index 0 of the root.
  fav->tvFavoritesDragDrop(a, TVHT_ONITEMINDENT);
  EXPECT_EQ(fav->Root().Item(0), b);
  fav->tvFavoritesDragDrop(c, TVHT_ONITEMRIGHT);  // other areas do nothing
  EXPECT_EQ(fav->Root().Item(0), b);
  // The organise click rebuilds the menu: B keeps its favorite f, A is left holding only its "-".
  f->mmiFavoritesOrg->Click();
  EXPECT_EQ(Menu(), L"B[-,f],A[-],C[-]");
}

}  // namespace
