// Movies over http from a loopback server: ready states, failures, replacing a download,
// and the loader's own limits.
#include <gtest/gtest.h>

#include <windows.h>

#include "Fixtures.h"
#include "LoopbackServer.h"
#include "SWFlash.h"
#include "UrlLoader.h"

using namespace fixtures;
using ui::CreateForm;
using ui::TFormPtr;

namespace {

class UrlMovieTest : public ::testing::Test {
 protected:
  LoopbackServer server;
  TFormPtr<FlashForm> f = CreateForm<FlashForm>();
  TSWFlash& c = *f->flash;
};

// Load sets the movie. For an http URL, only state 3 is reported while the setter runs, and
// TotalFrames stays 0 until the download finishes. State 4 arrives later from the pumped message
// loop, which is why the second duringSet entry is false.
TEST_F(UrlMovieTest, ServedMovieReportsLoadingThenLoadedFromTheMessageLoop) {
  server.Serve("/clip.swf", MovingSquareMovie(6));
  f->Load(server.Url("/clip.swf"));
  EXPECT_EQ(f->states, (std::vector<int>{3})) << "only 3 before the setter returns";
  EXPECT_EQ(c.TotalFrames(), 0);
  // Waits up to 10 s for the second state. It is an ASSERT so that a timeout ends the test before
  // the exact state, frame and URL checks run.
  ASSERT_TRUE(PumpUntil([&] { return f->states.size() == 2; }, 10000));
  EXPECT_EQ(f->states, (std::vector<int>{3, 4}));
  EXPECT_EQ(f->duringSet, (std::vector<bool>{true, false}));
  EXPECT_EQ(c.TotalFrames(), 6);
  EXPECT_EQ(c.Movie(), server.Url("/clip.swf"));
  EXPECT_TRUE(c.Playing());
}

// Covers three failures: a path never served (404), bytes that are not a movie, and an empty body.
// Each must leave the control at state 3 with no frames.
TEST_F(UrlMovieTest, FailedDownloadsStayLoading) {
  server.Serve("/junk.swf", {'j', 'u', 'n', 'k'});
  server.Serve("/empty.swf", {});
  for (const char* path : {"/missing.swf", "/junk.swf", "/empty.swf"}) {
    const int before = server.Requests();
    f->Load(server.Url(path));
    // The server counts a request once it has read the header, before any delay or send. So this
    // confirms the request reached the server, and the extra 300 ms pumping gives a failure result
    // time to arrive.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests() > before; }, 10000)) << path;
    PumpFor(300);
    EXPECT_EQ(f->states, (std::vector<int>{3})) << path;
    EXPECT_EQ(c.TotalFrames(), 0) << path;
  }
}

TEST_F(UrlMovieTest, UnreachableHostStaysLoading) {
  // Port 1 on loopback: nothing listens, the connection is refused at once.
  f->Load(L"http://127.0.0.1:1/movie.swf");
  // A refused connection fails quickly, so 500 ms of pumping is enough for any late report, and
  // none may add a state.
  PumpFor(500);
  EXPECT_EQ(f->states, (std::vector<int>{3}));
}

// The slow response is held 300 ms, so the local SetMovie lands while the download is pending.
// State 3 for the URL, then 3 and 4 for the local file, are all reported before SetMovie returns.
TEST_F(UrlMovieTest, ANewMovieReplacesAPendingDownload) {
  server.Serve("/slow.swf", MovingSquareMovie(6));
  server.Delay("/slow.swf", 300);
  TempFile local(MovingSquareMovie(9));
  f->Load(server.Url("/slow.swf"));
  c.SetMovie(local.Path());
  EXPECT_EQ(f->states, (std::vector<int>{3, 3, 4}));
  // After the server has seen the request, 600 ms outlasts the 300 ms delay, so the stale download
  // has finished. Its 6-frame result must not replace the 9-frame local movie.
  ASSERT_TRUE(PumpUntil([&] { return server.Requests() == 1; }, 10000));
  PumpFor(600);
  EXPECT_EQ(f->states, (std::vector<int>{3, 3, 4})) << "the stale download is dropped";
  EXPECT_EQ(c.TotalFrames(), 9);
}

// Destroys the form while the delayed response is still pending. The test passes as long as
// pumping afterwards neither crashes nor fails.
TEST_F(UrlMovieTest, ClosingTheControlMidDownloadIsQuiet) {
  server.Serve("/slow.swf", MovingSquareMovie(6));
  server.Delay("/slow.swf", 300);
  f->Load(server.Url("/slow.swf"));
  f.reset();
  PumpFor(600);
  SUCCEED() << "the worker's late message found no window";
}

// Uses UrlLoader directly: when done it posts WM_APP+7 with wParam 42 to the sink. Cases: 5000
// bytes over a 4096 cap fails, the same body with a cap of exactly 5000 succeeds, 100 bytes
// passes, and a 404 fails with an error text.
TEST(UrlLoader, CapsTheSizeAndReportsFailures) {
  LoopbackServer server;
  server.Serve("/big.swf", std::vector<uint8_t>(5000, 'x'));
  server.Serve("/ok.swf", std::vector<uint8_t>(100, 'y'));
  struct Case {
    const char* path;
    size_t cap;
    bool ok;
  } cases[] = {{"/big.swf", 4096, false}, {"/big.swf", 5000, true}, {"/ok.swf", 4096, true},
               {"/none.swf", 4096, false}};
  // A message-only window serves as the sink, so no visible window is needed to receive the
  // loader's message.
  HWND sink = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(sink);
  for (const auto& k : cases) {
    UrlLoaderOptions opt;
    opt.MaxBytes = k.cap;
    UrlLoader loader(server.Url(k.path), sink, WM_APP + 7, 42, opt);
    MSG msg{};
    const ULONGLONG end = GetTickCount64() + 10000;
    // Polls for the loader's message for up to 10 s, sleeping in MsgWaitForMultipleObjects until a
    // posted message arrives or 10 ms pass.
    while (!PeekMessageW(&msg, sink, WM_APP + 7, WM_APP + 7, PM_REMOVE) && GetTickCount64() < end)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
    // On a timeout, msg stays zeroed, so this assertion fails and names the path.
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_APP + 7)) << k.path;
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_TRUE(loader.Finished());
    EXPECT_EQ(loader.Succeeded(), k.ok) << k.path << " cap " << k.cap << ": " << loader.Error();
    if (k.ok) {
      EXPECT_EQ(loader.TakeBytes().size(), std::string(k.path) == "/ok.swf" ? 100u : 5000u);
    } else {
      EXPECT_FALSE(loader.Error().empty());
    }
  }
  DestroyWindow(sink);
}

// An http or https scheme in any letter case with a non-empty host counts as a download URL. An
// empty host, another scheme, a drive path, a single slash after the colon and the empty string do
// not.
TEST(UrlLoader, RecognisesDownloadUrls) {
  struct Case {
    const wchar_t* name;
    bool url;
  } cases[] = {{L"http://host/a.swf", true}, {L"HTTPS://host", true}, {L"http://", false},
               {L"https:///a.swf", false},   {L"ftp://host/a.swf", false},
               {L"C:\\movies\\a.swf", false}, {L"http:/host", false}, {L"", false}};
  for (const auto& k : cases) EXPECT_EQ(IsDownloadUrl(k.name), k.url) << testing::PrintToString(std::wstring(k.name));
}

}  // namespace
