// TPlayListView list operations on a real list view: adding, deleting, selection,
// ordering, and when OnChange fires.
#include <algorithm>
#include <string>
#include <vector>

#include "PlayListFixture.h"

namespace vd::test {
namespace {

using Names = std::vector<std::wstring>;

// The last part follows the final backslash or colon, so the URL keeps "//host/dir/clip". Only the
// last dot within that part starts an extension, so "a.b" and "dir.x" do not count as one, and
// "D:" has an empty last part.
TEST(DefaultTitle, TakesTheLastPartWithoutItsExtension) {
  const struct {
    const wchar_t* file;
    const wchar_t* title;
  } cases[] = {
      {L"C:\\Movies\\intro.swf", L"intro"},
      {L"http://host/dir/clip.swf", L"//host/dir/clip"},
      {L"C:\\a.b\\c.d.swf", L"c.d"},
      {L"C:\\dir.x\\noext", L"noext"},
      {L"clip", L"clip"},
      {L"D:", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultTitle(c.file), c.title) << c.file;
}

// Clearing a caption removes its column: 2, then 1, then 0 header items.
TEST_F(PlayListTest, ColumnsFollowTheCaptions) {
  HWND header = ListView_GetHeader(window.List());
  EXPECT_EQ(Header_GetItemCount(header), 2);
  plv.SetColTitle(L"");
  EXPECT_EQ(Header_GetItemCount(header), 1);
  plv.SetColFileName(L"");
  EXPECT_EQ(Header_GetItemCount(header), 0);
}

// An empty title becomes DefaultTitle of the file, an empty file name adds nothing even with a
// title, and duplicates are kept.
TEST_F(PlayListTest, AddingEntries) {
  plv.AddEntry(L"", L"C:\\m\\a.swf");
  plv.AddEntry(L"Own title", L"http://host/b.swf");
  plv.AddEntry(L"ignored", L"");
  plv.AddEntry(L"", L"C:\\m\\a.swf");
  EXPECT_EQ(Titles(), (Names{L"a", L"Own title", L"a"}));
  EXPECT_EQ(Files(), (Names{L"C:\\m\\a.swf", L"http://host/b.swf", L"C:\\m\\a.swf"}));
  EXPECT_EQ(changes, 0) << "AddEntry leaves OnChange to its callers";
}

// With no title column, the file name is the item's own caption and EntryTitle is empty.
TEST_F(PlayListTest, WithoutTitleColumnTheCaptionIsTheFileName) {
  plv.SetColTitle(L"");
  plv.AddFile(L"C:\\m\\a.swf");
  EXPECT_EQ(ListView_GetItemCount(window.List()), 1);
  EXPECT_EQ(plv.EntryFileName(0), L"C:\\m\\a.swf");
  EXPECT_EQ(plv.EntryTitle(0), L"");
}

// Each run starts from A, B, C with B selected. OnChange fires once per call that changes the
// count, even for several added files, and never for selection or reordering. Empty names are
// skipped, so an all-empty AddFiles adds nothing and fires nothing.
TEST_F(PlayListTest, OnChangeFiresExactlyWhenTheCountChanges) {
  const struct {
    const char* what;
    void (*run)(TPlayListView&);
    int changes;
    int count;  // entries after, starting from A, B, C with B selected
  } cases[] = {
      {"AddFile", [](TPlayListView& p) { p.AddFile(L"C:\\x.swf"); }, 1, 4},
      {"AddFile of nothing", [](TPlayListView& p) { p.AddFile(L""); }, 0, 3},
      {"AddFiles",
       [](TPlayListView& p) {
         p.AddFiles({L"C:\\x.swf", L"", L"C:\\y.swf"});
       },
       1, 5},
      {"AddFiles of nothing",
       [](TPlayListView& p) {
         p.AddFiles({L"", L""});
       },
       0, 3},
      {"DeleteSelected", [](TPlayListView& p) { p.DeleteSelected(); }, 1, 2},
      {"Crop", [](TPlayListView& p) { p.Crop(); }, 1, 1},
      {"Clear", [](TPlayListView& p) { p.Clear(); }, 1, 0},
      {"SelectAll", [](TPlayListView& p) { p.SelectAll(); }, 0, 3},
      {"SelectNone", [](TPlayListView& p) { p.SelectNone(); }, 0, 3},
      {"InvertSelection", [](TPlayListView& p) { p.InvertSelection(); }, 0, 3},
      {"Sort", [](TPlayListView& p) { p.Sort(); }, 0, 3},
      {"Reverse", [](TPlayListView& p) { p.Reverse(); }, 0, 3},
      {"Shuffle", [](TPlayListView& p) { p.Shuffle(); }, 0, 3},
      {"MoveUp", [](TPlayListView& p) { p.MoveUp(); }, 0, 3},
      {"MoveDown", [](TPlayListView& p) { p.MoveDown(); }, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plv.Clear();
    Fill({L"A", L"B", L"C"});
    Select({1});
    c.run(plv);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(plv.Count(), c.count);
  }
  // Clearing an empty list, or deleting with nothing selected, must not fire OnChange.
  plv.Clear();
  changes = 0;
  plv.Clear();
  plv.DeleteSelected();
  EXPECT_EQ(changes, 0) << "nothing to delete, nothing to report";
}

// Crop deletes the unselected entries and leaves the kept ones unselected.
TEST_F(PlayListTest, CropKeepsTheSelectedEntriesUnselected) {
  Fill({L"A", L"B", L"C", L"D"});
  Select({1, 3});
  plv.Crop();
  EXPECT_EQ(Titles(), (Names{L"B", L"D"}));
  EXPECT_TRUE(Selected().empty());
}

TEST_F(PlayListTest, SelectionOperations) {
  Fill({L"A", L"B", L"C", L"D"});
  Select({0, 2});
  plv.InvertSelection();
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
  plv.SelectAll();
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
  plv.SelectNone();
  EXPECT_TRUE(Selected().empty());
}

// With no list view bound, every call does nothing: no entries and no OnChange.
TEST_F(PlayListTest, OperationsWithoutAListViewDoNothing) {
  TPlayListView bare;
  int fired = 0;
  bare.OnChange = [&](TPlayListView*) { ++fired; };
  bare.AddFile(L"C:\\a.swf");
  bare.AddFiles({L"C:\\a.swf"});
  bare.AddFolder(L"C:\\");
  bare.Clear();
  bare.Shuffle();
  bare.MoveUp();
  bare.LoadFromFile(L"C:\\nothing.vdl");
  EXPECT_EQ(bare.Count(), 0);
  EXPECT_EQ(fired, 0);
}

// The search goes into subfolders. ".swf" matches in any case but must be the whole extension, so
// "c.swf.bak" is left out. A folder named "folder.swf" is both added as an entry and searched.
TEST_F(PlayListTest, AddFolderSearchesSubfoldersForMovies) {
  TempDir dir;
  for (const wchar_t* name : {L"A.SWF", L"b.swf", L"b.txt", L"c.swf.bak"})
    WriteBytes(dir / name, "x");
  MakeDir(dir / L"sub");
  WriteBytes(dir / L"sub\\c.swf", "x");
  MakeDir(dir / L"empty");
  MakeDir(dir / L"folder.swf");  // listed itself and searched
  WriteBytes(dir / L"folder.swf\\e.swf", "x");

  // Passing the folder without a trailing backslash shows that the search adds one where needed.
  plv.AddFolder(dir.Path().substr(0, dir.Path().size() - 1));  // without the trailing backslash
  Names files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (Names{dir / L"A.SWF", dir / L"b.swf", dir / L"folder.swf",
                          dir / L"folder.swf\\e.swf", dir / L"sub\\c.swf"}));
  EXPECT_EQ(changes, 3) << "the outer call, sub and folder.swf each added something";

  changes = 0;
  plv.AddFolder(dir / L"empty");
  plv.AddFolder(dir / L"missing");
  plv.AddFolder(L"");
  EXPECT_EQ(plv.Count(), 5);
  // Empty, missing and empty-path folders add nothing, so they fire no OnChange.
  EXPECT_EQ(changes, 0);
}

TEST_F(PlayListTest, DeleteDeadKeepsExistingFilesAndWebAddresses) {
  TempDir dir;
  WriteBytes(dir / L"live.swf", "x");
  plv.AddFiles({dir / L"live.swf", dir / L"gone.swf", dir.Path(), L"http://nowhere.invalid/a.swf",
                L"ftp://x", L""});
  changes = 0;
  plv.DeleteDead();
  EXPECT_EQ(Files(), (Names{dir / L"live.swf", L"http://nowhere.invalid/a.swf", L"ftp://x"}));
  EXPECT_EQ(changes, 1);
  plv.DeleteDead();
  EXPECT_EQ(changes, 1);

  // Without a title column the file name lives in the caption, so DeleteDead must read it from
  // there.
  plv.SetColTitle(L"");  // the caption is the key without a title column
  plv.Clear();
  plv.AddFiles({dir / L"live.swf", dir / L"gone.swf"});
  plv.DeleteDead();
  EXPECT_EQ(Files(), (Names{dir / L"live.swf"}));
}

// Sorting uses the locale order with case: "a" before "A" before "b". The file names and the
// selection move with their titles.
TEST_F(PlayListTest, SortUsesTheLocaleOrderCaseSensitively) {
  Fill({L"b", L"B", L"c", L"a", L"A"});
  Select({0});
  plv.Sort();
  EXPECT_EQ(Titles(), (Names{L"a", L"A", L"b", L"B", L"c"}));
  EXPECT_EQ(Files()[3], L"C:\\m\\B.swf") << "file names travel with their titles";
  EXPECT_EQ(Selected(), (std::vector<int>{2})) << "the selected entry b moved to position 2";
}

// SwapEntries exchanges titles and file names but leaves the selection at its position, and it
// ignores indices outside 0..Count()-1.
TEST_F(PlayListTest, SwapAndReverseMoveDataButNotSelection) {
  Fill({L"A", L"B", L"C", L"D", L"E"});
  Select({0});
  plv.SwapEntries(0, 3);
  EXPECT_EQ(Titles(), (Names{L"D", L"B", L"C", L"A", L"E"}));
  EXPECT_EQ(Files()[0], L"C:\\m\\D.swf");
  EXPECT_EQ(Selected(), (std::vector<int>{0}));
  plv.SwapEntries(-1, 2);
  plv.SwapEntries(1, 99);
  EXPECT_EQ(Titles(), (Names{L"D", L"B", L"C", L"A", L"E"}));

  // Lists of 0, 1, 2, 4 and 5 entries cover both even and odd lengths, with and without a middle
  // entry.
  const struct {
    Names before, after;
  } reverses[] = {
      {{}, {}},
      {{L"A"}, {L"A"}},
      {{L"A", L"B"}, {L"B", L"A"}},
      {{L"A", L"B", L"C", L"D"}, {L"D", L"C", L"B", L"A"}},
      {{L"A", L"B", L"C", L"D", L"E"}, {L"E", L"D", L"C", L"B", L"A"}},
  };
  for (const auto& r : reverses) {
    plv.Clear();
    Fill(r.before);
    plv.Reverse();
    EXPECT_EQ(Titles(), r.after);
  }
}

// Shuffle draws from the program's own generator, so seed 0 gives a fixed order; B ends up first
// in both cases.
TEST_F(PlayListTest, ShuffleFollowsTheProgramsGenerator) {
  const struct {
    Names before, after;
  } cases[] = {
      {{L"A", L"B", L"C"}, {L"B", L"A", L"C"}},
      {{L"A", L"B", L"C", L"D", L"E"}, {L"B", L"C", L"E", L"A", L"D"}},
  };
  for (const auto& c : cases) {
    SetRandSeed(0);  // as at program start
    plv.Clear();
    Fill(c.before);
    plv.Shuffle();
    EXPECT_EQ(Titles(), c.after);
    EXPECT_EQ(Files()[0], L"C:\\m\\B.swf");
  }
  SetRandSeed(0);
  // From seed 0, Random(3) gives 0 and moves the seed to 1, and Random(0) gives 0.
  EXPECT_EQ(Random(3), 0u);
  EXPECT_EQ(RandSeed(), 1u);
  EXPECT_EQ(Random(0), 0u);
}

// A block of adjacent selected entries moves one place past its neighbour and stays selected at
// its new place; with nothing selected, nothing moves.
TEST_F(PlayListTest, MoveUpAndDownCarrySelectedBlocks) {
  const struct {
    const char* what;
    bool up;
    std::vector<int> selected;
    Names after;
    std::vector<int> selectedAfter;
  } cases[] = {
      {"block up", true, {2, 3}, {L"0", L"2", L"3", L"1", L"4"}, {1, 2}},
      {"block down", false, {1, 2}, {L"0", L"3", L"1", L"2", L"4"}, {2, 3}},
      {"top pair up", true, {0, 1}, {L"1", L"0", L"2", L"3", L"4"}, {0}},
      {"bottom pair down", false, {3, 4}, {L"0", L"1", L"2", L"4", L"3"}, {4}},
      {"first alone up", true, {0}, {L"0", L"1", L"2", L"3", L"4"}, {0}},
      {"nothing selected", false, {}, {L"0", L"1", L"2", L"3", L"4"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plv.Clear();
    Fill({L"0", L"1", L"2", L"3", L"4"});
    Select(c.selected);
    c.up ? plv.MoveUp() : plv.MoveDown();
    EXPECT_EQ(Titles(), c.after);
    EXPECT_EQ(Selected(), c.selectedAfter);
  }
}

}  // namespace
}  // namespace vd::test
