// The conversion page: output names, the batch rules and deleting sources.
#include "ConvertNames.h"
#include "Init.h"
#include "ToolsFixture.h"
#include "swf/SWFFile.h"

namespace kovalt::test {
namespace {

// Tests the conversion page in two ways: a table of ConversionOutputName cases pins down how
// output paths are built, and fixture-driven batches check both directions, projector to movie and
// movie to projector. The fixture places a scratch stub named Sollen.exe in the program folder
// only when a test calls InstallStub. Projector builds an input projector from a separate stub in
// the scratch folder, so inputs can be made even while the program's stub is absent. Each batch
// clicks the convert button, then checks the output bytes, which sources remain, the list, the
// progress bar and the captured errors.
TEST(ConversionNames, OutputNameTable) {
  struct {
    const wchar_t* Src;
    const wchar_t* Ext;
    bool ConvToOrig;
    const wchar_t* Folder;
    const wchar_t* Out;
  } const cases[] = {
      {L"C:\\a\\x.exe", L".swf", false, L"", L"C:\\a\\x.swf"},
      {L"C:\\a\\x.exe", L".swf", false, L"D:\\out\\", L"D:\\out\\x.swf"},
      {L"C:\\a\\x.exe", L".swf", false, L"D:\\out", L"D:\\outx.swf"},  // typed without backslash
      {L"C:\\a\\x.exe", L".swf", true, L"D:\\out\\", L"C:\\a\\x.swf"},
      {L"C:\\a\\y.swf", L".exe", false, L"", L"C:\\a\\y.exe"},
      {L"C:\\a.b\\noext", L".exe", false, L"", L"C:\\a.b\\noext.exe"},  // a dot in the folder only
      {L"C:\\a\\x.tar.swf", L".exe", false, L"", L"C:\\a\\x.tar.exe"},
      {L"C:x.swf", L".exe", false, L"E:\\", L"E:\\x.exe"},  // the colon ends the folder part
      {L"C:\\动画\\片头.exe", L".swf", false, L"D:\\输出\\", L"D:\\输出\\片头.swf"},
  };
  // The table shows the rule. When a folder is given and ConvToOrig is off, it is prefixed exactly
  // as typed; otherwise the source folder is kept. The name part starts after the last backslash
  // or colon, and only its last extension is replaced, e.g. C:\a\x.tar.swf with .exe gives
  // C:\a\x.tar.exe.
  for (const auto& c : cases)
    EXPECT_EQ(ConversionOutputName(c.Src, c.Ext, c.ConvToOrig, c.Folder), c.Out) << ui::WideToUtf8(c.Src);
  // Comparison ignores case, so a source and an output that differ only in case count as one file.
  EXPECT_TRUE(SameFileName(L"C:\\A\\X.EXE", L"c:\\a\\x.exe"));
  EXPECT_FALSE(SameFileName(L"C:\\a\\x.exe", L"C:\\a\\x.swf"));
}

class ConvertTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    stubBytes = std::string(3000, 'S');
    stub = vd::AppDir + L"Sollen.exe";
    // A stub left over from an earlier run would hide the missing-stub case, so its absence is
    // required before each test.
    ASSERT_FALSE(Exists(stub)) << "a stub left in the test folder";
  }
  void TearDown() override {
    DeleteFileW(stub.c_str());
    ToolsTest::TearDown();
  }
  void InstallStub() { WriteBytes(stub, stubBytes); }
  // A projector made by the library from a scratch stub.
  std::wstring Projector(const std::wstring& name, const std::string& movie) {
    const std::wstring swf = dir / (name + L".tmpmovie");
    WriteBytes(swf, movie);
    WriteBytes(dir / L"stub.bin", stubBytes);
    // Built from the scratch stub.bin rather than the program's Sollen.exe, so this works without
    // InstallStub.
    vd::BuildEXEFromSWF(swf, dir / L"stub.bin", dir / (name + L".exe"));
    DeleteFileW(swf.c_str());
    return dir / (name + L".exe");
  }
  std::string Trailer(size_t length) {
    std::string t = "\x56\x34\x12\xFA";
    // Four fixed bytes come first, then the movie length as four little-endian bytes: a length of
    // 0x1234 gives 34 12 00 00.
    for (int i = 0; i < 4; ++i) t += static_cast<char>((length >> (8 * i)) & 0xFF);
    return t;
  }
  std::wstring stub;
  std::string stubBytes;
};

TEST_F(ConvertTest, ThreeMoviesToProjectorsFirstEntryFirst) {
  InstallStub();
  auto f = MakeForm();
  // Item 1 selects the movie-to-projector direction; item 0, the default, turns projectors back
  // into movies.
  f->rgConversion->SetItemIndex(1);
  std::vector<std::string> movies;
  for (int i = 0; i < 3; ++i) {
    // Widths 100, 101 and 102 make the three movies differ, so each output can be matched to its
    // own source.
    movies.push_back(Movie(6, 100 + i, 100, 12));
    WriteBytes(dir / (L"m" + std::to_wstring(i) + L".swf"), movies.back());
    f->plvConversion.AddFile(dir / (L"m" + std::to_wstring(i) + L".swf"));
  }
  Click(f->btnConversion);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(f->plvConversion.Count(), 0);
  // Three entries give a range top of 2, one less than the count, and after success the bar
  // returns to 0.
  EXPECT_EQ(ProgressMax(f->prbConversion->Handle()), 2);
  EXPECT_EQ(ProgressPos(f->prbConversion->Handle()), 0);
  for (int i = 0; i < 3; ++i) {
    const std::wstring n = std::to_wstring(i);
    // A projector is the stub, then the movie unchanged, then the trailer.
    EXPECT_EQ(ReadBytes(dir / (L"m" + n + L".exe")), stubBytes + movies[i] + Trailer(movies[i].size()));
    EXPECT_TRUE(Exists(dir / (L"m" + n + L".swf"))) << "kept without the delete box";
  }
}

TEST_F(ConvertTest, MissingStubStopsTheBatchAtThatEntry) {
  // The /swf2exe argument lists a.swf and picks the movie-to-projector direction; the form is made
  // before any of the files exist.
  auto f = MakeForm({L"/swf2exe", dir / L"a.swf"});
  for (const wchar_t* n : {L"a.swf", L"b.swf", L"c.swf"}) WriteBytes(dir / n, Movie(6, 100, 100, 12));
  f->plvConversion.AddFiles({dir / L"b.swf", dir / L"c.swf"});
  Click(f->btnConversion);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(L"Sollen.exe"), std::wstring::npos) << ui::WideToUtf8(errors[0]);
  // The failed a.swf leaves the list, while b.swf and c.swf stay listed.
  EXPECT_EQ(Entries(f->plvConversion), (std::vector<std::wstring>{dir / L"b.swf", dir / L"c.swf"}));
  EXPECT_EQ(ProgressMax(f->prbConversion->Handle()), 2);
  EXPECT_EQ(ProgressPos(f->prbConversion->Handle()), 1) << "advanced for the failed entry, then kept";
  EXPECT_FALSE(Exists(dir / L"a.exe"));
  EXPECT_TRUE(Exists(dir / L"a.swf"));
}

TEST_F(ConvertTest, DeleteSourceOnlyWhenThisCallWroteTheOutput) {
  InstallStub();
  auto f = MakeForm();
  f->chkDeleteOrig->SetChecked(true);
  // EXE->SWF: a plain program beside an older movie of the output name, and a projector.
  WriteBytes(dir / L"plain.exe", std::string(500, 'P'));
  // An older plain.swf with the output name must survive. plain.exe holds no movie, so nothing is
  // written, and with no output the source is kept despite the delete box.
  WriteBytes(dir / L"plain.swf", "older movie");
  const std::string movie = Movie(6, 550, 400, 12);
  const std::wstring proj = Projector(L"proj", movie);
  f->plvConversion.AddFiles({dir / L"plain.exe", proj});
  Click(f->btnConversion);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ReadBytes(dir / L"plain.swf"), "older movie");
  EXPECT_TRUE(Exists(dir / L"plain.exe"));
  EXPECT_EQ(ReadBytes(dir / L"proj.swf"), movie);
  // This click wrote proj.swf, so the delete box removes the projector.
  EXPECT_FALSE(Exists(proj));

  // SWF->EXE: a valid movie goes, a file that is not a movie stays (an older output too).
  f->rgConversion->SetItemIndex(1);
  WriteBytes(dir / L"y.swf", movie);
  // Text that is not a movie yields no projector and no message, and bad.exe from before is left
  // as it was.
  WriteBytes(dir / L"bad.swf", "not a movie at all, just text");
  WriteBytes(dir / L"bad.exe", "older program");
  f->plvConversion.AddFiles({dir / L"y.swf", dir / L"bad.swf"});
  Click(f->btnConversion);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ReadBytes(dir / L"y.exe"), stubBytes + movie + Trailer(movie.size()));
  EXPECT_FALSE(Exists(dir / L"y.swf"));
  EXPECT_TRUE(Exists(dir / L"bad.swf"));
  EXPECT_EQ(ReadBytes(dir / L"bad.exe"), "older program");
}

TEST_F(ConvertTest, OutputThatIsTheSourceIsSkippedAndKept) {
  InstallStub();
  auto f = MakeForm();
  f->chkDeleteOrig->SetChecked(true);
  f->rgConversion->SetItemIndex(1);
  // prog.EXE maps to prog.exe, the same file by SameFileName, so it is skipped and kept even with
  // the delete box on.
  WriteBytes(dir / L"prog.EXE", "a program listed for SWF->EXE");
  // PROG.exe differs from prog.EXE only in case, so it also names the listed file.
  const std::wstring upper = dir.Path() + L"PROG.exe";
  f->plvConversion.AddFiles({dir / L"prog.EXE", upper, dir / L"missing.swf"});
  Click(f->btnConversion);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ReadBytes(dir / L"prog.EXE"), "a program listed for SWF->EXE");
  EXPECT_EQ(f->plvConversion.Count(), 0);
  // missing.swf is dropped from the list without a message.
  EXPECT_FALSE(Exists(dir / L"missing.exe"));
}

TEST_F(ConvertTest, DestinationFolderChosenTypedOrBesideTheSource) {
  auto f = MakeForm();
  const std::string movie = Movie(6, 200, 100, 24);
  const std::wstring proj = Projector(L"x", movie);
  CreateDirectoryW((dir / L"out").c_str(), nullptr);

  // The fake folder picker returns this path, and the page adds the trailing backslash.
  log.FolderAnswer = dir / L"out";
  Click(f->btnConversionPath);
  EXPECT_EQ(log.FolderCaptions, std::vector<std::wstring>{L"选择转换存放路径"});
  EXPECT_EQ(f->ledConversionPath->Text(), dir / L"out\\");
  EXPECT_EQ(f->ConversionOutput(proj), dir / L"out\\x.swf");

  // The typed folder is prefixed as it stands, so the output lands at dir\outx.swf beside the out
  // folder.
  f->ledConversionPath->SetText(dir / L"out");  // typed, no backslash
  f->plvConversion.AddFile(proj);
  Click(f->btnConversion);
  EXPECT_EQ(ReadBytes(dir / L"outx.swf"), movie);
  EXPECT_FALSE(Exists(dir / L"out\\x.swf"));

  // The click handler sees the box as the user left it.
  f->chkConvToOrig->SetChecked(true);
  Click(f->chkConvToOrig);
  // Ticking the box clears and disables the path, and outputs then go beside the source.
  EXPECT_EQ(f->ledConversionPath->Text(), L"");
  EXPECT_FALSE(f->ledConversionPath->Enabled());
  EXPECT_FALSE(f->btnConversionPath->Enabled());
  EXPECT_EQ(f->ConversionOutput(proj), dir / L"x.swf");
  f->chkConvToOrig->SetChecked(false);
  Click(f->chkConvToOrig);
  EXPECT_TRUE(f->ledConversionPath->Enabled());
  EXPECT_TRUE(f->btnConversionPath->Enabled());
}

TEST_F(ConvertTest, DirectionChoosesTheDialogAndEmptiesTheList) {
  auto f = MakeForm();
  // Direction 0 uses the projector dialog, so two .exe answers become two entries.
  log.DialogAnswer = {L"C:\\a\\p.exe", L"C:\\a\\q.exe"};
  Click(f->btnAddConversion);
  EXPECT_EQ(f->plvConversion.Count(), 2);
  EXPECT_EQ(f->btnAddConversion->Caption(), L"添加到转换列表...");
  f->rgConversion->SetItemIndex(1);
  // Changing the direction empties the list.
  EXPECT_EQ(f->plvConversion.Count(), 0);
  log.DialogAnswer = {L"C:\\a\\m.swf"};
  Click(f->btnAddConversion);
  EXPECT_EQ(Entries(f->plvConversion), std::vector<std::wstring>{L"C:\\a\\m.swf"});
  EXPECT_EQ(f->actAddSWF2EXE->Dialog.Options.Filter, L"Flash动画(*.swf)|*.swf");
  EXPECT_EQ(f->actAddEXE2SWF->Dialog.Options.Filter, L"可执行Flash动画(*.exe)|*.exe");
  // The dialogs for both directions carry the same title.
  EXPECT_EQ(log.DialogTitles, (std::vector<std::wstring>{L"添加到转换列表", L"添加到转换列表"}));
  // The delete button removes the selected entry.
  f->lvConversion->SetItemIndex(0);
  Click(f->btnDelConversion);
  EXPECT_EQ(f->plvConversion.Count(), 0);
}

}  // namespace
}  // namespace kovalt::test
