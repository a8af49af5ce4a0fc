// The browser window under Wine: the movie filter on a real folder, modes and the commands
// they enable, preview, view styles, new folder, the shell verbs (through a recording seam,
// and one real copy and paste), the hand-offs' command lines, properties and the search.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Init.h"
#include "SWFWriter.h"
#include "TempDir.h"
#include "formBrowser.h"
#include "formProperties.h"
#include "platform/Error.h"
#include "ui/Application.h"
#include "ui/Text.h"

namespace {

// Builds an in-memory movie with one square that steps 100 units right per frame. The test reads
// its header values back: Movie(3, 300) shows as "300 X 150", 3 frames, "12 FPS" and file version
// "8" in the properties dialog.
std::vector<uint8_t> Movie(int frames, uint16_t width = 200) {
  using namespace swfw;
  // Sizes are passed times 20, so width 300 becomes 6000 here and is still shown as 300 wide; the
  // first and last arguments come back as the file version and the frame rate.
  SWFWriter m(8, width * 20, 150 * 20, 12);
  m.setBackground(20, 30, 60);
  ShapeBuilder sq(3);
  sq.rect(0, 0, 400, 400, sq.addFill(Fill::Solid({250, 200, 40, 255})));
  m.tag(sq.tagCode(), sq.defineShapeBody(1, Rect(0, 400, 0, 400)));
  for (int i = 0; i < frames; ++i) {
    // The x offset wraps at 4000: frame 3 gives x = 300, and frame 40 gives (4000 % 4000) = 0.
    Bytes mx = Matrix(1, 0, 0, 1, (i * 100) % 4000, 200);
    // Only frame 0 passes 1 as the second argument. Later frames pass -1 with the last flag set,
    // so each frame changes the matrix of the object already placed.
    m.placeObject2(1, i == 0 ? 1 : -1, &mx, nullptr, -1, i != 0);
    // One shown frame per pass, so Movie(5) gives the 5 TotalFrames the preview test expects.
    m.showFrame();
  }
  m.end();
  return m.finish(false);
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  // Binary mode writes the bytes unchanged, with no newline translation, so the header and the zip
  // record stay exact.
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::wstring& path, const std::string& text) {
  // Text goes through the same byte writer, one byte per char.
  WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool IsDirectory(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // The INVALID_FILE_ATTRIBUTES check must come first: that value has every bit set, including the
  // directory bit, so a missing path would otherwise count as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Drops at most one trailing separator, so "…\x\" becomes "…\x" and matches the form PathName
// returns.
std::wstring NoBackslash(std::wstring path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring ParsingName(IShellFolder* parent, PCUITEMID_CHILD item) {
  STRRET name{};
  // A null parent or a failed lookup gives an empty string, which then appears as the path of the
  // recorded verb.
  if (!parent || FAILED(parent->GetDisplayNameOf(item, SHGDN_FORPARSING, &name))) return {};
  // The item is passed along because a STRRET may hold an offset into that item instead of the
  // text itself.
  return ui::StrRetToString(name, item);
}

// One recorded shell verb: the item's parsing path and the verb name.
struct TVerbCall {
  std::wstring Path;
  std::string Verb;
  // The defaulted equality lets whole vectors of calls be compared with EXPECT_EQ.
  bool operator==(const TVerbCall&) const = default;
};

// One recorded process start: the program and the full command line it would get.
struct TStart {
  std::wstring Program, CommandLine;
  bool operator==(const TStart&) const = default;
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any error box the application shows is collected instead of displayed; TearDown fails the
    // test if one appeared.
    ui::Application().ErrorBox = [this](const std::wstring& m) { errors.push_back(m); };
    // Every outside effect (shell verbs, processes, message boxes, modal dialogs, About) is
    // replaced by a recorder, so the tests check what would run without running it.
    TQuarrowServices s;
    s.InvokeVerb = [this](IShellFolder* parent, PCUITEMID_CHILD item, const std::string& verb) {
      verbs.push_back({ParsingName(parent, item), verb});
    };
    s.StartProcess = [this](const std::wstring& program, const std::wstring& line) {
      starts.push_back({program, line});
    };
    s.Message = [this](const std::wstring& text, UINT flags) {
      // Messages and messageFlags grow together, so entry i of one belongs to entry i of the
      // other.
      messages.push_back(text);
      messageFlags.push_back(flags);
      // Each message box answers OK.
      return IDOK;
    };
    s.ShowModal = [this](ui::TForm& dialog) {
      // Only the properties dialog is recorded. It keeps eight captions in a fixed order: name,
      // size, dimension, frames, rate, file version, compressed and player version, which the
      // tests read as p[0] to p[7].
      if (auto* p = dynamic_cast<TfrmProperties*>(&dialog))
        properties.push_back({p->lblFileName->Caption(), p->stxFileSize->Caption(),
                              p->stxDimension->Caption(), p->stxFrameCount->Caption(),
                              p->stxFrameRate->Caption(), p->stxFileVer->Caption(),
                              p->stxIsCompressed->Caption(), p->stxFlashVer->Caption()});
      // Every modal dialog closes with OK without being shown.
      return ui::mrOk;
    };
    s.ShowAbout = [this] { ++abouts; };
    s.InternetCacheFolder = [this](HWND) { return cacheFolder; };
    // Hand-offs look for their programs in this scratch folder; a test makes a program present by
    // writing an empty file there.
    s.ProgramDir = programs.Path();
    // The form is created only after all the services are filled in, because it receives them at
    // creation.
    f = ui::CreateForm<TfrmQuarrow>(s);
    // The shell list draws and edits captions only in a shown window.
    ShowWindow(f->Handle(), SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    // The form is destroyed before ErrorBox is cleared, so errors raised during teardown are still
    // caught by the check below.
    f.reset();
    ui::Application().ErrorBox = nullptr;
    // On failure, only the first collected error is printed.
    EXPECT_TRUE(errors.empty()) << ui::WideToUtf8(errors.empty() ? L"" : errors[0]);
  }

  // Opens a folder in the explorer tree; the list follows.
  void Browse(const std::wstring& dir) {
    // These ASSERTs end only this helper; the calling test goes on after a failure here.
    ASSERT_TRUE(f->stvFolder->SetPath(NoBackslash(dir))) << ui::WideToUtf8(dir);
    ASSERT_NE(f->slvVeldrin->Root(), nullptr);
    // The list must have followed the tree to the same folder, compared without a trailing
    // separator.
    ASSERT_EQ(f->slvVeldrin->Root()->PathName(), NoBackslash(dir));
  }
  std::set<std::wstring> Listed() const {
    // A set, so the checks ignore the list's order.
    std::set<std::wstring> paths;
    for (int i = 0; i < f->slvVeldrin->Count(); ++i)
      paths.insert(f->slvVeldrin->Folders(i)->PathName());
    return paths;
  }
  int IndexOf(const std::wstring& path) const {
    for (int i = 0; i < f->slvVeldrin->Count(); ++i)
      if (f->slvVeldrin->Folders(i)->PathName() == path) return i;
    // -1 means the path is not in the list.
    return -1;
  }
  void SelectOnly(const std::wstring& path) {
    const int i = IndexOf(path);
    ASSERT_GE(i, 0) << ui::WideToUtf8(path);
    // Selecting by index is what the tests use as "select only this item".
    f->slvVeldrin->SetItemIndex(i);
  }
  // Runs the message loop until the search has ended (or a generous time has passed).
  void WaitForSearch() {
    // Gives up after 20 seconds, so a search that hangs fails the assertion below instead of
    // blocking the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (f->Searching() && std::chrono::steady_clock::now() < until) {
      // Results reach the list through the message loop, so messages must be pumped while waiting.
      ui::Application().ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(f->Searching());
  }
  std::set<std::wstring> Results() const {
    std::set<std::wstring> paths;
    // Search results are stored with their full paths as captions, so they compare directly with
    // the playlist's file names.
    for (int i = 0; i < f->lvSearch->Count(); ++i) paths.insert(f->lvSearch->ItemCaption(i));
    return paths;
  }
  // a.SWF, b.swf, a text file, a zip archive and a subfolder.
  void MakeMovieFolder() {
    // The upper-case extension checks that the movie filter ignores case.
    WriteAll(dir / L"a.SWF", Movie(5));
    // A wider movie, used by the properties test for its "300 X 150" dimension.
    WriteAll(dir / L"b.swf", Movie(3, 300));
    WriteText(dir / L"notes.txt", "text");
    // An empty zip archive: the end-of-central-directory record alone.
    std::vector<uint8_t> zip = {'P', 'K', 5, 6};
    // 22 bytes is that record's fixed length without a comment; the zeros give an archive with no
    // entries. A well-formed archive may be reported by the shell as a folder, and the filter must
    // still leave it out.
    zip.resize(22, 0);
    WriteAll(dir / L"archive.zip", zip);
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
  }

  // Scratch folders: dir holds the browsed files, programs stands in for the program folder.
  vdtest::TempDir dir, programs;
  // Left empty, so the cache-folder service returns an empty path.
  std::wstring cacheFolder;
  std::vector<std::wstring> errors, messages;
  std::vector<UINT> messageFlags;
  std::vector<TVerbCall> verbs;
  std::vector<TStart> starts;
  // One entry per properties dialog shown, each with the eight captions in the order ShowModal
  // recorded them.
  std::vector<std::vector<std::wstring>> properties;
  int abouts = 0;
  // The window under test, created anew for each test in SetUp.
  ui::TFormPtr<TfrmQuarrow> f;
};

TEST_F(BrowserTest, WindowStartsInExplorerModeWithPreviewAndLargeIcons) {
  // The expected strings in this test are compared exactly as written.
  EXPECT_EQ(f->Caption(), L"Veldrin浏览器");
  EXPECT_TRUE(f->actViewExplorer->Checked());
  EXPECT_FALSE(f->actViewSearch->Checked());
  EXPECT_TRUE(f->actViewPreview->Checked());
  EXPECT_TRUE(f->actViewLargeIcon->Checked());
  EXPECT_EQ(f->pgcLeft->ActivePage(), f->tbsLeftExplorer);
  EXPECT_EQ(f->pgcClient->ActivePage(), f->tbsClientExplorer);
  EXPECT_FALSE(f->btnSearch->Enabled());
  EXPECT_EQ(f->pnlLeft->Width(), 225);
  EXPECT_EQ(f->SWFlash->Height(), 165);
  // The Desktop is not shown itself: its folders are the top nodes.
  HTREEITEM top = f->stvFolder->FirstChild(nullptr);
  // The tree has at least one top node.
  ASSERT_NE(top, nullptr);
  // Each top node is a real folder, not the Desktop itself.
  for (HTREEITEM n = top; n; n = f->stvFolder->NextSibling(n)) {
    ASSERT_NE(f->stvFolder->NodeFolder(n), nullptr);
    EXPECT_FALSE(f->stvFolder->NodeFolder(n)->IsDesktop());
    EXPECT_TRUE(f->stvFolder->NodeFolder(n)->IsFolder());
  }
  // Hints, shortcuts and categories of the commands.
  struct Case {
    ui::TAction* action;
    const wchar_t *caption, *shortCut, *hint;
  } cases[] = {
      {f->actFileOpen, L"打开(&O)", L"Ctrl+O", L""},
      {f->actFileDelete, L"删除(&D)", L"Del", L"删除所选项目"},
      {f->actFileExit, L"退出(&X)", L"", L"退出|退出 Veldrin"},
      {f->actEditCut, L"剪切(&T)", L"Ctrl+X",
       L"将所选项目复制到剪贴板，使用“粘贴”可以删除所选项目，并同时把它们放到新位置"},
      {f->actEditSelAll, L"全部选定(&A)", L"Ctrl+A", L"选定所有项目"},
      {f->actViewSearch, L"搜索(&S)", L"Ctrl+E", L"显示或隐藏搜索栏"},
      {f->actViewRefresh, L"刷新(&R)", L"F5", L"刷新当前内容"},
      {f->actHelpTopic, L"帮助主题(&T)", L"F1", L"打开帮助"},
      {f->actHelpAbout, L"关于(&A)", L"", L"显示产品信息、版本号和版权信息"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.action->Caption(), c.caption);
    // An empty shortcut text must map to whatever TextToShortCut gives for "".
    EXPECT_EQ(c.action->ShortCut(), ui::TextToShortCut(c.shortCut)) << ui::WideToUtf8(c.caption);
    EXPECT_EQ(c.action->Hint(), c.hint) << ui::WideToUtf8(c.caption);
  }
}

TEST_F(BrowserTest, RightClickSelectsATreeNodeAndTheListFollows) {
  HWND tree = f->stvFolder->Handle();
  // The second top node is used because it is not the one selected at start.
  HTREEITEM second = f->stvFolder->NextSibling(f->stvFolder->FirstChild(nullptr));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(f->stvFolder->Selected(), second);
  RECT r{};
  // TVM_GETITEMRECT takes the node in the rectangle's first bytes.
  std::memcpy(&r, &second, sizeof second);
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  // The centre of the node's rectangle, so the point hits that node.
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tree, &p);
  // NM_RCLICK carries no position, so the handler must read the cursor. The real cursor is moved
  // onto the node first.
  SetCursorPos(p.x, p.y);
  POINT now{};
  GetCursorPos(&now);
  // Skipped where the cursor cannot be moved, since the notification alone would not say which
  // node was clicked.
  if (now.x != p.x || now.y != p.y) GTEST_SKIP() << "the mouse cannot be placed on this display";
  // The notification is built as the tree would send it, with the tree's handle and control id,
  // and delivered to the tree's parent.
  NMHDR nm{tree, static_cast<UINT_PTR>(GetDlgCtrlID(tree)), static_cast<UINT>(NM_RCLICK)};
  SendMessageW(GetParent(tree), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(f->stvFolder->Selected(), second);
  ASSERT_NE(f->slvVeldrin->Root(), nullptr);
  // The list's root must be the same shell item as the clicked node, compared by ID list.
  EXPECT_TRUE(ILIsEqual(f->slvVeldrin->Root()->AbsoluteID(),
                        f->stvFolder->NodeFolder(second)->AbsoluteID()));
}

TEST_F(BrowserTest, MovieFilterListsMoviesAndFoldersOnly) {
  MakeMovieFolder();
  Browse(dir.Path());
  // notes.txt and archive.zip are absent, while the upper-case a.SWF is present.
  EXPECT_EQ(Listed(), (std::set<std::wstring>{dir / L"a.SWF", dir / L"b.swf", dir / L"sub"}));
  // Folders come first.
  EXPECT_EQ(f->slvVeldrin->Folders(0)->PathName(), dir / L"sub");
  // The tree holds folders only: the scratch folder's node has the subfolder and nothing else.
  HTREEITEM node = f->stvFolder->Selected();
  ASSERT_NE(node, nullptr);
  std::vector<std::wstring> children;
  for (HTREEITEM c = f->stvFolder->FirstChild(node); c; c = f->stvFolder->NextSibling(c))
    children.push_back(f->stvFolder->NodeFolder(c)->PathName());
  EXPECT_EQ(children, (std::vector<std::wstring>{dir / L"sub"}));
  // Refresh reads a new movie and a new folder.
  WriteAll(dir / L"c.swf", Movie(2));
  CreateDirectoryW((dir / L"sub2").c_str(), nullptr);
  // Refresh must pick up both the new movie and the new subfolder, in the list and under the tree
  // node.
  f->actViewRefresh->Execute();
  EXPECT_EQ(Listed(), (std::set<std::wstring>{dir / L"a.SWF", dir / L"b.swf", dir / L"c.swf",
                                              dir / L"sub", dir / L"sub2"}));
  children.clear();
  for (HTREEITEM c = f->stvFolder->FirstChild(node); c; c = f->stvFolder->NextSibling(c))
    children.push_back(f->stvFolder->NodeFolder(c)->PathName());
  EXPECT_EQ(children, (std::vector<std::wstring>{dir / L"sub", dir / L"sub2"}));
}

TEST_F(BrowserTest, DoubleClickOpensFoldersInTheTreeAndMoviesInThePlayer) {
  MakeMovieFolder();
  WriteAll(dir / L"sub\\inner.swf", Movie(2));
  // An empty file is enough, because the start is only recorded. Without the file, the open
  // command shows a message box instead (see the hand-off test).
  WriteAll(programs / L"Nimbra.exe", {});
  Browse(dir.Path());
  SelectOnly(dir / L"sub");
  // Double-clicking a folder moves the tree, and the list follows into the subfolder.
  f->slvVeldrinDblClick(nullptr);
  EXPECT_EQ(f->stvFolder->Path(), dir / L"sub");
  EXPECT_EQ(Listed(), (std::set<std::wstring>{dir / L"sub\\inner.swf"}));
  SelectOnly(dir / L"sub\\inner.swf");
  f->actFileOpen->Execute();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Program, programs / L"Nimbra.exe");
  // Program and movie paths are each quoted, with one space between them.
  EXPECT_EQ(starts[0].CommandLine,
            L"\"" + programs / L"Nimbra.exe" + L"\" \"" + dir / L"sub\\inner.swf" + L"\"");
}

TEST_F(BrowserTest, ModesSwitchPagesChecksAndFileCommands) {
  // These commands are enabled only in explorer mode.
  ui::TAction* const fileCommands[] = {f->actFileNewFolder, f->actFileDelete,   f->actFileRename,
                                       f->actEditCut,       f->actEditCopy,     f->actEditPaste,
                                       f->actEditSelAll,    f->actEditSelInv,   f->actToolsScrSaver,
                                       f->actToolsSWF2EXE,  f->actToolsCompress};
  // These stay enabled in both modes.
  ui::TAction* const always[] = {f->actFileOpen,  f->actFileProperties, f->actFileExit,
                                 f->actHelpTopic, f->actHelpAbout,      f->actHelpHomepage};
  auto expectMode = [&](bool explorer) {
    EXPECT_EQ(f->actViewExplorer->Checked(), explorer);
    EXPECT_EQ(f->actViewSearch->Checked(), !explorer);
    EXPECT_EQ(f->pgcLeft->ActivePage(), explorer ? f->tbsLeftExplorer : f->tbsLeftSearch);
    EXPECT_EQ(f->pgcClient->ActivePage(), explorer ? f->tbsClientExplorer : f->tbsClientSearch);
    for (ui::TAction* a : fileCommands)
      EXPECT_EQ(a->Enabled(), explorer) << ui::WideToUtf8(a->Name);
    for (ui::TAction* a : always) EXPECT_TRUE(a->Enabled()) << ui::WideToUtf8(a->Name);
  };
  f->actViewSearch->Execute();
  expectMode(false);
  f->actViewExplorer->Execute();
  expectMode(true);
  // A page picked by the user brings the other page control, the checks and the commands along.
  f->pgcLeft->SetActivePage(f->tbsLeftSearch);
  // The change handler is called by hand after each programmatic page switch, as a user's tab
  // click would trigger it.
  f->pgcLeftChange(f->pgcLeft);
  expectMode(false);
  f->pgcLeft->SetActivePage(f->tbsLeftExplorer);
  f->pgcLeftChange(f->pgcLeft);
  expectMode(true);
  f->pgcClient->SetActivePage(f->tbsClientSearch);
  // Switching the right-hand page control alone must also move the left one.
  f->pgcClientChange(f->pgcClient);
  expectMode(false);
}

TEST_F(BrowserTest, PreviewPlaysTheClickedMovieAndTurningItOffUnloads) {
  MakeMovieFolder();
  Browse(dir.Path());
  // A folder does not play.
  SelectOnly(dir / L"sub");
  // Clicking a folder loads nothing into the player.
  f->slvVeldrinClick(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), L"");
  SelectOnly(dir / L"a.SWF");
  f->slvVeldrinClick(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), dir / L"a.SWF");
  EXPECT_EQ(f->SWFlash->ReadyState(), TSWFlash::rsComplete);
  EXPECT_EQ(f->SWFlash->TotalFrames(), 5);
  // The player reports no background colour of its own for this movie.
  EXPECT_EQ(f->SWFlash->BGColor(), L"");

  f->actViewPreview->Execute();
  EXPECT_FALSE(f->actViewPreview->Checked());
  EXPECT_FALSE(f->SWFlash->Visible());
  EXPECT_EQ(f->SWFlash->Movie(), L"http://");
  EXPECT_EQ(f->SWFlash->TotalFrames(), 0);
  // Clicks do not load while the preview is off.
  SelectOnly(dir / L"b.swf");
  f->slvVeldrinClick(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), L"http://");
  // Turned on again: an empty control until the next click.
  f->actViewPreview->Execute();
  EXPECT_TRUE(f->SWFlash->Visible());
  EXPECT_EQ(f->SWFlash->TotalFrames(), 0);
  // b.swf is still selected from before, so this click loads it.
  f->slvVeldrinClick(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), dir / L"b.swf");
  // A resize of the left pane keeps the preview as the check says.
  f->pnlLeftResize(nullptr);
  EXPECT_TRUE(f->SWFlash->Visible());
}

TEST_F(BrowserTest, ViewStyleButtonCyclesBothLists) {
  struct Step {
    ui::TAction* checked;
    ui::TViewStyle style;
    DWORD view;
  } steps[] = {{f->actViewSmallIcon, ui::TViewStyle::vsSmallIcon, LV_VIEW_SMALLICON},
               {f->actViewList, ui::TViewStyle::vsList, LV_VIEW_LIST},
               {f->actViewDetails, ui::TViewStyle::vsReport, LV_VIEW_DETAILS},
               {f->actViewLargeIcon, ui::TViewStyle::vsIcon, LV_VIEW_ICON}};
  ui::TAction* const styles[] = {f->actViewLargeIcon, f->actViewSmallIcon, f->actViewList,
                                 f->actViewDetails};
  for (const Step& s : steps) {
    f->actViewStyle->Execute();
    for (ui::TAction* a : styles)
      EXPECT_EQ(a->Checked(), a == s.checked) << ui::WideToUtf8(a->Name);
    EXPECT_EQ(f->slvVeldrin->ViewStyle(), s.style);
    EXPECT_EQ(ListView_GetView(f->slvVeldrin->Handle()), s.view);
    // The search list must take the same view as the explorer list.
    EXPECT_EQ(ListView_GetView(f->lvSearch->Handle()), s.view);
  }
  // The style commands themselves are exclusive too.
  f->actViewDetails->Execute();
  // Choosing a style directly unchecks the other three.
  for (ui::TAction* a : styles) EXPECT_EQ(a->Checked(), a == f->actViewDetails);
}

TEST_F(BrowserTest, DetailsShowTheShellColumns) {
  MakeMovieFolder();
  Browse(dir.Path());
  f->actViewDetails->Execute();
  ASSERT_GE(f->slvVeldrin->Columns().size(), 2u);
  const int movie = IndexOf(dir / L"b.swf");
  ASSERT_GE(movie, 0);
  // Column 0 is the item's caption.
  EXPECT_EQ(f->slvVeldrin->ItemColumn(movie, 0), f->slvVeldrin->ItemCaption(movie));
  // Some column beyond the name says something about the file (size, type or date).
  bool any = false;
  for (size_t c = 1; c < f->slvVeldrin->Columns().size(); ++c)
    any = any || !f->slvVeldrin->ItemColumn(movie, static_cast<int>(c)).empty();
  EXPECT_TRUE(any);
  // Sorting by the name column twice reverses the files (folders stay first).
  f->slvVeldrin->SortByColumn(0);
  EXPECT_EQ(f->slvVeldrin->Folders(0)->PathName(), dir / L"sub");
  EXPECT_EQ(f->slvVeldrin->Folders(1)->PathName(), dir / L"b.swf");
  f->slvVeldrin->SortByColumn(0);
  EXPECT_EQ(f->slvVeldrin->Folders(1)->PathName(), dir / L"a.SWF");
}

TEST_F(BrowserTest, NewFolderTwiceCreatesOneAndOpensItForRenaming) {
  Browse(dir.Path());
  for (int round = 0; round < 2; ++round) {
    // The second round runs with the folder already present. It must create no second folder and
    // must select the existing one for editing.
    f->actFileNewFolder->Execute();
    EXPECT_TRUE(IsDirectory(dir / L"新建文件夹"));
    const int index = IndexOf(dir / L"新建文件夹");
    ASSERT_GE(index, 0);
    EXPECT_EQ(f->slvVeldrin->ItemIndex(), index);
    HWND edit = ListView_GetEditControl(f->slvVeldrin->Handle());
    ASSERT_NE(edit, nullptr) << "round " << round;
    // The edit is cancelled so the next round can open a new one and the folder keeps its name.
    SendMessageW(f->slvVeldrin->Handle(), LVM_CANCELEDITLABEL, 0, 0);
  }
  // Only the one folder exists.
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((dir / L"*").c_str(), &found);
  int folders = 0;
  if (h != INVALID_HANDLE_VALUE) {
    // Names starting with '.' are skipped so the "." and ".." entries are not counted.
    do folders += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != L'.';
    while (FindNextFileW(h, &found));
    FindClose(h);
  }
  EXPECT_EQ(folders, 1);
}

TEST_F(BrowserTest, NewFolderWhereNoneCanBeMadeIsReported) {
  // The Desktop's "My Computer" is no directory.
  HTREEITEM top = f->stvFolder->FirstChild(nullptr);
  HTREEITEM computer = nullptr;
  // The loop keeps the last top node outside the file system.
  for (HTREEITEM n = top; n; n = f->stvFolder->NextSibling(n))
    if (!f->stvFolder->NodeFolder(n)->IsFileSystem()) computer = n;
  if (!computer) GTEST_SKIP() << "the Desktop here has no virtual folder";
  f->stvFolder->Select(computer);
  const int before = f->slvVeldrin->Count();
  // The error ends the command; the application shows it in its error box.
  try {
    f->actFileNewFolder->Execute();
    ADD_FAILURE() << "no error";
  } catch (const vd::EVeldrinError& e) {
    EXPECT_NE(ui::Utf8ToWide(e.what()).find(L"新建文件夹"), std::wstring::npos);
  }
  // A failed creation adds nothing to the list.
  EXPECT_EQ(f->slvVeldrin->Count(), before);
}

TEST_F(BrowserTest, RenameGoesThroughTheShell) {
  MakeMovieFolder();
  Browse(dir.Path());
  const int index = IndexOf(dir / L"b.swf");
  ASSERT_GE(index, 0);
  // RenameItem renames the file on disk and updates the list item in place.
  ASSERT_TRUE(f->slvVeldrin->RenameItem(index, L"renamed.swf"));
  EXPECT_EQ(GetFileAttributesW((dir / L"b.swf").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((dir / L"renamed.swf").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(f->slvVeldrin->Folders(index)->PathName(), dir / L"renamed.swf");
  // The rename command opens the selected caption for editing.
  f->slvVeldrin->SetItemIndex(index);
  f->actFileRename->Execute();
  HWND edit = ListView_GetEditControl(f->slvVeldrin->Handle());
  ASSERT_NE(edit, nullptr);
  // While it is open, the editing keys edit the text: no shell verb, the file stays.
  SetWindowTextW(edit, L"abc");
  // With the caption edit open, these commands go to the edit. Select-all and delete clear "abc",
  // and cut then has nothing to take, so the text ends empty.
  f->actEditSelAll->Execute();
  f->actFileDelete->Execute();
  f->actEditCut->Execute();
  EXPECT_TRUE(verbs.empty());
  // The list selection is untouched by the editing keys.
  EXPECT_EQ(f->slvVeldrin->SelCount(), 1);
  wchar_t text[16] = {};
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"");
  SendMessageW(f->slvVeldrin->Handle(), LVM_CANCELEDITLABEL, 0, 0);
  // The file keeps its renamed name after the edit is cancelled.
  EXPECT_NE(GetFileAttributesW((dir / L"renamed.swf").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BrowserTest, ShellVerbsActOnTheFirstSelectedItem) {
  MakeMovieFolder();
  Browse(dir.Path());
  // Three selected: sub, a.SWF, b.swf in the list's order.
  f->actEditSelAll->Execute();
  // Three items: the folder first, then the two movies; the text file and the archive are filtered
  // out.
  EXPECT_EQ(f->slvVeldrin->SelCount(), 3);
  // Since folders come first, the first selected item is sub, and every verb acts on it alone.
  const std::wstring first = f->slvVeldrin->Folders(0)->PathName();
  f->actEditCut->Execute();
  f->actEditCopy->Execute();
  f->actFileDelete->Execute();
  EXPECT_EQ(verbs, (std::vector<TVerbCall>{{first, "cut"}, {first, "copy"}, {first, "delete"}}));
  verbs.clear();
  // Paste goes to the folder of the tree.
  f->actEditPaste->Execute();
  // Paste has no selected item; it targets the tree's folder, without a trailing separator.
  EXPECT_EQ(verbs, (std::vector<TVerbCall>{{NoBackslash(dir.Path()), "paste"}}));
  verbs.clear();
  // Invert selection flips every item.
  f->slvVeldrin->SetItemIndex(0);
  // With only item 0 selected, inverting leaves items 1 and 2 selected.
  f->actEditSelInv->Execute();
  EXPECT_FALSE(f->slvVeldrin->Selected(0));
  EXPECT_TRUE(f->slvVeldrin->Selected(1));
  EXPECT_TRUE(f->slvVeldrin->Selected(2));
  // Nothing selected: nothing is invoked, delete still reloads.
  f->slvVeldrin->SetItemIndex(-1);
  f->actEditCut->Execute();
  f->actEditCopy->Execute();
  f->actFileDelete->Execute();
  // With no selection, the commands invoke no verb at all.
  EXPECT_TRUE(verbs.empty());
}

TEST_F(BrowserTest, PropertiesOfAMovieAFolderAndASearchResult) {
  MakeMovieFolder();
  Browse(dir.Path());
  SelectOnly(dir / L"b.swf");
  f->actFileProperties->Execute();
  ASSERT_EQ(properties.size(), 1u);
  const std::vector<std::wstring>& p = properties[0];
  EXPECT_EQ(p[0], dir / L"b.swf");
  // These are the values Movie(3, 300) was written with: dimension, frame count, rate and file
  // version.
  EXPECT_EQ(p[2], L"300 X 150");
  EXPECT_EQ(p[3], L"3");
  EXPECT_EQ(p[4], L"12 FPS");
  EXPECT_EQ(p[5], L"8");
  EXPECT_EQ(p[6], L"否");
  // The player version is only checked to be at least five characters long.
  EXPECT_GE(p[7].size(), 5u);
  // A folder gets the shell's own sheet.
  SelectOnly(dir / L"sub");
  f->actFileProperties->Execute();
  // A folder gets a shell "properties" verb, and no properties dialog is added.
  EXPECT_EQ(verbs, (std::vector<TVerbCall>{{dir / L"sub", "properties"}}));
  EXPECT_EQ(properties.size(), 1u);
  // A movie whose file went away: the reader's error, no dialog.
  SelectOnly(dir / L"a.SWF");
  DeleteFileW((dir / L"a.SWF").c_str());
  // Reading a deleted movie throws out of the command before any dialog is shown.
  EXPECT_THROW(f->actFileProperties->Execute(), std::exception);
  EXPECT_EQ(properties.size(), 1u);
}

TEST_F(BrowserTest, HandOffsQuoteProgramAndMoviePaths) {
  vdtest::TempDir spaced;
  // The spaced names test the quoting. The trailing separator lets program and movie names be
  // appended directly.
  const std::wstring folder = spaced / L"my programs\\";
  const std::wstring movies = spaced / L"my movies\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW(movies.c_str(), nullptr);
  WriteAll(movies + L"a movie.swf", Movie(2));
  CreateDirectoryW((movies + L"a folder").c_str(), nullptr);
  for (const wchar_t* program : {L"Nimbra.exe", L"Kovalt.exe"}) WriteAll(folder + program, {});
  f->Services.ProgramDir = folder;
  Browse(movies);
  const std::wstring movie = movies + L"a movie.swf";
  const std::wstring nimbra = folder + L"Nimbra.exe", kovalt = folder + L"Kovalt.exe";
  // The screen-saver file is never written, yet both of its starts are expected below.
  const std::wstring saver = folder + L"Dimbrel.scr";
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);

  SelectOnly(movie);
  // The double-click on a movie is the first recorded start.
  f->slvVeldrinDblClick(nullptr);
  f->actToolsSWF2EXE->Execute();
  f->actToolsCompress->Execute();
  f->actToolsScrSaver->Execute();
  // The order is checked too: open, the two converter switches, then the saver install through
  // rundll32 and the saver itself.
  EXPECT_EQ(starts, (std::vector<TStart>{
                        {nimbra, L"\"" + nimbra + L"\" \"" + movie + L"\""},
                        {kovalt, L"\"" + kovalt + L"\" /SWF2EXE \"" + movie + L"\""},
                        {kovalt, L"\"" + kovalt + L"\" /Compress \"" + movie + L"\""},
                        {std::wstring(system) + L"\\rundll32.exe",
                         L"rundll32 desk.cpl,InstallScreenSaver \"" + saver + L"\""},
                        {saver, L"\"" + saver + L"\""},
                    }));
  // The screen-saver command also stores the movie path in the settings.
  EXPECT_EQ(vd::OpenSettings()->ReadString(vd::AppProductName, L"FlashFile", L""), movie);
  EXPECT_TRUE(messages.empty());

  // A folder selected: the hand-offs do nothing.
  starts.clear();
  SelectOnly(movies + L"a folder");
  f->actToolsSWF2EXE->Execute();
  f->actToolsCompress->Execute();
  f->actToolsScrSaver->Execute();
  // With a folder selected, none of the hand-offs start anything.
  EXPECT_TRUE(starts.empty());

  // Programs missing from the folder: the information boxes, nothing started.
  for (const wchar_t* program : {L"Nimbra.exe", L"Kovalt.exe"})
    DeleteFileW((folder + program).c_str());
  SelectOnly(movie);
  // With the programs gone, open and convert each show one information box with the exact text
  // below and start nothing.
  f->actFileOpen->Execute();
  f->actToolsSWF2EXE->Execute();
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(messages,
            (std::vector<std::wstring>{L"Veldrin Player不存在，您可以下载并安装到Veldrin同一路径",
                                       L"Kovalt不存在，您可以下载并安装到Veldrin同一路径"}));
  // Every box uses the information icon with an OK button.
  for (UINT flags : messageFlags) EXPECT_EQ(flags, UINT(MB_ICONINFORMATION | MB_OK));
}

TEST_F(BrowserTest, SearchFindsWhatASynchronousSearchFindsAndCanBeCancelled) {
  // A tree of movies, with a junction-free nesting a few levels deep.
  WriteAll(dir / L"top.swf", Movie(1));
  WriteText(dir / L"top.txt", "x");
  std::wstring level = dir.Path();
  // 1 top movie plus 3 per level over 4 levels gives the 13 movies expected below. The .txt and
  // .dat files must be left out.
  for (int depth = 0; depth < 4; ++depth) {
    level += L"level" + std::to_wstring(depth) + L"\\";
    CreateDirectoryW(level.c_str(), nullptr);
    for (int i = 0; i < 3; ++i)
      WriteAll(level + L"m" + std::to_wstring(i) + (i == 1 ? L".SWF" : L".swf"), Movie(1));
    WriteText(level + L"other.dat", "x");
  }
  // What a playlist's AddFolder lists.
  ui::TListViewArgs args;
  // A playlist's AddFolder is the reference: the search must find the same set of files.
  auto* reference = ui::Make<ui::TListView>(f.get(), args);
  vd::TPlayListView plv;
  plv.SetListView(reference->Handle());
  plv.SetColFileName(L"文件名");
  plv.Loaded();
  plv.AddFolder(dir.Path());
  std::set<std::wstring> expected;
  for (int i = 0; i < plv.Count(); ++i) expected.insert(plv.EntryFileName(i));
  ASSERT_EQ(expected.size(), 13u);

  f->actViewSearch->Execute();
  ASSERT_TRUE(f->stvSearch->SetPath(NoBackslash(dir.Path())));
  EXPECT_TRUE(f->btnSearch->Enabled());
  // The search runs in the background, so it is still running right after the click.
  f->btnSearch->Click();
  EXPECT_TRUE(f->Searching());
  EXPECT_TRUE(f->actSearchCancel->Enabled());
  WaitForSearch();
  EXPECT_EQ(Results(), expected);
  // The first status panel shows the count of results.
  EXPECT_EQ(f->stbQuarrow->PanelText(0), L"13");
  EXPECT_EQ(f->btnSearch->Caption(), L"搜索(&S)");
  EXPECT_FALSE(f->actSearchCancel->Enabled());
  // Results stay across a mode switch.
  f->actViewExplorer->Execute();
  f->actViewSearch->Execute();
  EXPECT_EQ(Results(), expected);

  // A result is opened, previewed and shown as in the explorer.
  WriteAll(programs / L"Nimbra.exe", {});
  f->lvSearch->SetItemIndex(0);
  const std::wstring first = f->lvSearch->ItemCaption(0);
  // A click on a result previews it the same way a click in the explorer list does.
  f->lvSearchClick(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), first);
  f->actFileOpen->Execute();
  f->actFileProperties->Execute();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].CommandLine, L"\"" + programs / L"Nimbra.exe" + L"\" \"" + first + L"\"");
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0][0], first);
  // Nothing selected: open does nothing.
  f->lvSearch->SetItemIndex(-1);
  // With no result selected, open adds no start.
  f->actFileOpen->Execute();
  EXPECT_EQ(starts.size(), 1u);

  // A second click stops a running search; Esc does the same. What was found so far stays,
  // and it is part of the full result.
  for (int how = 0; how < 2; ++how) {
    f->btnSearch->Click();
    ASSERT_TRUE(f->Searching());
    // The first round stops the search with a second click; the second round stops it with Esc
    // through the shortcut path.
    if (how == 0)
      f->btnSearch->Click();
    else
      EXPECT_TRUE(f->IsShortCut(VK_ESCAPE));
    EXPECT_FALSE(f->Searching());
    EXPECT_EQ(f->btnSearch->Caption(), L"搜索(&S)");
    EXPECT_EQ(f->stbQuarrow->PanelText(1), L"搜索已取消");
    // Only part of the results may be there, but each one found must be in the full set.
    for (const std::wstring& r : Results()) EXPECT_TRUE(expected.count(r)) << ui::WideToUtf8(r);
    // A late message of the stopped search adds nothing.
    const size_t kept = Results().size();
    // Messages still queued from the stopped search are pumped, and they must not add results.
    ui::Application().ProcessMessages();
    EXPECT_EQ(Results().size(), kept);
  }
}

TEST_F(BrowserTest, SearchButtonFollowsTheSearchTree) {
  f->actViewSearch->Execute();
  // The button sits below the tree, at the right of its page.
  EXPECT_GT(f->pnlSearch->Height(), 0);
  EXPECT_LE(f->stvSearch->Top() + f->stvSearch->Height(), f->pnlSearch->Top());
  // The button's right edge sits 4 pixels inside the panel.
  EXPECT_EQ(f->btnSearch->Left() + f->btnSearch->Width() + 4, f->pnlSearch->Width());
  EXPECT_TRUE(IsWindowVisible(f->btnSearch->Handle()));
  ASSERT_TRUE(f->stvSearch->SetPath(NoBackslash(dir.Path())));
  // A file-system folder enables the button.
  EXPECT_TRUE(f->btnSearch->Enabled());
  // A virtual folder of the Desktop cannot be searched.
  for (HTREEITEM n = f->stvSearch->FirstChild(nullptr); n; n = f->stvSearch->NextSibling(n)) {
    ui::TShellFolder* folder = f->stvSearch->NodeFolder(n);
    if (folder->IsFileSystem()) continue;
    f->stvSearch->Select(n);
    // Each virtual top folder disables the search button.
    EXPECT_FALSE(f->btnSearch->Enabled()) << ui::WideToUtf8(folder->PathName());
  }
  // Clicking with nothing searchable clears the results and starts nothing.
  f->btnSearchClick(nullptr);
  EXPECT_FALSE(f->Searching());
}

TEST_F(BrowserTest, RealCopyThenPasteBetweenTwoFolders) {
  vdtest::TempDir target;
  WriteAll(dir / L"copied.swf", Movie(2));
  std::unique_ptr<ui::TShellFolder> file = ui::TShellFolder::FromPath(dir / L"copied.swf");
  std::unique_ptr<ui::TShellFolder> folder = ui::TShellFolder::FromPath(NoBackslash(target.Path()));
  ASSERT_TRUE(file && folder);
  // The clipboard is emptied first, so an old file drop cannot satisfy the wait below.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  // This is the real shell verb, not the recorder that the form uses.
  InvokeContextMenuVerb(file->ParentShellFolder(), file->RelativeID(), "copy");
  // Waits up to 100 × 10 ms for the copy to reach the clipboard, pumping messages meanwhile.
  for (int i = 0; i < 100 && !IsClipboardFormatAvailable(CF_HDROP); ++i) {
    ui::Application().ProcessMessages();
    Sleep(10);
  }
  // The shell put the file on the clipboard as a file drop.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE drop = GetClipboardData(CF_HDROP);
  std::wstring onClipboard;
  if (drop) {
    wchar_t name[MAX_PATH] = {};
    // Index 0 reads the first file of the drop.
    DragQueryFileW(static_cast<HDROP>(drop), 0, name, MAX_PATH);
    onClipboard = name;
  }
  CloseClipboard();
  EXPECT_EQ(onClipboard, dir / L"copied.swf");
  InvokeContextMenuVerb(folder->ParentShellFolder(), folder->RelativeID(), "paste");
  // The paste may finish later, so the target file is polled for up to about a second.
  for (int i = 0;
       i < 100 && GetFileAttributesW((target / L"copied.swf").c_str()) == INVALID_FILE_ATTRIBUTES;
       ++i) {
    ui::Application().ProcessMessages();
    Sleep(10);
  }
  if (GetFileAttributesW((target / L"copied.swf").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "this shell's paste verb does nothing (Wine's does not paste files)";
  // A copy must leave the source file where it was.
  EXPECT_NE(GetFileAttributesW((dir / L"copied.swf").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BrowserTest, HelpCommands) {
  f->actHelpAbout->Execute();
  EXPECT_EQ(abouts, 1);
  // The handler fills in the help file's URL before it is opened.
  f->actHelpTopicBeforeBrowse(nullptr);
  EXPECT_EQ(f->actHelpTopic->URL, vd::AppDir + L"Help.chm");
  EXPECT_EQ(f->actHelpHomepage->URL.rfind(L"http://", 0), 0u);
}

}  // namespace
