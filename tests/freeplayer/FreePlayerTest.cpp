// Sollen under Wine: projector self-play on a projector built from this build's Sollen.exe,
// and the reduced window's menus and actions.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FavoritesMenu.h"
#include "Init.h"
#include "OwnMovie.h"
#include "SWFWriter.h"
#include "formAboutFree.h"
#include "formFavoritesFree.h"
#include "formNimbraFree.h"
#include "platform/File.h"
#include "swf/SWFFile.h"
#include "ui/Application.h"
#include "ui/Text.h"

namespace {

namespace fs = std::filesystem;

// Builds a movie whose stage is 200 by 150 pixels given in twips (20 per pixel), with one yellow
// 400-twip square placed on the first frame and moved on each later frame. With frames = 5 the x
// offsets are 0, 100, 200, 300 and 400 twips, so the later tests can expect TotalFrames() == 5.
std::vector<uint8_t> Movie(int frames) {
  using namespace swfw;
  SWFWriter m(8, 200 * 20, 150 * 20, 12);
  m.setBackground(20, 30, 60);
  ShapeBuilder sq(3);
  sq.rect(0, 0, 400, 400, sq.addFill(Fill::Solid({250, 200, 40, 255})));
  m.tag(sq.tagCode(), sq.defineShapeBody(1, Rect(0, 400, 0, 400)));
  for (int i = 0; i < frames; ++i) {
    Bytes mx = Matrix(1, 0, 0, 1, (i * 100) % 4000, 200);
    // The first frame passes character 1 with the move flag off. Later frames pass -1 with the
    // move flag on, so depth 1 keeps the same square and only its matrix changes.
    m.placeObject2(1, i == 0 ? 1 : -1, &mx, nullptr, -1, i != 0);
    m.showFrame();
  }
  m.end();
  return m.finish(false);
}

// A file that cannot be opened gives a failed stream, whose iterator already equals the end one,
// so the result is an empty vector rather than an exception.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // Opens in binary mode so no newline translation happens on Windows; this matters because the
  // bytes are SWF data or executables.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own scratch folder under the temp directory with movie.swf already in it.
// Error boxes are collected instead of shown, and TearDown requires that none were raised.
class FreePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    // The process id alone is the same for every test in one run, so this counter keeps each
    // test's folder distinct.
    static int serial = 0;
    dir = fs::path(tmp) / (L"sollen_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                           std::to_wstring(++serial));
    fs::create_directories(dir);
    // Kept with a trailing backslash because the tests and the form append file names to it
    // directly.
    folder = dir.wstring() + L"\\";
    ui::Application().ErrorBox = [this](const std::wstring& m) { errors.push_back(m); };
    movie = Movie(5);
    WriteAll(dir / L"movie.swf", movie);
  }
  void TearDown() override {
    // The form goes first, because destroying it can delete the extracted movie and may still
    // raise an error box. Both must happen before the box hook is cleared and the folder is
    // removed.
    form.reset();
    ui::Application().ErrorBox = nullptr;
    EXPECT_TRUE(errors.empty());
    std::error_code ec;
    // The error_code overload keeps a file still held open from throwing inside TearDown.
    fs::remove_all(dir, ec);
  }
  // A projector named `name` in the scratch folder: Sollen.exe + movie + trailer.
  std::wstring Projector(const std::wstring& name) {
    const std::wstring exe = folder + name;
    bool written = false;
    // `written` must come back true as well as the return value, so a call that succeeds without
    // producing the file still fails the test.
    EXPECT_TRUE(vd::BuildEXEFromSWF(dir / L"movie.swf", fs::path(SOLLEN_EXE), exe, &written));
    EXPECT_TRUE(written);
    return exe;
  }
  // A copy of Sollen.exe without a movie.
  std::wstring PlainStub(const std::wstring& name) {
    const std::wstring exe = folder + name;
    EXPECT_TRUE(CopyFileW(fs::path(SOLLEN_EXE).wstring().c_str(), exe.c_str(), FALSE));
    return exe;
  }
  // Files of the scratch folder other than the ones a test made itself.
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    for (const auto& e : fs::directory_iterator(dir))
      names.push_back(e.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The hooks record what the form would otherwise do to the desktop. Message boxes are answered
  // IDOK and screen saver changes are logged as (active, flags) pairs. Association is counted
  // rather than performed.
  void Create(const std::wstring& exe) {
    TNimbraHooks hooks;
    hooks.Message = [this](const std::wstring& text, UINT) {
      messages.push_back(text);
      return IDOK;
    };
    hooks.ScreenSaverActive = [this](bool active, UINT flags) {
      screenSaver.emplace_back(active, flags);
    };
    form = ui::CreateForm<TfrmNimbraFree>(hooks, exe, folder);
    // Cleared so that nothing from the test program's own command line is taken as a movie to
    // open.
    form->Params.clear();
    form->Associate = [this] { ++associations; };
  }

  fs::path dir;
  std::wstring folder;
  std::vector<uint8_t> movie;
  std::vector<std::wstring> errors;
  std::vector<std::wstring> messages;
  int associations = 0;
  std::vector<std::pair<bool, UINT>> screenSaver;
  ui::TFormPtr<TfrmNimbraFree> form;
};

TEST_F(FreePlayerTest, MovieNameReplacesTheExtension) {
  struct Case {
    const wchar_t* exe;
    const wchar_t* movie;
  } cases[] = {
      {L"C:\\a\\movie.exe", L"C:\\a\\movie.swf.tmp"},
      {L"C:\\a\\Sollen.EXE", L"C:\\a\\Sollen.swf.tmp"},
      {L"C:\\a.b\\my.movie.exe", L"C:\\a.b\\my.movie.swf.tmp"},
  };
  // Only the last extension is replaced, whatever its case, and dots in the folder or earlier in
  // the name stay.
  for (const Case& c : cases) EXPECT_EQ(vd::OwnMovieName(c.exe), c.movie) << ui::WideToUtf8(c.exe);
}

TEST_F(FreePlayerTest, ProjectorGivesItsMovieAndLeavesNoCopy) {
  const std::wstring exe = Projector(L"movie.exe");
  // Extraction writes the attached movie next to the executable as name.swf.tmp and leaves it
  // there. The later window tests show that showing or destroying the form removes it.
  const vd::TOwnMovie own = vd::ExtractOwnMovie(exe, folder);
  EXPECT_TRUE(own.ProjectorMode);
  EXPECT_EQ(own.Movie, folder + L"movie.swf.tmp");
  EXPECT_EQ(ReadAll(own.Movie), movie);
  EXPECT_EQ(Files(), (std::vector<std::wstring>{L"movie.exe", L"movie.swf", L"movie.swf.tmp"}));
}

TEST_F(FreePlayerTest, PlainStubIsNoProjector) {
  const std::wstring exe = PlainStub(L"plain.exe");
  const vd::TOwnMovie own = vd::ExtractOwnMovie(exe, folder);
  EXPECT_FALSE(own.ProjectorMode);
  EXPECT_EQ(Files(), (std::vector<std::wstring>{L"movie.swf", L"plain.exe"}));
}

TEST_F(FreePlayerTest, LeftOverMovieDoesNotMakeAProjector) {
  const std::wstring exe = PlainStub(L"plain.exe");
  WriteAll(dir / L"plain.swf.tmp", movie);
  // The stub has no trailer, so the mode stays off even though a file of the expected name is
  // present.
  EXPECT_FALSE(vd::ExtractOwnMovie(exe, folder).ProjectorMode);
  // Not written by this run, so not removed by it either.
  EXPECT_EQ(ReadAll(dir / L"plain.swf.tmp"), movie);
}

TEST_F(FreePlayerTest, MissingExecutableThrowsAndLeavesNoCopy) {
  // The failure must leave nothing behind, so the folder still holds only movie.swf.
  EXPECT_THROW(vd::ExtractOwnMovie(folder + L"gone.exe", folder), std::exception);
  EXPECT_EQ(Files(), (std::vector<std::wstring>{L"movie.swf"}));
}

TEST_F(FreePlayerTest, ProjectorWindowPlaysItsMovieLockedDown) {
  const std::wstring exe = Projector(L"movie.exe");
  Create(exe);
  ASSERT_TRUE(form->ProjectorMode());
  EXPECT_EQ(form->ProjectorMovie(), folder + L"movie.swf.tmp");
  // These are disabled as soon as the form exists, before FormShow loads anything.
  for (ui::TMenuItem* item : {form->mmiFileMRU, form->mmiFavorites, form->mmiToolsAssociate})
    EXPECT_FALSE(item->Enabled()) << ui::WideToUtf8(item->Name);
  for (ui::TAction* action : std::initializer_list<ui::TAction*>{
           form->actFileOpenLocal, form->actFileOpenURL, form->actHelpTopic})
    EXPECT_FALSE(action->Enabled()) << ui::WideToUtf8(action->Name);

  form->FormShow();
  EXPECT_EQ(form->SWFlash->ReadyState(), TSWFlash::rsComplete);
  EXPECT_EQ(form->SWFlash->TotalFrames(), 5);
  EXPECT_EQ(form->Header().Width, 200u);
  // In projector mode the movie's file name is not shown.
  EXPECT_EQ(form->lblSWFFile1->Caption(), L"");
  // Loaded, but nothing that would hand the movie on or close it.
  EXPECT_FALSE(form->mmiFileClose->Enabled());
  EXPECT_FALSE(form->mmiFileSaveAs->Enabled());
  EXPECT_FALSE(form->mmiToolsScrSaver->Enabled());
  EXPECT_FALSE(form->mmiToolsKovalt->Enabled());
  EXPECT_FALSE(form->actFavoritesAdd->Enabled());
  EXPECT_TRUE(form->mmiToolsSnapShot->Enabled());
  EXPECT_TRUE(form->actPlaybackPlayPause->Enabled());
  // The extracted movie and the temporary copy are gone.
  EXPECT_EQ(Files(), (std::vector<std::wstring>{L"movie.exe", L"movie.swf"}));
  // A movie's "quit" clicks the disabled close item: the movie stays.
  form->SWFlashFSCommand(form->SWFlash, L"quit", L"");
  // Still complete means the quit command did not unload the movie.
  EXPECT_EQ(form->SWFlash->ReadyState(), TSWFlash::rsComplete);
}

TEST_F(FreePlayerTest, ProjectorWindowNeverShownLeavesNoMovie) {
  Create(Projector(L"movie.exe"));
  EXPECT_TRUE(fs::exists(dir / L"movie.swf.tmp"));
  form.reset();
  EXPECT_EQ(Files(), (std::vector<std::wstring>{L"movie.exe", L"movie.swf"}));
}

TEST_F(FreePlayerTest, InvalidAttachedMovieIsReportedAndRemoved) {
  WriteAll(dir / L"junk.swf", std::vector<uint8_t>(100, 'x'));
  // BuildEXEFromSWF refuses a non-movie, so the projector is put together by hand.
  std::vector<uint8_t> exe = ReadAll(fs::path(SOLLEN_EXE));
  std::vector<uint8_t> junk(100, 'x');
  exe.insert(exe.end(), junk.begin(), junk.end());
  // This repeats the trailer BuildEXEFromSWF writes: the movie bytes, then the magic and the movie
  // length, each as four little-endian bytes.
  for (uint32_t v : {vd::ProjectorMagic, 100u})
    for (int i = 0; i < 4; ++i) exe.push_back(static_cast<uint8_t>(v >> (8 * i)));
  WriteAll(dir / L"bad.exe", exe);
  Create(folder + L"bad.exe");
  ASSERT_TRUE(form->ProjectorMode());
  form->FormShow();
  ASSERT_EQ(messages.size(), 1u);
  // The message names the temporary copy, not the executable, and that copy is deleted after the
  // report.
  EXPECT_EQ(messages[0], folder + L"bad.swf.tmp 不是有效的Flash文件");
  EXPECT_FALSE(fs::exists(dir / L"bad.swf.tmp"));
}

TEST_F(FreePlayerTest, PlainWindowIsTheReducedPlayer) {
  Create(PlainStub(L"plain.exe"));
  EXPECT_FALSE(form->ProjectorMode());
  // The plain window keeps the full player's form class but lacks its play list, clip menu and
  // options action, so those members are null.
  EXPECT_EQ(form->Caption(), L"Veldrin播放器免费版");
  // Absent parts of the full player.
  EXPECT_EQ(form->mmiPlayList, nullptr);
  EXPECT_EQ(form->pnlPlayList, nullptr);
  EXPECT_EQ(form->mmiPlaybackClip, nullptr);
  EXPECT_EQ(form->actToolsOptions, nullptr);
  for (ui::TAction* a : form->alNimbra->Actions())
    EXPECT_NE(a->Category, L"PlayList") << ui::WideToUtf8(a->Name);
  // Added: the association command first in the tools menu, enabled.
  ASSERT_GT(form->mmiTools->Count(), 0);
  EXPECT_EQ(form->mmiTools->Items(0), form->mmiToolsAssociate);
  EXPECT_EQ(form->mmiToolsAssociate->Caption(), L"设为默认的Flash播放器(&A)");
  EXPECT_TRUE(form->mmiToolsAssociate->Enabled());
  form->mmiToolsAssociate->Click();
  EXPECT_EQ(associations, 1);
  // Open commands are there and a normal movie is shown with its name.
  EXPECT_TRUE(form->actFileOpenLocal->Enabled());
  EXPECT_TRUE(form->mmiFavorites->Enabled());
  form->OpenSWFFile(folder + L"movie.swf");
  EXPECT_EQ(form->SWFlash->ReadyState(), TSWFlash::rsComplete);
  EXPECT_EQ(form->lblSWFFile1->Caption(), folder + L"movie.swf");
  EXPECT_TRUE(form->mmiFileClose->Enabled());
  EXPECT_TRUE(form->mmiFileSaveAs->Enabled());
  // Opening a plain movie makes no temporary copy.
  EXPECT_EQ(Files(), (std::vector<std::wstring>{L"movie.swf", L"plain.exe"}));
}

TEST_F(FreePlayerTest, SnapshotNumberIsTheFirstFreeBitmapInTheProgramFolder) {
  // The numbering reads AppDir, which is the test program's own folder.
  const std::wstring app = vd::AppDir;
  struct Case {
    std::vector<unsigned> present;
    unsigned first;
  } cases[] = {{{}, 1}, {{1, 2}, 3}, {{1, 3}, 2}};
  for (const Case& c : cases) {
    // Empty files are enough, since only the names vdpN.bmp are looked at. They go in the program
    // folder, not the scratch folder, so each case removes them itself.
    for (unsigned n : c.present) WriteAll(app + L"vdp" + std::to_wstring(n) + L".bmp", {});
    Create(PlainStub(L"plain.exe"));
    EXPECT_EQ(form->SnapShotNo(), c.first);
    form.reset();
    for (unsigned n : c.present) DeleteFileW((app + L"vdp" + std::to_wstring(n) + L".bmp").c_str());
  }
}

TEST_F(FreePlayerTest, AboutCommandShowsTheFreeAboutBox) {
  Create(PlainStub(L"plain.exe"));
  int shown = 0;
  // Replaced so the modal box is not shown; the box is then built directly to check its contents.
  form->ShowAbout = [&] { ++shown; };
  EXPECT_EQ(form->actHelpAbout->Caption(), L"关于(&B)");
  form->actHelpAbout->Execute();
  EXPECT_EQ(shown, 1);

  auto about = ui::CreateForm<TfrmAboutFree>(form->Handle());
  EXPECT_EQ(about->Caption(), L"关于");
  EXPECT_EQ(about->lblProduct->Caption(), vd::AppProductName);
  EXPECT_EQ(about->lblVer->Caption(), vd::AppVersion);
  EXPECT_FALSE(about->lblCopyright->Caption().empty());
  EXPECT_EQ(about->URLWeb->URL.rfind(L"http://", 0), 0u);
  EXPECT_EQ(about->URLEmail->Caption(), std::wstring(L"Email: ") + kAboutSupportMail);
  EXPECT_EQ(about->URLEmail->URL, std::wstring(L"mailto:") + kAboutSupportMail);
  EXPECT_EQ(about->btnOK->Caption(), L"确定");
  EXPECT_EQ(about->DefaultButton, about->btnOK);
  EXPECT_EQ(about->imgLogo->Width(), 32);
}

TEST_F(FreePlayerTest, FavoritesAreKeptOnlyOutsideProjectorMode) {
  const std::wstring fav = folder + L"vd.fav";
  const std::string line = "1\tA\r\n";
  // One favorite in tab-separated form, which loads as a single child captioned A.
  WriteAll(dir / L"vd.fav", std::vector<uint8_t>(line.begin(), line.end()));
  {
    // Not in projector mode, so the list comes from vd.fav in the given folder and is written back
    // when the form is destroyed.
    auto favorites = ui::CreateForm<TfrmFavoritesFree>(nullptr, false, folder);
    EXPECT_EQ(favorites->FavFile(), fav);
    ASSERT_NE(favorites->Root().FirstChild(), nullptr);
    EXPECT_EQ(favorites->Root().FirstChild()->Caption(), L"A");
  }
  // Written back at exit.
  EXPECT_TRUE(fs::exists(dir / L"vd.fav"));
  DeleteFileW(fav.c_str());
  {
    // In projector mode no file name is set and nothing is loaded. Destruction writes no vd.fav,
    // as the check after the block shows.
    auto favorites = ui::CreateForm<TfrmFavoritesFree>(nullptr, true, folder);
    EXPECT_EQ(favorites->FavFile(), L"");
    EXPECT_EQ(favorites->Root().FirstChild(), nullptr);
  }
  EXPECT_FALSE(fs::exists(dir / L"vd.fav"));

  // A projector's favorites menu stays disabled with the window attached.
  Create(Projector(L"movie.exe"));
  auto favorites = ui::CreateForm<TfrmFavoritesFree>(form->Handle(), form->ProjectorMode(), folder);
  // Attaching a projector-mode list must not re-enable the favorites menu that Create already
  // disabled.
  AttachFavorites(*form, *favorites);
  EXPECT_FALSE(form->mmiFavorites->Enabled());
  favorites.reset();
  EXPECT_FALSE(fs::exists(dir / L"vd.fav"));
}

TEST_F(FreePlayerTest, LeavingFullScreenFitsTheWindowToTheMovie) {
  Create(PlainStub(L"plain.exe"));
  form->OpenSWFFile(folder + L"movie.swf");
  ASSERT_EQ(form->SWFlash->ReadyState(), TSWFlash::rsComplete);
  EXPECT_EQ(form->SWFlash->Width(), 200);
  EXPECT_EQ(form->SWFlash->Height(), 150);
  // The user made the window larger than the movie before going full screen.
  SetWindowPos(form->Handle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_NE(form->SWFlash->Width(), 200);
  // Emptied so that only the two toggles below are counted.
  screenSaver.clear();
  form->actViewFullScreen->Execute();
  ASSERT_TRUE(form->actViewFullScreen->Checked());
  EXPECT_EQ(GetMenu(form->Handle()), nullptr);
  EXPECT_FALSE(form->pnlNimbra->Visible());
  // Set to crNone here so the check after leaving full screen proves the cursor is restored to the
  // default.
  ui::Application().SetScreenCursor(ui::TCursor::crNone);

  form->actViewFullScreen->Execute();
  EXPECT_FALSE(form->actViewFullScreen->Checked());
  EXPECT_NE(GetWindowLongW(form->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_FALSE(IsZoomed(form->Handle()));
  EXPECT_EQ(GetMenu(form->Handle()), form->mmNimbra->Handle());
  EXPECT_TRUE(form->pnlNimbra->Visible());
  EXPECT_EQ(form->SWFlash->Width(), 200);
  EXPECT_EQ(form->SWFlash->Height(), 150);
  ASSERT_EQ(screenSaver.size(), 2u);
  // The second call, made on leaving full screen, turns the screen saver back on and asks for the
  // setting to be saved.
  EXPECT_EQ(screenSaver[1], std::make_pair(true, UINT(SPIF_UPDATEINIFILE)));
  EXPECT_EQ(ui::Application().ScreenCursor(), ui::TCursor::crDefault);
}

}  // namespace
