// A movie's fscommand calls: full screen in and out, quit, and exec under the three
// policies of the security option.
#include <gtest/gtest.h>

#include "NimbraFixture.h"
#include "OptionsUnit.h"

using namespace nimbra_test;

namespace {

class FSCommandTest : public NimbraTest {
 protected:
  // vd::Options is shared by every test, so the exec policy is saved here and restored in
  // TearDown. ShellOpen is hooked to record targets instead of opening them.
  void SetUp() override {
    NimbraTest::SetUp();
    savedPolicy = vd::Options->SecurityFSCommandExec;
    f->Hooks.ShellOpen = [this](const std::wstring& target) { opened.push_back(target); };
    f->OpenSWFFile(dir.Write(L"fs.swf", Movie(20)));
    // Commands are sent only once a movie is open and the flash control shows.
    ASSERT_TRUE(f->SWFlash->Visible());
  }
  void TearDown() override {
    vd::Options->SecurityFSCommandExec = savedPolicy;
    NimbraTest::TearDown();
  }
  // Calls the form's fscommand handler directly, with the flash control as the sender.
  void Send(const std::wstring& command, const std::wstring& args) { f->SWFlashFSCommand(f->SWFlash, command, args); }
  int savedPolicy = vd::fsExecAsk;
  std::vector<std::wstring> opened;
};

TEST_F(FSCommandTest, FullScreenFollowsTheArgumentInAnyCase) {
  struct Case {
    const wchar_t* command;
    const wchar_t* args;
    bool fullScreen;
  };
  // The command name matches in any case. Only "true" or "yes", in any case, turn full screen on;
  // anything else, "1" and "" included, turns it off. The main panel is hidden exactly while full
  // screen is on.
  const Case cases[] = {
      {L"FULLSCREEN", L"TRUE", true},  {L"fullscreen", L"false", false}, {L"FullScreen", L"Yes", true},
      {L"fullscreen", L"no", false},   {L"fullscreen", L"true", true},   {L"fullscreen", L"0", false},
      {L"fullscreen", L"yes", true},   {L"fullscreen", L"", false},      {L"fullscreen", L"1", false},
  };
  for (const Case& c : cases) {
    Send(c.command, c.args);
    EXPECT_EQ(f->actViewFullScreen->Checked(), c.fullScreen) << ui::WideToUtf8(c.command) << " "
                                                            << ui::WideToUtf8(c.args);
    EXPECT_EQ(f->pnlNimbra->Visible(), !c.fullScreen);
  }
}

// A second "true" while already in full screen must not replace the saved windowed state, or
// "false" would restore the full-screen look. After "false", the caption style, the panel and the
// main menu are back.
TEST_F(FSCommandTest, RepeatedFullScreenRequestKeepsTheWindowedLookToReturnTo) {
  Send(L"fullscreen", L"true");
  Send(L"fullscreen", L"true");
  Send(L"fullscreen", L"false");
  EXPECT_FALSE(f->actViewFullScreen->Checked());
  EXPECT_NE(GetWindowLongW(f->Handle(), GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_TRUE(f->pnlNimbra->Visible());
  EXPECT_EQ(GetMenu(f->Handle()), f->mmNimbra->Handle());
}

TEST_F(FSCommandTest, QuitClosesTheMovieButNotTheProgram) {
  // quit closes the movie: the logo panel returns, File Close is disabled and the main window
  // stays open.
  Send(L"QUIT", L"");
  EXPECT_FALSE(f->SWFlash->Visible());
  EXPECT_TRUE(f->pnlLogo->Visible());
  EXPECT_FALSE(f->mmiFileClose->Enabled());
  EXPECT_TRUE(IsWindow(f->Handle()));
}

TEST_F(FSCommandTest, ExecFollowsThePolicy) {
  struct Case {
    int policy;
    int answer;  // to the question, when one is asked
    bool asked;
    bool runs;
  };
  // Allow runs the target without asking, whatever the answer. Ask shows one yes/no question and
  // runs only on IDYES. Forbid and values outside the three policies (7, -1) neither ask nor run.
  const Case cases[] = {
      {vd::fsExecAllow, IDNO, false, true}, {vd::fsExecAsk, IDYES, true, true}, {vd::fsExecAsk, IDNO, true, false},
      {vd::fsExecForbid, IDYES, false, false}, {7, IDYES, false, false},        {-1, IDYES, false, false},
  };
  for (const Case& c : cases) {
    vd::Options->SecurityFSCommandExec = c.policy;
    messages.clear();
    opened.clear();
    // answers holds the reply the fixture gives to the next message box.
    answers = {c.answer};
    Send(L"Exec", L"C:\\Movies\\Readme.TXT");
    ASSERT_EQ(messages.size(), c.asked ? 1u : 0u) << c.policy;
    if (c.asked) {
      EXPECT_EQ(messages[0].Text, L"是否运行或打开 C:\\Movies\\Readme.TXT");
      EXPECT_EQ(messages[0].Flags, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
    }
    EXPECT_EQ(opened, c.runs ? std::vector<std::wstring>{L"C:\\Movies\\Readme.TXT"} : std::vector<std::wstring>{})
        << c.policy;
  }
  // Cleared so that an answer no question used does not reach a later message box.
  answers.clear();
}

TEST_F(FSCommandTest, ExecKeepsChineseAndCapitalsAndNeverRunsBatchFiles) {
  vd::Options->SecurityFSCommandExec = vd::fsExecAllow;
  // Under Allow, the target reaches ShellOpen unchanged. .bat and .CMD targets, with the extension
  // matched in any case, and an empty target are dropped without a question.
  Send(L"exec", L"D:\\动画\\ABC.exe");
  EXPECT_EQ(opened, std::vector<std::wstring>{L"D:\\动画\\ABC.exe"});
  opened.clear();
  for (const wchar_t* target : {L"C:\\x.bat", L"C:\\run.CMD", L""}) Send(L"exec", target);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(FSCommandTest, OtherCommandsAreIgnored) {
  vd::Options->SecurityFSCommandExec = vd::fsExecAllow;
  // Matching is exact apart from case: "exec2" is not exec, and " quit" with a leading space is
  // not quit.
  for (const wchar_t* command : {L"allowscale", L"showmenu", L"exec2", L" quit", L"trapallkeys"}) Send(command, L"true");
  EXPECT_TRUE(f->SWFlash->Visible());
  EXPECT_FALSE(f->actViewFullScreen->Checked());
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(messages.empty());
}

}  // namespace
