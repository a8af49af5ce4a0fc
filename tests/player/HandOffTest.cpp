// Hand-offs: the screen saver (registry value, control panel, Dimbrel), Kovalt's command
// lines, help, and drops of files and URLs on the movie area.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <filesystem>

#include "Init.h"
#include "MovieDropTarget.h"
#include "NimbraFixture.h"

using namespace nimbra_test;

namespace {

class HandOffTest : public NimbraTest {
 protected:
  void SetUp() override {
    NimbraTest::SetUp();
    // Instead of starting a program, the hook records its path and command line for the test to
    // compare.
    f->Hooks.StartProcess = [this](const std::wstring& program, const std::wstring& line) {
      started.emplace_back(program, line);
    };
  }
  // Writes a 10-frame movie under the given name, opens it and returns its full path.
  std::wstring Load(const std::wstring& name) {
    std::wstring path = dir.Write(name, Movie(10));
    f->OpenSWFFile(path);
    return path;
  }
  std::vector<std::pair<std::wstring, std::wstring>> started;
};

TEST_F(HandOffTest, ScreenSaverWritesTheMovieInstallsAndOpensDimbrel) {
  std::wstring movie = Load(L"saver movie.swf");
  ASSERT_TRUE(f->mmiToolsScrSaver->Enabled());
  auto settings = vd::OpenSettings();
  // The registry value is saved first, so afterwards it is restored or deleted and the user's
  // setting stays as it was.
  const bool had = settings->ValueExists(vd::AppProductName, L"ScrSaverFlashFile");
  const std::wstring before = settings->ReadString(vd::AppProductName, L"ScrSaverFlashFile", L"");
  f->mmiToolsScrSaver->Click();
  EXPECT_EQ(settings->ReadString(vd::AppProductName, L"ScrSaverFlashFile", L""), movie);
  if (had)
    settings->WriteString(vd::AppProductName, L"ScrSaverFlashFile", before);
  else
    settings->DeleteKey(vd::AppProductName, L"ScrSaverFlashFile");
  // Two processes are expected, in order: rundll32 installing Dimbrel.scr through desk.cpl, then
  // the saver itself with its path quoted.
  const std::wstring saver = vd::AppDir + L"Dimbrel.scr";
  ASSERT_EQ(started.size(), 2u);
  EXPECT_NE(started[0].first.find(L"rundll32.exe"), std::wstring::npos);
  EXPECT_EQ(started[0].second, L"rundll32 desk.cpl,InstallScreenSaver " + saver);
  EXPECT_EQ(started[1].first, saver);
  EXPECT_EQ(started[1].second, L"\"" + saver + L"\"");
  EXPECT_TRUE(messages.empty());
}

TEST_F(HandOffTest, KovaltGetsTheSwitchAndTheQuotedMovie) {
  const std::wstring tools = vd::AppDir + L"Kovalt.exe";
  // Kovalt must be absent at first, so the information box appears and nothing starts.
  ASSERT_FALSE(vd::FileExists(tools));
  std::wstring movie = Load(L"with blanks 动画.swf");
  ASSERT_TRUE(f->mmiToolsKovalt->Enabled());
  f->mmiToolsKovaltSWF2EXE->Click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, L"Kovalt不存在，您可以下载并安装到Veldrin Player同一路径");
  EXPECT_EQ(messages[0].Flags, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
  EXPECT_TRUE(started.empty());

  // A one-byte file stands in as Kovalt.exe; only its existence is checked, and it never runs
  // because StartProcess is hooked.
  std::filesystem::copy_file(dir.Write(L"k", {0}), tools);
  struct Case {
    ui::TMenuItem* item;
    const wchar_t* sw;
  };
  for (const Case& c : {Case{f->mmiToolsKovaltSWF2EXE, L"SWF2EXE"}, Case{f->mmiToolsKovaltCompress, L"Compress"}}) {
    started.clear();
    c.item->Click();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, tools);
    // The quoted tool path, the switch after a slash, then the quoted movie path, so blanks and
    // non-ASCII names stay one argument.
    EXPECT_EQ(started[0].second, L"\"" + tools + L"\" /" + c.sw + L" \"" + movie + L"\"");
  }
  std::filesystem::remove(tools);
  // Still the single box from before: the runs with Kovalt present add none.
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(HandOffTest, HelpPointsAtTheHelpFile) {
  // The help action's URL is set just before browsing, from the application folder.
  f->actHelpTopicBeforeBrowse(f->actHelpTopic);
  EXPECT_EQ(f->actHelpTopic->URL, vd::AppDir + L"Help.chm");
}

TEST_F(HandOffTest, DroppedFilesOpenByExtensionOnlyTheFirst) {
  std::wstring first = dir.Write(L"first.swf", Movie(5));
  std::wstring second = dir.Write(L"second.swf", Movie(6));
  // Of several dropped files, only the first is opened.
  f->DropFileTargetDrop({first, second, dir.Write(L"third.swf", Movie(7))});
  EXPECT_EQ(f->SWFlash->Movie(), first);
  // When the first file has an unknown extension nothing opens, even though a movie follows it.
  f->DropFileTargetDrop({dir.Write(L"notes.TXT", {1}), second});
  EXPECT_EQ(f->SWFlash->Movie(), first);
  // An empty drop leaves the current movie playing.
  f->DropFileTargetDrop({});
  EXPECT_EQ(f->SWFlash->Movie(), first);
  std::wstring exe = dir.Write(L"proj.EXE", Projector(Movie(8)));
  f->DropFileTargetDrop({exe});
  // A dropped projector, upper-case .EXE included, plays from proj.swf in the same folder.
  EXPECT_EQ(f->SWFlash->Movie(), dir.Path() + L"proj.swf");
  f->DropURLTargetDrop(second);
  EXPECT_EQ(f->SWFlash->Movie(), second);
  EXPECT_TRUE(messages.empty());
}

// A CF_HDROP block as the shell builds it.
HGLOBAL HDrop(const std::vector<std::wstring>& files) {
  // Each name counts its characters plus a terminator, and the initial 1 is the empty string that
  // ends the list. {"a.swf"} gives 1 + 6 = 7 characters.
  size_t chars = 1;
  for (const auto& f : files) chars += f.size() + 1;
  // GHND memory is zero-filled, so the final terminator is already in place.
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* df = static_cast<DROPFILES*>(GlobalLock(h));
  // pFiles is the offset of the first name from the start of the block; fWide marks the names as
  // UTF-16.
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  // The names start right after the DROPFILES header.
  auto* p = reinterpret_cast<wchar_t*>(df + 1);
  for (const auto& f : files) {
    std::memcpy(p, f.c_str(), (f.size() + 1) * sizeof(wchar_t));
    p += f.size() + 1;
  }
  GlobalUnlock(h);
  return h;
}

TEST(MovieDropTargetTest, ReadsFileListsAndUrlLines) {
  const std::vector<std::wstring> files = {L"C:\\a b\\one.swf", L"D:\\动画\\two.exe", L"E:\\x.swf"};
  HGLOBAL h = HDrop(files);
  EXPECT_EQ(TMovieDropTarget::FilesOfHDrop(static_cast<HDROP>(h)), files);
  GlobalFree(h);
  struct Case {
    const wchar_t* text;
    const wchar_t* url;
  };
  // FirstLine trims blanks and stops at the first line break, so a leading break or only blanks
  // give an empty string.
  for (const Case& c : {Case{L"http://example.com/a.swf", L"http://example.com/a.swf"},
                        Case{L"  http://x/y.swf \r\nsecond line", L"http://x/y.swf"}, Case{L"\r\nlater", L""},
                        Case{L"", L""}, Case{L" \t ", L""}})
    EXPECT_EQ(TMovieDropTarget::FirstLine(c.text), c.url);
  // A null data object gives no files and no URL.
  EXPECT_TRUE(TMovieDropTarget::FilesOf(nullptr).empty());
  EXPECT_TRUE(TMovieDropTarget::URLOf(nullptr).empty());
}

TEST_F(HandOffTest, MovieAreaIsADropTarget) {
  // A second registration is refused while the window's own target is attached.
  TMovieDropTarget* probe = new TMovieDropTarget(nullptr, nullptr);
  // The probe has no form or callbacks, and the panel already has the window's own target, so
  // Attach returns false.
  EXPECT_FALSE(probe->Attach(f->pnlFlash->Handle()));
  probe->Detach();
  probe->Release();
}

}  // namespace
