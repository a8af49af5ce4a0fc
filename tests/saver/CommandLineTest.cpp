// The command line of the screen saver and the dispatch of its start modes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "SaverEntry.h"

namespace {

const HWND kForeground = reinterpret_cast<HWND>(0x4321);

struct CommandLineCase {
  std::vector<std::wstring> params;
  bool win95;
  TSaverMode mode;
  uintptr_t host;
};

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

// Stale values are planted in both globals first, so a row whose expectation differs from them
// passes only if the parser wrote that global.
TEST_P(CommandLineTable, ChoosesModeAndHost) {
  const CommandLineCase& c = GetParam();
  TSaverPlatform platform;
  platform.ForegroundWindow = [] { return kForeground; };
  platform.Win95Family = [&] { return c.win95; };
  SaverMode = TSaverMode::smChangePassword;
  SaverHostWnd = reinterpret_cast<HWND>(0x99);
  ParseSaverCommandLine(c.params, platform);
  EXPECT_EQ(SaverMode, c.mode);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(SaverHostWnd), c.host);
}

using M = TSaverMode;
// No arguments opens settings with no host. /c with anything after it, a colon or a second
// argument, takes the foreground window. A switch may start with /, - or nothing, in either case.
// /p needs a second argument that reads fully as a number: 4294967295 is accepted, while 12x, an
// empty string and 99999999999 fall back to the saver with no host. /a gives change-password only
// on the Win95 family with a numeric host. A doubled slash or an unknown letter runs the saver. A
// first argument that is a digit, a lone slash or empty opens settings.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTable,
    testing::Values(CommandLineCase{{}, false, M::smConfig, 0},
                    CommandLineCase{{L"/c"}, false, M::smConfig, 0x4321},
                    CommandLineCase{{L"-C"}, false, M::smConfig, 0x4321},
                    CommandLineCase{{L"/c:1234"}, false, M::smConfig, 0x4321},
                    CommandLineCase{{L"/c", L"1234"}, false, M::smConfig, 0x4321},
                    CommandLineCase{{L"/p", L"1234"}, false, M::smPreview, 1234},
                    CommandLineCase{{L"p", L"1234"}, false, M::smPreview, 1234},
                    CommandLineCase{{L"-P", L"1234"}, false, M::smPreview, 1234},
                    CommandLineCase{{L"/p", L"4294967295"}, false, M::smPreview, 0xFFFFFFFFu},
                    CommandLineCase{{L"/p"}, false, M::smSaver, 0},
                    CommandLineCase{{L"/p", L"abc"}, false, M::smSaver, 0},
                    CommandLineCase{{L"/p", L"12x"}, false, M::smSaver, 0},
                    CommandLineCase{{L"/p", L""}, false, M::smSaver, 0},
                    CommandLineCase{{L"/p", L"99999999999"}, false, M::smSaver, 0},
                    CommandLineCase{{L"/a", L"1234"}, true, M::smChangePassword, 1234},
                    CommandLineCase{{L"/a", L"1234"}, false, M::smSaver, 0},
                    CommandLineCase{{L"/a"}, true, M::smSaver, 0},
                    CommandLineCase{{L"/a", L"x"}, true, M::smSaver, 0},
                    CommandLineCase{{L"/s"}, false, M::smSaver, 0},
                    CommandLineCase{{L"-s"}, false, M::smSaver, 0},
                    CommandLineCase{{L"s"}, false, M::smSaver, 0},
                    CommandLineCase{{L"S"}, false, M::smSaver, 0},
                    CommandLineCase{{L"//s"}, false, M::smSaver, 0},
                    CommandLineCase{{L"//c"}, false, M::smSaver, 0},
                    CommandLineCase{{L"/x"}, false, M::smSaver, 0},
                    CommandLineCase{{L"1"}, false, M::smConfig, 0},
                    CommandLineCase{{L"/"}, false, M::smConfig, 0},
                    CommandLineCase{{L""}, false, M::smConfig, 0}));

// A failed read does not leave the old value 7 in place: it sets the handle to null. 65538 shows
// that values above 16 bits are kept, and a leading space makes the number invalid.
TEST(ReadHostWindow, NeedsASecondParameterThatIsANumber) {
  HWND h = reinterpret_cast<HWND>(7);
  EXPECT_FALSE(ReadHostWindow({L"/p"}, h));
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(ReadHostWindow({L"/p", L"65538"}, h));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h), 65538u);
  EXPECT_FALSE(ReadHostWindow({L"/p", L" 12"}, h));
  EXPECT_EQ(h, nullptr);
}

// Counts the calls to each runner, and keeps the last handle given to a runner that takes one.
struct Calls {
  int saver = 0, config = 0, preview = 0, password = 0;
  HWND host = nullptr;
};

// The runners only record their calls. Their lambdas capture `calls` by reference, so it must
// outlive the returned runners.
TSaverRunners Runners(Calls& calls, const std::wstring& mutexName) {
  TSaverRunners r;
  r.MutexName = mutexName;
  r.Saver = [&calls] { ++calls.saver; };
  r.Config = [&calls](HWND h) {
    ++calls.config;
    calls.host = h;
  };
  r.Preview = [&calls](HWND h) {
    ++calls.preview;
    calls.host = h;
  };
  r.ChangePassword = [&calls](HWND h) {
    ++calls.password;
    calls.host = h;
  };
  return r;
}

// The process id in the name keeps test processes that run at the same time from sharing one saver
// mutex.
std::wstring TestMutexName() {
  return L"Veldrin ScreenSaver test " + std::to_wstring(GetCurrentProcessId());
}

// Each mode reaches only its own runner and returns true. Preview passes the live host through
// unchanged, and config runs here with no host.
TEST(RunSaverMode, EachModeRunsItsWindow) {
  Calls calls;
  TSaverRunners r = Runners(calls, TestMutexName());
  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(host);
  EXPECT_TRUE(RunSaverMode(TSaverMode::smConfig, nullptr, r));
  EXPECT_EQ(calls.config, 1);
  EXPECT_TRUE(RunSaverMode(TSaverMode::smPreview, host, r));
  EXPECT_EQ(calls.preview, 1);
  EXPECT_EQ(calls.host, host);
  EXPECT_TRUE(RunSaverMode(TSaverMode::smChangePassword, host, r));
  EXPECT_EQ(calls.password, 1);
  EXPECT_TRUE(RunSaverMode(TSaverMode::smSaver, nullptr, r));
  EXPECT_EQ(calls.saver, 1);
  DestroyWindow(host);
}

// The handle is one that names no live window. RunSaverMode then returns false without calling the
// preview runner.
TEST(RunSaverMode, PreviewOfAWindowThatIsGoneEndsQuietly) {
  Calls calls;
  TSaverRunners r = Runners(calls, TestMutexName());
  EXPECT_FALSE(RunSaverMode(TSaverMode::smPreview, reinterpret_cast<HWND>(0x7FFFFFF0), r));
  EXPECT_EQ(calls.preview, 0);
}

// The outer saver runner starts a second full-screen saver while the first still holds the named
// mutex. That start returns false without running its runner, but config through the same nested
// runners still runs. Once the outer run returns, the name can be taken again.
TEST(RunSaverMode, SecondFullScreenStartEndsWithoutAWindow) {
  Calls calls;
  TSaverRunners r = Runners(calls, TestMutexName());
  int inner = 0;
  // Starts true, so the later EXPECT_FALSE shows that the nested call both ran and returned false.
  bool innerRan = true;
  r.Saver = [&] {
    ++calls.saver;
    TSaverRunners second = Runners(calls, TestMutexName());
    second.Saver = [&inner] { ++inner; };
    innerRan = RunSaverMode(TSaverMode::smSaver, nullptr, second);
    // Settings and preview may run beside a running saver.
    EXPECT_TRUE(RunSaverMode(TSaverMode::smConfig, nullptr, second));
  };
  EXPECT_TRUE(RunSaverMode(TSaverMode::smSaver, nullptr, r));
  EXPECT_FALSE(innerRan);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(calls.saver, 1);
  // The first instance released the mutex when it ended.
  r.Saver = [&inner] { ++inner; };
  EXPECT_TRUE(RunSaverMode(TSaverMode::smSaver, nullptr, r));
  EXPECT_EQ(inner, 1);
}

// ChangeSaverPassword returns false when the library cannot be loaded. The second call covers a
// library that loads but has no such entry.
TEST(ChangeSaverPassword, MissingLibraryOrEntryShowsNothing) {
  EXPECT_FALSE(ChangeSaverPassword(nullptr, L"no_such_library_dimbrel.dll"));
  EXPECT_FALSE(ChangeSaverPassword(nullptr, L"kernel32.dll"));
}

}  // namespace
