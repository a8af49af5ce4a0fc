// The suite as installed: Kovalt in the program folder turns a movie into a projector with
// the free player beside it, and that projector, started as a program of its own, plays its
// movie in the free player's window and cleans up after itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Init.h"
#include "swf/SWFFile.h"
#include "ToolsFixture.h"
#include "ui/Text.h"

namespace kovalt::test {
namespace {

struct TProjectorWindow {
  HWND Frame = nullptr;
  std::vector<std::wstring> Labels;  // texts of its static controls
};

std::wstring WindowText(HWND h) {
  wchar_t buf[512] = {};
  // WM_GETTEXT is marshalled between processes; SendMessageTimeout keeps a hung peer from
  // hanging the test.
  DWORD_PTR got = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, &got);
  return buf;
}

BOOL CALLBACK CollectStatic(HWND h, LPARAM param) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, static_cast<int>(std::size(cls)));
  if (_wcsicmp(cls, L"Static") == 0) reinterpret_cast<TProjectorWindow*>(param)->Labels.push_back(WindowText(h));
  return TRUE;
}

struct TFind {
  DWORD Pid;
  HWND Found;
};

BOOL CALLBACK FindVisibleTopLevel(HWND h, LPARAM param) {
  auto* f = reinterpret_cast<TFind*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == f->Pid && IsWindowVisible(h) && !GetWindow(h, GW_OWNER)) {
    f->Found = h;
    return FALSE;
  }
  return TRUE;
}

TProjectorWindow Snapshot(DWORD pid) {
  TFind f{pid, nullptr};
  EnumWindows(FindVisibleTopLevel, reinterpret_cast<LPARAM>(&f));
  TProjectorWindow w;
  w.Frame = f.Found;
  if (w.Frame) EnumChildWindows(w.Frame, CollectStatic, reinterpret_cast<LPARAM>(&w));
  return w;
}

// The frame counter the player shows: "<current> / <last> 帧", both counted from 0.
bool FrameCounter(const TProjectorWindow& w, unsigned& current, unsigned& last) {
  static const std::wregex counter(LR"(^(\d+) / (\d+) 帧$)");
  for (const std::wstring& text : w.Labels) {
    std::wsmatch m;
    if (std::regex_match(text, m, counter)) {
      current = static_cast<unsigned>(std::stoul(m[1].str()));
      last = static_cast<unsigned>(std::stoul(m[2].str()));
      return true;
    }
  }
  return false;
}

class InstalledTest : public ToolsTest {};

TEST_F(InstalledTest, KovaltBuildsAProjectorThatPlaysInTheFreePlayer) {
  ASSERT_TRUE(Exists(vd::AppDir + L"Sollen.exe")) << "the free player is not beside this test in "
                                                   << ui::WideToUtf8(vd::AppDir);
  // A movie of 60 frames at 12 per second: long enough to be seen playing.
  WriteBytes(dir / L"movie.swf", Movie(6, 200, 150, 12, 40, 90, 160, false, 60));
  auto f = MakeForm({L"/swf2exe", dir / L"movie.swf"});
  ASSERT_EQ(f->rgConversion->ItemIndex(), 1);
  Click(f->btnConversion);
  ASSERT_TRUE(errors.empty()) << ui::WideToUtf8(errors.front());
  const std::wstring exe = dir / L"movie.exe";
  ASSERT_TRUE(Exists(exe));
  f.reset();

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  ASSERT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.Path().c_str(), &si, &pi));
  struct TCloseProcess {
    PROCESS_INFORMATION& pi;
    ~TCloseProcess() {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  } guard{pi};

  // Wait for the window, then for the frame counter to move: loaded (the length is known only
  // once the whole movie is in) and playing. Started without arguments, only a projector has
  // a movie to play.
  TProjectorWindow w;
  unsigned first = 0, last = 0, current = 0;
  bool counted = false, moved = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && !moved) {
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 100), WAIT_TIMEOUT) << "the projector ended on its own";
    w = Snapshot(pi.dwProcessId);
    if (!w.Frame || !FrameCounter(w, current, last) || last == 0) continue;
    if (!counted) {
      counted = true;
      first = current;
    } else if (current != first) {
      moved = true;
    }
  }
  ASSERT_TRUE(w.Frame) << "no window";
  EXPECT_EQ(WindowText(w.Frame), L"Veldrin播放器免费版");
  ASSERT_TRUE(counted) << "no frame counter";
  EXPECT_EQ(last, 59u);
  EXPECT_TRUE(moved) << "the movie does not play";
  // A projector does not show where its movie lives.
  for (const std::wstring& text : w.Labels) EXPECT_EQ(text.find(L".swf"), std::wstring::npos) << ui::WideToUtf8(text);

  PostMessageW(w.Frame, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 15000), WAIT_OBJECT_0) << "the projector did not close";
  EXPECT_FALSE(Exists(dir / L"movie.swf.tmp"));
  EXPECT_TRUE(Exists(dir / L"movie.swf"));
  EXPECT_TRUE(Exists(exe));
}

// The projector trailer is the same for both editions: this edition's Kovalt takes the movie
// back out of projectors made on either edition's free player.
TEST_F(InstalledTest, KovaltExtractsFromProjectorsOfBothEditions) {
  const std::wstring stubs[] = {vd::AppDir + L"Sollen.exe", ui::Utf8ToWide(VELDRIN_OTHER_EDITION_BIN) + L"\\Sollen.exe"};
  if (!Exists(stubs[1]))
    GTEST_SKIP() << "the other edition is not built: no " << ui::WideToUtf8(stubs[1]);
  const std::string movie = Movie(8, 320, 240, 25, 10, 20, 30, true, 4);
  WriteBytes(dir / L"source.swf", movie);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(ui::WideToUtf8(stubs[i]));
    const std::wstring exe = dir / (L"p" + std::to_wstring(i) + L".exe");
    ASSERT_TRUE(vd::BuildEXEFromSWF(dir / L"source.swf", stubs[i], exe));
    auto f = MakeForm();
    f->rgConversion->SetItemIndex(0);
    f->plvConversion.AddFile(exe);
    Click(f->btnConversion);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ReadBytes(dir / (L"p" + std::to_wstring(i) + L".swf")), movie);
  }
}

}  // namespace
}  // namespace kovalt::test
