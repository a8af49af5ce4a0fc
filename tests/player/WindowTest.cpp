// The player window's parts and its three states: the action table, opening local movies,
// projectors, missing paths and URLs, the command line, fitting and the message filter.
#include <gtest/gtest.h>

#include <filesystem>

#include "LoopbackServer.h"
#include "NimbraFixture.h"
#include "ui/Application.h"

using namespace nimbra_test;

namespace {

// One expected row of the action table; an empty shortcut text is compared through TextToShortCut
// like every other one.
struct ActionRow {
  const wchar_t* name;
  const wchar_t* category;
  const wchar_t* caption;
  const wchar_t* shortCut;
  const wchar_t* hint;
  bool enabled;
};

// The rows pin each listed action's category, caption, shortcut, hint and enabled state at
// start-up, and every failure is tagged with the action's name.
TEST_F(NimbraTest, ActionsStartAsTheWindowTableSays) {
  const ActionRow rows[] = {
      {L"actHelpTopic", L"Help", L"帮助主题(&H)", L"F1", L"", true},
      {L"actFileOpenLocal", L"File", L"打开(&O)...", L"Ctrl+O", L"", true},
      {L"actFileOpenURL", L"File", L"打开 &URL...", L"Ctrl+U", L"", true},
      {L"actFileProperties", L"File", L"属性(&R)", L"", L"", false},
      {L"actFileExit", L"File", L"退出(&X)", L"", L"", true},
      {L"actPlaybackPlayPause", L"Playback", L"播放/暂停(&P)", L"Ctrl+P", L"播放/暂停", false},
      {L"actPlaybackStop", L"Playback", L"停止(&S)", L"Ctrl+S", L"停止", false},
      {L"actPlaybackRewind", L"Playback", L"重播(&R)", L"Ctrl+R", L"重播", false},
      {L"actPlaybackGotoEnd", L"Playback", L"末帧(&E)", L"Ctrl+E", L"末帧", false},
      {L"actPlaybackBack", L"Playback", L"后退(&B)", L"Ctrl+Shift+B", L"后退", false},
      {L"actPlaybackForward", L"Playback", L"前进(&F)", L"Ctrl+Shift+F", L"前进", false},
      {L"actPlaybackMode", L"Playback", L"", L"", L"", false},
      {L"actViewFullScreen", L"View", L"全屏(&F)", L"Alt+Enter", L"", false},
      {L"actViewZoom", L"View", L"", L"", L"", false},
      {L"actViewQuality", L"View", L"", L"", L"", true},
      {L"actPlayListStart", L"PlayList", L"第一个(&T)", L"", L"", false},
      {L"actPlayListPrevious", L"PlayList", L"上一个(&V)", L"Ctrl+B", L"上一个", false},
      {L"actPlayListNext", L"PlayList", L"下一个(&X)", L"Ctrl+F", L"下一个", false},
      {L"actPlayListEnd", L"PlayList", L"最后一个(&E)", L"", L"", false},
      {L"actPlayListAddFiles", L"PlayList", L"添加文件(&A)...", L"", L"", true},
      {L"actFavoritesAdd", L"", L"添加到收藏夹(&D)...", L"", L"", false},
      {L"actToolsOptions", L"", L"选项(&O)...", L"", L"", true},
      {L"actHelpAbout", L"Help", L"关于(&B)", L"", L"", true},
      {L"actHelpHomePage", L"Help", L"访问主页(&W)", L"", L"", true},
      {L"actSaveSnapShot", L"Dialog", L"", L"", L"", true},
  };
  // The playlist actions follow the (empty) playlist: First/Last off until entries exist.
  for (const ActionRow& r : rows) {
    ui::TAction* a = f->alNimbra->Find(r.name);
    ASSERT_NE(a, nullptr) << ui::WideToUtf8(r.name);
    EXPECT_EQ(a->Category, r.category) << ui::WideToUtf8(r.name);
    EXPECT_EQ(a->Caption(), r.caption) << ui::WideToUtf8(r.name);
    EXPECT_EQ(a->ShortCut(), ui::TextToShortCut(r.shortCut)) << ui::WideToUtf8(r.name);
    EXPECT_EQ(a->Hint(), r.hint) << ui::WideToUtf8(r.name);
    EXPECT_EQ(a->Enabled(), r.enabled) << ui::WideToUtf8(r.name);
  }
  // AutoCheck makes executing full screen toggle its check, which the full-screen playback checks
  // rely on.
  EXPECT_TRUE(f->actViewFullScreen->AutoCheck);
}

// Checks the state before any movie is open: High quality checked and set on the control, Zoom In
// and Zoom Out tagged 50 and 200, normal mode checked in both menus, the playlist shown, and a
// 1000 ms timer left off.
TEST_F(NimbraTest, MenusStartWithTheirChecksAndDisabledItems) {
  EXPECT_EQ(f->Caption(), L"Veldrin播放器");
  EXPECT_EQ(f->mmNimbra->Count(), 7);
  EXPECT_FALSE(f->mmiFileSaveAs->Enabled());
  EXPECT_FALSE(f->mmiFileClose->Enabled());
  EXPECT_EQ(f->mmiFileClose->ShortCut(), ui::TextToShortCut(L"Ctrl+W"));
  EXPECT_FALSE(f->mmiViewQuality->Enabled());
  EXPECT_TRUE(f->mmiViewQualityHigh->Checked());
  EXPECT_FALSE(f->mmiViewQualityMedium->Checked());
  EXPECT_FALSE(f->mmiViewQualityLow->Checked());
  EXPECT_EQ(f->SWFlash->Quality2(), L"High");
  EXPECT_EQ(f->mmiViewZoomIn->Tag, 50);
  EXPECT_EQ(f->mmiViewZoomOut->Tag, 200);
  EXPECT_EQ(f->mmiViewShowAll->ShortCut(), ui::TextToShortCut(L"Alt+3"));
  EXPECT_TRUE(f->mmiViewAlwaysOnTop->AutoCheck);
  EXPECT_TRUE(f->mmiPlaybackClip->AutoCheck);
  EXPECT_EQ(f->mmiPlaybackClip->ShortCut(), ui::TextToShortCut(L"Ctrl+I"));
  EXPECT_TRUE(f->mmiPlaybackNormalMode->Checked());
  EXPECT_TRUE(f->mmiPlaybackNormalMode2->Checked());
  EXPECT_FALSE(f->mmiPlaybackMovieMode->Checked());
  EXPECT_EQ(f->mmiPlaybackMovieMode->Caption(), L"影片&&MTV模式(&M)");
  EXPECT_TRUE(f->mmiPlayListShow->Checked());
  EXPECT_EQ(f->mmiToolsSnapShot->ShortCut(), ui::TextToShortCut(L"F12"));
  EXPECT_FALSE(f->mmiToolsKovalt->Enabled());
  EXPECT_EQ(f->mmiToolsKovalt->Count(), 2);
  EXPECT_FALSE(f->tmrNimbra->Enabled());
  EXPECT_EQ(f->tmrNimbra->Interval(), 1000u);
  EXPECT_FALSE(f->SWFlash->Visible());
  EXPECT_EQ(f->WaveVolume->Max(), 100);
  EXPECT_EQ(f->WaveVolume->PageSize(), 5);
  EXPECT_EQ(f->lvPlayList->Count(), 0);
  ExpectState(false, false, "at start");
  EXPECT_TRUE(f->actViewQuality->Enabled());
}

// 201 frames give a trackbar maximum of 200 and a page size of 10; the control takes the header's
// 300 by 200 size, and the path goes to the top of the recent-files list.
TEST_F(NimbraTest, LocalMovieLoadsFitsAndEnablesEveryCommand) {
  std::wstring path = dir.Write(L"clip.swf", Movie(201, 300, 200));
  f->OpenSWFFile(path);
  EXPECT_TRUE(f->SWFlash->Visible());
  EXPECT_FALSE(f->pnlLogo->Visible());
  EXPECT_TRUE(f->tmrNimbra->Enabled());
  EXPECT_EQ(f->lblSWFFile1->Caption(), path);
  EXPECT_EQ(f->xxtbNimbra->Max(), 200);
  EXPECT_EQ(f->xxtbNimbra->PageSize(), 10);
  EXPECT_EQ(f->SWFlash->Width(), 300);
  EXPECT_EQ(f->SWFlash->Height(), 200);
  EXPECT_EQ(f->Header().FrameCount, 201u);
  ASSERT_FALSE(f->MRUFiles.Items().empty());
  EXPECT_EQ(f->MRUFiles.Items()[0], path);
  ExpectState(true, true, "local movie");
  EXPECT_TRUE(f->actViewQuality->Enabled());

  // Closing goes back to the no-movie look.
  f->mmiFileClose->Click();
  EXPECT_FALSE(f->SWFlash->Visible());
  EXPECT_TRUE(f->pnlLogo->Visible());
  EXPECT_FALSE(f->tmrNimbra->Enabled());
  EXPECT_EQ(f->lblSWFFile1->Caption(), L"");
  EXPECT_EQ(f->xxtbNimbra->Position(), 0);
  ExpectState(false, false, "closed");
  EXPECT_FALSE(f->actViewQuality->Enabled());
}

TEST_F(NimbraTest, OpenErrorsTellTheNameAndKeepOrCloseTheMovieAsTheyShould) {
  std::wstring good = dir.Write(L"good.swf", Movie(5));
  std::wstring bad = dir.Write(L"bad.swf", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
  f->OpenSWFFile(good);
  ASSERT_TRUE(f->tmrNimbra->Enabled());

  // A drive that does not exist: the movie stays.
  f->OpenMovie(L"Q:\\nowhere\\missing.swf");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, L"Q:\\nowhere\\missing.swf 不存在");
  EXPECT_EQ(messages[0].Flags, UINT(MB_ICONERROR | MB_OK));
  EXPECT_EQ(f->SWFlash->Movie(), good);
  ExpectState(true, true, "after missing path");

  // Not a movie: the current one is closed first.
  f->OpenMovie(bad);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].Text, bad + L" 不是有效的Flash文件");
  ExpectState(false, false, "after invalid file");
  EXPECT_FALSE(f->SWFlash->Visible());
}

// The extension test ignores letter case, so Upper.SWF opens; a .txt name is skipped with no
// message and the previous movie stays.
TEST_F(NimbraTest, OpenLocalPicksTheHandlerByExtension) {
  std::wstring movie = dir.Write(L"Upper.SWF", Movie(3));
  f->actFileOpenLocal->Dialog.FileName = movie;
  f->actFileOpenLocalAccept(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), movie);
  f->actFileOpenLocal->Dialog.FileName = dir.Write(L"notes.txt", {'x'});
  f->actFileOpenLocalAccept(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), movie);
  EXPECT_TRUE(messages.empty());
}

// A projector's movie is written beside it under the same base name with .swf and then opened.
TEST_F(NimbraTest, ProjectorsWriteTheirMovieBesideThemWithoutDestroyingAnother) {
  std::vector<uint8_t> movie = Movie(7);
  std::wstring exe = dir.Write(L"show.exe", Projector(movie));
  f->actFileOpenLocal->Dialog.FileName = exe;
  f->actFileOpenLocalAccept(nullptr);
  EXPECT_EQ(f->SWFlash->Movie(), dir.Path() + L"show.swf");
  EXPECT_EQ(ReadAll(dir.Path() + L"show.swf"), movie);
  EXPECT_TRUE(messages.empty());

  // The same movie again: nothing to ask.
  f->OpenProjectorFile(exe);
  EXPECT_TRUE(messages.empty());

  // A different movie under the name: asked; No keeps it and opens nothing new.
  std::vector<uint8_t> other = Movie(3, 120, 90);
  dir.Write(L"show.swf", other);
  // Closing first lets the state check after the refusal show that nothing new was opened.
  f->CloseMovie();
  f->OpenProjectorFile(exe);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Flags, UINT(MB_ICONQUESTION | MB_YESNO));
  EXPECT_EQ(ReadAll(dir.Path() + L"show.swf"), other);
  ExpectState(false, false, "refused replacement");
  // Yes replaces it and plays the projector's movie.
  answers.push_back(IDYES);
  f->OpenProjectorFile(exe);
  EXPECT_EQ(ReadAll(dir.Path() + L"show.swf"), movie);
  ExpectState(true, true, "replaced");
  EXPECT_EQ(f->Header().FrameCount, 7u);

  // No scratch files are left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}

// An executable without an embedded movie is reported; once tool.swf sits beside it, that file
// opens with no new message.
TEST_F(NimbraTest, NonProjectorExecutablesOpenTheirNamesakeOrFail) {
  std::wstring plain = dir.Write(L"tool.exe", {'M', 'Z', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  f->OpenProjectorFile(plain);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, plain + L" 不是有效的可执行Flash文件");
  std::wstring beside = dir.Write(L"tool.swf", Movie(4));
  f->OpenProjectorFile(plain);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(f->SWFlash->Movie(), beside);
}

// A missing command-line file is skipped silently, an existing one is opened as a movie even when
// it is an executable, and only the first parameter is used.
TEST_F(NimbraTest, CommandLineOpensAnExistingFileOnly) {
  f->Params = {dir.Path() + L"absent.swf"};
  f->FormShow();
  EXPECT_TRUE(messages.empty());
  ExpectState(false, false, "absent command-line file");
  // An executable is checked as a movie, not as a projector.
  std::wstring exe = dir.Write(L"p.exe", Projector(Movie(3)));
  f->Params = {exe};
  f->FormShow();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, exe + L" 不是有效的Flash文件");
  std::wstring movie = dir.Write(L"cmd.swf", Movie(3));
  f->Params = {movie, L"ignored"};
  f->FormShow();
  EXPECT_EQ(f->SWFlash->Movie(), movie);
}

// A network path skips the existence check and goes straight to the control; the timer and the
// commands stay off until loading finishes.
TEST_F(NimbraTest, UrlsAndNetworkPathsGoToTheControlUnchecked) {
  std::wstring movie = dir.Write(L"a.swf", Movie(3));
  f->OpenSWFFile(movie);
  ASSERT_TRUE(f->tmrNimbra->Enabled());
  f->OpenMovie(L"\\\\server\\share\\b.swf");
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(f->tmrNimbra->Enabled());
  EXPECT_EQ(f->SWFlash->Movie(), L"\\\\server\\share\\b.swf");
  ExpectState(false, false, "network path loading");
}

TEST_F(NimbraTest, MovieFromALoopbackServerEnablesAllButDriveCommands) {
  LoopbackServer server;
  server.Serve("/m.swf", Movie(41, 160, 120));
  // A local movie first, so the window has a size of its own.
  f->OpenSWFFile(dir.Write(L"first.swf", Movie(3, 250, 180)));
  // The input box is answered with the server's address, and its prompt is recorded as the only
  // message.
  inputs.push_back(server.Url("/m.swf"));
  f->actFileOpenURL->Execute();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, L"打开 URL(例如：http://www.veldrin.cn/movies/demo.swf)");
  ExpectState(false, false, "URL loading");
  // Pumps messages in 20 ms slices for up to 10 seconds, until the enabled timer shows that the
  // download finished.
  DWORD start = GetTickCount();
  while (!f->tmrNimbra->Enabled() && GetTickCount() - start < 10000) PumpFor(20);
  ASSERT_TRUE(f->tmrNimbra->Enabled());
  ExpectState(false, true, "URL loaded");
  EXPECT_EQ(f->lblSWFFile1->Caption(), server.Url("/m.swf"));
  // 41 frames give a trackbar maximum of 40.
  EXPECT_EQ(f->xxtbNimbra->Max(), 40);
  // No header is read for a URL: the movie keeps the area it came up in.
  EXPECT_EQ(f->SWFlash->Width(), 250);
  EXPECT_EQ(f->SWFlash->Height(), 180);
}

}  // namespace

namespace nimbra_test {

// A movie's getURL reaches the shell only for web and mail addresses: anything else
// (local files, programs, script URLs) would let a movie run things on the machine.
TEST_F(NimbraTest, MovieAddressesOpenOnlyWhenTheyAreWebOrMail) {
  struct Case {
    const wchar_t* url;
    bool opened;
  } cases[] = {
      {L"http://example.com/", true},
      {L"HTTPS://example.com/a?b", true},
      {L"mailto:someone@example.com", true},
      {L"file:///C:/Windows/notepad.exe", false},
      {L"C:\\Windows\\system32\\calc.exe", false},
      {L"javascript:alert(1)", false},
      {L"http://", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    openedUrls.clear();
    // Each case calls the movie's getURL handler with a new-window target, and openedUrls records
    // each address that was passed on to be opened.
    f->SWFlash->OnGetURL(c.url, L"_blank");
    EXPECT_EQ(openedUrls.size(), c.opened ? 1u : 0u) << ui::WideToUtf8(c.url);
  }
}

}  // namespace nimbra_test
