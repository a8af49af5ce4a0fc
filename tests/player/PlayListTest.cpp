// The playlist panel: enabled states of the four navigation commands, walking the list,
// adding entries, loading and saving, showing and hiding the panel, and "vd.vdl".
#include <gtest/gtest.h>

#include "Init.h"
#include "NimbraFixture.h"
#include "platform/File.h"

using namespace nimbra_test;

namespace {

class PlayListTest : public NimbraTest {
 protected:
  // {Start, Previous, Next, End}
  std::vector<bool> Nav() const {
    return {f->actPlayListStart->Enabled(), f->actPlayListPrevious->Enabled(), f->actPlayListNext->Enabled(),
            f->actPlayListEnd->Enabled()};
  }
  std::vector<std::wstring> AddMovies(int n) {
    std::vector<std::wstring> names;
    // Each movie gets its own name (m0.swf, m1.swf, ...) and its own frame count, 3 + i.
    for (int i = 0; i < n; ++i) names.push_back(dir.Write(L"m" + std::to_wstring(i) + L".swf", Movie(3 + i)));
    f->plvNimbra.AddFiles(names);
    return names;
  }
};

using V = std::vector<bool>;

// Files need not exist to be added. With one entry focused at index 0, Start and End are on while
// Previous and Next are off.
TEST_F(PlayListTest, EnabledStatesFollowTheEntries) {
  EXPECT_EQ(Nav(), (V{false, false, false, false}));
  f->plvNimbra.AddFile(dir.Path() + L"one.swf");
  EXPECT_EQ(Nav(), (V{true, false, false, true}));
  EXPECT_EQ(f->PlayListFocused(), 0);
  f->plvNimbra.AddFile(dir.Path() + L"two.swf");
  // With two entries and the focus on the first, Next comes on.
  EXPECT_EQ(Nav(), (V{true, false, true, true}));
  f->plvNimbra.Clear();
  EXPECT_EQ(Nav(), (V{false, false, false, false}));
}

TEST_F(PlayListTest, FirstOnOneEntryLeavesNextOff) {
  auto names = AddMovies(1);
  // Start opens the first entry and recomputes the states.
  f->actPlayListStart->Execute();
  EXPECT_EQ(Nav(), (V{true, false, false, true}));
  EXPECT_EQ(f->SWFlash->Movie(), names[0]);
}

TEST_F(PlayListTest, WalkingTheListOpensEachEntry) {
  auto names = AddMovies(3);
  f->actPlayListStart->Execute();
  EXPECT_EQ(Nav(), (V{true, false, true, true}));
  EXPECT_EQ(f->SWFlash->Movie(), names[0]);
  // Next moves the focus to index 1, where both Previous and Next are on; on the last entry Next
  // goes off.
  f->actPlayListNext->Execute();
  EXPECT_EQ(f->PlayListFocused(), 1);
  EXPECT_EQ(Nav(), (V{true, true, true, true}));
  EXPECT_EQ(f->SWFlash->Movie(), names[1]);
  f->actPlayListNext->Execute();
  EXPECT_EQ(Nav(), (V{true, true, false, true}));
  EXPECT_EQ(f->SWFlash->Movie(), names[2]);
  f->actPlayListPrevious->Execute();
  EXPECT_EQ(f->SWFlash->Movie(), names[1]);
  f->actPlayListPrevious->Execute();
  EXPECT_EQ(Nav(), (V{true, false, true, true}));
  f->actPlayListEnd->Execute();
  EXPECT_EQ(Nav(), (V{true, true, false, true}));
  EXPECT_EQ(f->SWFlash->Movie(), names[2]);
  // Double-click opens the focused entry and leaves the states alone.
  f->FocusPlayListEntry(0);
  f->lvPlayListDblClick(f->lvPlayList);
  EXPECT_EQ(f->SWFlash->Movie(), names[0]);
  EXPECT_EQ(Nav(), (V{true, true, false, true}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(PlayListTest, StepsNeverLeaveTheList) {
  auto names = AddMovies(2);
  // The focus moved by a click: the states were not recomputed, Previous is still on.
  f->actPlayListEnd->Execute();
  f->FocusPlayListEntry(0);
  // Previous at index 0 stays at 0 and opens that entry, then the states are recomputed and
  // Previous goes off.
  f->actPlayListPrevious->Execute();
  EXPECT_EQ(f->PlayListFocused(), 0);
  EXPECT_EQ(f->SWFlash->Movie(), names[0]);
  EXPECT_EQ(Nav(), (V{true, false, true, true}));
  f->FocusPlayListEntry(1);
  // Next on the last entry stays at index 1 and turns Next off.
  f->actPlayListNext->Execute();
  EXPECT_EQ(f->PlayListFocused(), 1);
  EXPECT_EQ(Nav(), (V{true, true, false, true}));
}

TEST_F(PlayListTest, AFailingEntryKeepsTheFocus) {
  // The first entry is missing: Start shows the "不存在" box with its path and keeps the focus at 0,
  // and Next still moves on and opens entry 1.
  f->plvNimbra.AddFiles({dir.Path() + L"gone.swf", dir.Write(L"ok.swf", Movie(4))});
  f->actPlayListStart->Execute();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, dir.Path() + L"gone.swf 不存在");
  EXPECT_EQ(f->PlayListFocused(), 0);
  f->actPlayListNext->Execute();
  EXPECT_EQ(f->SWFlash->Movie(), dir.Path() + L"ok.swf");
}

TEST_F(PlayListTest, RemovingEverythingDisablesNavigation) {
  AddMovies(2);
  HWND lv = f->lvPlayList->Handle();
  // Both items are selected directly in the list view before Remove is clicked.
  for (int i = 0; i < 2; ++i) ListView_SetItemState(lv, i, LVIS_SELECTED, LVIS_SELECTED);
  f->btnPlayListRemove->Click();
  EXPECT_EQ(f->plvNimbra.Count(), 0);
  EXPECT_EQ(Nav(), (V{false, false, false, false}));
}

TEST_F(PlayListTest, AddUrlPromptsAndAddsUnchecked) {
  // The queued text answers the first prompt. On the second click the queue is empty, the Input
  // hook returns false and nothing is added.
  inputs.push_back(L"http://example.invalid/a.swf");
  f->mmiPlayListAddURL->Click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, L"添加 URL(例如：http://www.veldrin.cn/movies/demo.swf)");
  ASSERT_EQ(f->plvNimbra.Count(), 1);
  EXPECT_EQ(f->plvNimbra.EntryFileName(0), L"http://example.invalid/a.swf");
  f->mmiPlayListAddURL->Click();  // cancelled
  EXPECT_EQ(f->plvNimbra.Count(), 1);
}

TEST_F(PlayListTest, AddFolderAddsItsMovies) {
  dir.Write(L"x.swf", Movie(2));
  dir.Write(L"y.swf", Movie(2));
  // The folder hook returns the scratch folder, which holds exactly the two .swf files written
  // above.
  f->Hooks.SelectFolder = [&](const std::wstring& caption, std::wstring& folder) {
    EXPECT_EQ(caption, L"选择查找路径");
    folder = dir.Path();
    return true;
  };
  f->mmiPlayListAddFolder->Click();
  EXPECT_EQ(f->plvNimbra.Count(), 2);
}

TEST_F(PlayListTest, SaveAndLoadGoThroughTheirDialogs) {
  AddMovies(2);
  std::wstring file = dir.Path() + L"list.vdl";
  std::wstring title;
  // One hook serves both save and load: title records which dialog was shown last, and both return
  // list.vdl.
  f->Hooks.FileDialog = [&](ui::TOpenDialog& d) {
    title = d.Options.Title;
    EXPECT_EQ(d.Options.Filter, L"Veldrin Player 播放列表(*.vdl)|*.vdl");
    d.FileName = file;
    return true;
  };
  f->mmiPlayListFileSave->Click();
  EXPECT_EQ(title, L"保存播放列表");
  f->mmiPlayListFileClear->Click();
  EXPECT_EQ(f->plvNimbra.Count(), 0);
  f->mmiPlayListFileLoad->Click();
  EXPECT_EQ(title, L"装载播放列表");
  EXPECT_EQ(f->plvNimbra.Count(), 2);
  // After loading, the states are those of a two-entry list focused at 0.
  EXPECT_EQ(Nav(), (V{true, false, true, true}));
}

TEST_F(PlayListTest, HidingThePanelWhilePlayingKeepsTheMovieArea) {
  // A movie with a 260 x 170 stage.
  f->OpenSWFFile(dir.Write(L"p.swf", Movie(5, 260, 170)));
  RECT before{};
  GetWindowRect(f->Handle(), &before);
  int panel = f->pnlPlayList->Height();
  f->mmiPlayListShow->Click();
  EXPECT_FALSE(f->pnlPlayList->Visible());
  RECT after{};
  GetWindowRect(f->Handle(), &after);
  // Hiding the panel shrinks the window by exactly the panel's height, while the movie area keeps
  // the stage size.
  EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), panel);
  EXPECT_EQ(f->SWFlash->Width(), 260);
  EXPECT_EQ(f->SWFlash->Height(), 170);
  // The panel stays below the control panel when it comes back.
  f->sbPlayListClose->Click();  // hidden already: the button toggles it back
  EXPECT_TRUE(f->pnlPlayList->Visible());
  EXPECT_GT(f->pnlPlayList->Top(), f->pnlNimbra->Top());
  EXPECT_EQ(f->SWFlash->Height(), 170);
}

TEST_F(PlayListTest, HidingThePanelWithoutAMovieKeepsTheWindowSize) {
  RECT before{}, after{};
  GetWindowRect(f->Handle(), &before);
  f->mmiPlayListShow->Click();
  GetWindowRect(f->Handle(), &after);
  // With no movie loaded, hiding the panel keeps the window height.
  EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);
}

TEST_F(PlayListTest, ThePlayerPlayListIsRestoredAndSavedWithTheWindow) {
  // The stored list lives in the application folder, so it is deleted before and after the test to
  // keep runs independent.
  std::wstring stored = vd::AppDir + L"vd.vdl";
  vd::DeleteFileIfExists(stored);
  // The config is left at its defaults, unlike SetUp's, which turns PersistState off, so the
  // window restores vd.vdl at start and saves it at exit.
  TNimbraConfig persistent;
  Recreate(persistent);
  EXPECT_EQ(f->plvNimbra.Count(), 0);
  auto names = AddMovies(2);
  Recreate(persistent);  // the old window saves, the new one restores
  ASSERT_EQ(f->plvNimbra.Count(), 2);
  EXPECT_EQ(f->plvNimbra.EntryFileName(1), names[1]);
  EXPECT_EQ(Nav(), (V{true, false, true, true}));
  // The window is destroyed before the file is deleted, so its exit save cannot recreate vd.vdl
  // afterwards.
  form.reset();
  vd::DeleteFileIfExists(stored);
}

}  // namespace
