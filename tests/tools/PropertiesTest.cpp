// The properties page: what it shows for a movie, saving frame rate and colour, refreshing.
#include "SWFWriter.h"
#include "ToolsFixture.h"
#include "swf/SWFFile.h"

namespace kovalt::test {
namespace {

// Tests the properties page. A movie is opened through the fake open dialog, and its size,
// version, frame count, stage, compression flag, frame rate and background colour appear in the
// captions and the colour box. Saving writes the rate and colour into the file and leaves the page
// as typed, while refresh rereads the file. Open, Shown and Buttons keep the tests short by
// reading the captions and the enabled state of close, refresh and save.
class PropertiesTest : public ToolsTest {
 protected:
  void Open(TfrmKovalt& f, const std::wstring& path) {
    log.DialogAnswer = {path};
    // The fake dialog hands this path to the open button.
    Click(f.btnOpenSWF);
  }
  static std::vector<std::wstring> Shown(TfrmKovalt& f) {
    return {f.stxFileSize->Caption(),   f.stxFileVer->Caption(),      f.stxFrameCount->Caption(),
            f.stxDimensions->Caption(), f.stxIsCompressed->Caption(), f.ledFrameRate->Text()};
  }
  static std::vector<bool> Buttons(TfrmKovalt& f) {
    return {f.btnCloseSWF->Enabled(), f.btnRefreshSWF->Enabled(), f.btnSetProperties->Enabled()};
  }
};

TEST_F(PropertiesTest, ShowsSavesAndRefreshes) {
  const std::wstring path = dir / L"电影.swf";
  const std::string movie = Movie(6, 550, 400, 12, 255, 255, 255, false, 5);
  WriteBytes(path, movie);
  auto f = MakeForm();
  EXPECT_EQ(Buttons(*f), (std::vector<bool>{false, false, false}));
  Open(*f, path);
  EXPECT_EQ(log.DialogTitles.size(), 1u);
  EXPECT_EQ(f->actOpenSWF->Dialog.Options.Filter, L"Flash动画(*.swf)|*.swf");
  EXPECT_EQ(f->SWFlash->Movie(), path);
  // The stage size shows as width X height in pixels.
  EXPECT_EQ(Shown(*f), (std::vector<std::wstring>{std::to_wstring(movie.size()), L"6", L"5", L"550 X 400", L"否",
                                                  L"12"}));
  EXPECT_EQ(f->cbBGColor->Selected(), RGB(255, 255, 255));
  EXPECT_EQ(f->cbBGColor->Item(f->cbBGColor->ItemIndex()), L"White");
  EXPECT_EQ(Buttons(*f), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(f->lblSWFFile->Caption(), path);
  EXPECT_EQ(f->lblSWFFile->Hint(), path);

  f->ledFrameRate->SetText(L"24");
  f->cbBGColor->SetSelected(RGB(0, 0, 0));
  Click(f->btnSetProperties);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(f->ledFrameRate->Text(), L"24") << "saving leaves the page alone";
  Click(f->btnRefreshSWF);
  EXPECT_EQ(Shown(*f), (std::vector<std::wstring>{std::to_wstring(movie.size()), L"6", L"5", L"550 X 400", L"否",
                                                  L"24"}));
  EXPECT_EQ(f->cbBGColor->Item(f->cbBGColor->ItemIndex()), L"Black");
  EXPECT_EQ(Buttons(*f), (std::vector<bool>{true, true, true}));
  vd::TSWFHeader h;
  ASSERT_TRUE(vd::ReadSWFHeader(path, h));
  EXPECT_EQ(h.FrameRate, 24u);
  // Black is saved as colour 0.
  EXPECT_EQ(h.BgColor, 0u);

  // An odd colour goes through the custom entry.
  f->cbBGColor->SetSelected(RGB(1, 2, 3));
  Click(f->btnSetProperties);
  ASSERT_TRUE(vd::ReadSWFHeader(path, h));
  EXPECT_EQ(h.BgColor, static_cast<uint32_t>(RGB(1, 2, 3)));
  Click(f->btnRefreshSWF);
  // A colour with no named entry is shown through item 0, the custom entry.
  EXPECT_EQ(f->cbBGColor->ItemIndex(), 0);
  EXPECT_EQ(f->cbBGColor->Selected(), RGB(1, 2, 3));

  Click(f->btnCloseSWF);
  EXPECT_EQ(Buttons(*f), (std::vector<bool>{false, false, false}));
  // Closing clears every caption except the compression one, which goes back to the uncompressed
  // caption.
  EXPECT_EQ(Shown(*f), (std::vector<std::wstring>{L"", L"", L"", L"", L"否", L""}));
  EXPECT_EQ(f->lblSWFFile->Caption(), L"");
  EXPECT_EQ(f->cbBGColor->ItemIndex(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PropertiesTest, InvalidRatesAreRefusedAndTheFileKept) {
  const std::wstring path = dir / L"m.swf";
  const std::string movie = Movie(6, 550, 400, 12);
  WriteBytes(path, movie);
  auto f = MakeForm();
  Open(*f, path);
  // Zero, empty, non-numeric and 256 are each refused with one message and no write.
  for (const wchar_t* text : {L"0", L"", L"abc", L"256"}) {
    f->ledFrameRate->SetText(text);
    Click(f->btnSetProperties);
    EXPECT_EQ(ReadBytes(path), movie) << ui::WideToUtf8(text);
  }
  EXPECT_EQ(errors, std::vector<std::wstring>(4, L"无效数字"));
}

TEST_F(PropertiesTest, CompressedMovieIsPatchedAndStaysCompressed) {
  const std::wstring path = dir / L"c.swf";
  WriteBytes(path, Movie(6, 320, 240, 15, 255, 255, 255, true));
  auto f = MakeForm();
  Open(*f, path);
  EXPECT_EQ(f->stxIsCompressed->Caption(), L"是");
  f->ledFrameRate->SetText(L"30");
  f->cbBGColor->SetSelected(RGB(255, 0, 0));
  Click(f->btnSetProperties);
  EXPECT_TRUE(errors.empty());
  vd::TSWFHeader h;
  ASSERT_TRUE(vd::ReadSWFHeader(path, h));
  EXPECT_TRUE(h.Compressed);
  EXPECT_EQ(h.FrameRate, 30u);
  EXPECT_EQ(h.BgColor, static_cast<uint32_t>(RGB(255, 0, 0)));
  // The signature stays CWS after the patch.
  EXPECT_EQ(ReadBytes(path).substr(0, 3), "CWS");
}

TEST_F(PropertiesTest, MovieWithoutBackgroundTagFirstIsRefusedUnchanged) {
  // The background tag comes after the first frame here, so saving is refused.
  swfw::SWFWriter w(6, 550 * 20, 400 * 20, 12);
  w.showFrame();
  w.setBackground(0, 0, 255);
  w.end();
  swfw::Bytes b = w.finish();
  const std::string movie(b.begin(), b.end());
  const std::wstring path = dir / L"late.swf";
  WriteBytes(path, movie);
  auto f = MakeForm();
  Open(*f, path);
  f->ledFrameRate->SetText(L"25");
  Click(f->btnSetProperties);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].empty());
  // The refused file keeps its bytes.
  EXPECT_EQ(ReadBytes(path), movie);
}

TEST_F(PropertiesTest, NotAMovieShowsNothingAndNoMessage) {
  const std::wstring path = dir / L"text.swf";
  WriteBytes(path, "just some text, no movie here");
  auto f = MakeForm();
  Open(*f, path);
  // A file that is not a movie opens silently and leaves the page empty with its buttons off.
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Shown(*f), (std::vector<std::wstring>{L"", L"", L"", L"", L"否", L""}));
  EXPECT_EQ(Buttons(*f), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace kovalt::test
