// The command line and the window frame: which page shows, which movie is listed where.
#include "ToolsFixture.h"

#include "Init.h"

namespace kovalt::test {
namespace {

// Describes one command line and what it should produce: page index, direction radio index, and
// the movies listed on the conversion and compression pages.
struct TCase {
  std::vector<std::wstring> Params;
  int Page;
  int Direction;
  std::vector<std::wstring> Conversion, Compress;
};

class CommandLineTest : public ToolsTest {};

// Switches are compress or swf2exe with a / or - prefix in any case, placed anywhere on the line.
// The movie is always the second parameter, so a switch alone adds nothing, and an unknown or
// unprefixed switch is ignored. Example: {m, x.swf, /compress} lists x.swf on the compression
// page.
TEST_F(CommandLineTest, SwitchesChoosePageDirectionAndList) {
  const std::wstring m = L"C:\\动画\\a.swf";
  const TCase cases[] = {
      {{}, 0, 0, {}, {}},
      {{m}, 0, 0, {}, {}},
      {{L"/Compress", m}, 1, 0, {}, {m}},
      {{L"-COMPRESS", m}, 1, 0, {}, {m}},
      {{L"/SWF2EXE", m}, 0, 1, {m}, {}},
      {{L"-swf2exe", m}, 0, 1, {m}, {}},
      {{L"/compress"}, 0, 0, {}, {}},
      {{L"/swf2exe"}, 0, 0, {}, {}},
      {{L"/open", m}, 0, 0, {}, {}},
      {{L"/swf2exeX", m}, 0, 0, {}, {}},
      {{L"swf2exe", m}, 0, 0, {}, {}},
      // A switch anywhere; the movie is always the second parameter.
      {{m, L"x.swf", L"/compress"}, 1, 0, {}, {L"x.swf"}},
      // Both switches do both; the compression page is the one shown.
      {{L"/swf2exe", m, L"-Compress"}, 1, 1, {m}, {m}},
  };
  for (const TCase& c : cases) {
    // Labels each failure with the parameter count and the first parameter, converted to UTF-8 so
    // it can be printed.
    SCOPED_TRACE(testing::PrintToString(c.Params.size()) + " params, first " +
                 (c.Params.empty() ? std::string() : ui::WideToUtf8(c.Params[0])));
    auto f = MakeForm(c.Params);
    EXPECT_EQ(f->pgcKovalt->ActivePageIndex(), c.Page);
    EXPECT_EQ(f->rgConversion->ItemIndex(), c.Direction);
    EXPECT_EQ(Entries(f->plvConversion), c.Conversion);
    EXPECT_EQ(Entries(f->plvCompress), c.Compress);
  }
  // No case may have recorded an error in the fixture's errors list.
  EXPECT_TRUE(errors.empty());
}

// The frame is fixed: no maximise box or resizing border, only minimise. The seven toolbar buttons
// use image indexes that skip 1, and the list holds 8 images 32 wide. Buttons 0 to 3 select the
// page with the same index, About is counted in the fixture log, and Help opens Help.chm from the
// application directory.
TEST_F(CommandLineTest, WindowFrameAndPageButtons) {
  auto f = MakeForm();
  EXPECT_EQ(f->Caption(), L"Kovalt for Veldrin");
  LONG style = GetWindowLongW(f->Handle(), GWL_STYLE);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  ASSERT_EQ(f->tlbKovalt->ButtonCount(), 7);
  const wchar_t* captions[] = {L"SWF<->EXE", L"动画压缩", L"动画属性", L"播放列表", L"帮助", L"关于", L"退出"};
  const int images[] = {0, 2, 3, 4, 5, 6, 7};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(f->tlbKovalt->Buttons(i)->Caption(), captions[i]);
    TBBUTTON b{};
    SendMessageW(f->tlbKovalt->Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b.iBitmap, images[i]) << i;
  }
  EXPECT_EQ(f->ilKovalt->Count(), 8);
  EXPECT_EQ(f->ilKovalt->Width(), 32);
  ASSERT_EQ(f->pgcKovalt->PageCount(), 4);
  for (int i : {2, 3, 1, 0}) {
    f->tlbKovalt->Buttons(i)->Click();
    EXPECT_EQ(f->pgcKovalt->ActivePageIndex(), i);
  }
  f->tbtnAbout->Click();
  EXPECT_EQ(log.Abouts, 1);
  f->tbtnHelp->Click();
  EXPECT_EQ(log.ShellOpened, std::vector<std::wstring>{L"|" + vd::AppDir + L"Help.chm"});
}

}  // namespace
}  // namespace kovalt::test
