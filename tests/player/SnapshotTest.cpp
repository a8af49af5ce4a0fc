// "动画快照": numbered automatic snapshots in the snapshot folder, the save dialog's names
// and formats, and the files themselves (BMP read back here, GIF and JPEG through WIC).
#include <gtest/gtest.h>

#include <filesystem>

#include "NimbraFixture.h"
#include "OptionsUnit.h"
#include "WicImageDecoder.h"
#include "platform/Error.h"
#include "platform/File.h"

using namespace nimbra_test;

namespace {

// Reads a little-endian 32-bit value; the top byte is widened before its 24-bit shift, so a byte
// of 0x80 or more cannot overflow the promoted signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The snapshot settings live in the shared vd::Options object, so SetUp saves them and TearDown
// restores them, keeping one test's settings out of the next.
class SnapshotTest : public NimbraTest {
 protected:
  void SetUp() override {
    NimbraTest::SetUp();
    saved = {vd::Options->SnapShotAutoSave, vd::Options->SnapShotFormat, vd::Options->SnapShotPath};
    // The trailing backslash lets file names be joined on with plain string concatenation.
    shots = dir.Path() + L"shots\\";
    std::filesystem::create_directory(shots);
  }
  void TearDown() override {
    vd::Options->SnapShotAutoSave = saved.autoSave;
    vd::Options->SnapShotFormat = saved.format;
    vd::Options->SnapShotPath = saved.path;
    NimbraTest::TearDown();
  }
  // A new window with automatic saving in `shots` (the number search runs at start-up).
  void AutoSave(int format) {
    vd::Options->SnapShotAutoSave = true;
    vd::Options->SnapShotFormat = format;
    vd::Options->SnapShotPath = shots;
    TNimbraConfig config;
    config.PersistState = false;
    Recreate(config);
    Load();
  }
  void Load() {
    f->OpenSWFFile(dir.Write(L"snap.swf", Movie(30, 120, 90)));
    // The movie must be shown for Frame to have pixels worth saving.
    ASSERT_TRUE(f->SWFlash->Visible());
    f->SWFlash->StopPlay();
  }
  // Runs the command with the save dialog answered by this name and filter (none: cancel).
  void SaveAs(const std::wstring& name, int filter) {
    // Automatic saving is switched off so that the command opens the save dialog.
    vd::Options->SnapShotAutoSave = false;
    f->Hooks.FileDialog = [name, filter, this](ui::TOpenDialog& dlg) {
      dialogTitle = dlg.Options.Title;
      dialogFilter = dlg.Options.Filter;
      // The title and filter are recorded first; an empty name then answers false, which is a
      // cancel.
      if (name.empty()) return false;
      dlg.FileName = shots + name;
      dlg.FilterIndex = filter;
      return true;
    };
    f->mmiToolsSnapShot->Click();
  }
  bool Exists(const std::wstring& name) const { return vd::FileExists(shots + name); }
  std::vector<uint8_t> Read(const std::wstring& name) const { return ReadAll(shots + name); }

  struct {
    bool autoSave;
    int format;
    std::wstring path;
  } saved;
  std::wstring shots, dialogTitle, dialogFilter;
};

// Checks the BMP layout: a 54-byte header with the width at offset 18, the height at 22 and the
// bit count in the low half of 28, followed by 24-bit rows.
TEST_F(SnapshotTest, BmpHoldsTheShownPixels) {
  AutoSave(vd::ssfBMP);
  flash::Surface s = f->SWFlash->Frame();
  ASSERT_GT(s.width, 0);
  f->mmiToolsSnapShot->Click();
  std::vector<uint8_t> bmp = Read(L"vdp1.bmp");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(static_cast<int>(U32(bmp, 18)), s.width);
  EXPECT_EQ(static_cast<int>(U32(bmp, 22)), s.height);
  EXPECT_EQ(U32(bmp, 28) & 0xFFFF, 24u);
  // Each row is rounded up to a multiple of 4 bytes: a width of 121 gives 363 bytes, padded to
  // 364.
  const size_t stride = (static_cast<size_t>(s.width) * 3 + 3) & ~size_t{3};
  ASSERT_EQ(bmp.size(), 54 + stride * static_cast<size_t>(s.height));
  // Every pixel, rows bottom-up.
  int mismatches = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      // Surface pixels keep blue in the low byte, matching the B, G, R order of a BMP pixel;
      // surface row y is stored in BMP row height-1-y.
      uint32_t want = s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.stride) + static_cast<size_t>(x)];
      const uint8_t* p = bmp.data() + 54 + stride * static_cast<size_t>(s.height - 1 - y) + 3 * static_cast<size_t>(x);
      if (p[0] != (want & 0xFF) || p[1] != ((want >> 8) & 0xFF) || p[2] != ((want >> 16) & 0xFF)) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(SnapshotTest, NumbersContinueAfterExistingFilesAndKeepCountingAcrossFormats) {
  // The seeds are vdp1 to vdp3 as BMP and vdp1 as GIF, so the start-up search picks 4, one past
  // the highest number in any format.
  for (const wchar_t* name : {L"vdp1.bmp", L"vdp2.bmp", L"vdp3.bmp", L"vdp1.gif"})
    std::filesystem::copy_file(dir.Write(L"seed", {1, 2, 3}), shots + name);
  AutoSave(vd::ssfBMP);
  EXPECT_EQ(f->SnapShotNo(), 4u);
  f->mmiToolsSnapShot->Click();
  f->mmiToolsSnapShot->Click();
  EXPECT_TRUE(Exists(L"vdp4.bmp"));
  EXPECT_TRUE(Exists(L"vdp5.bmp"));
  EXPECT_EQ(Read(L"vdp1.bmp"), (std::vector<uint8_t>{1, 2, 3}));
  // One counter serves every format: after vdp4 and vdp5 the GIF becomes vdp6, the JPEG vdp7, and
  // the next number is 8.
  vd::Options->SnapShotFormat = vd::ssfGIF;
  f->mmiToolsSnapShot->Click();
  vd::Options->SnapShotFormat = vd::ssfJPG;
  f->mmiToolsSnapShot->Click();
  std::vector<uint8_t> gif = Read(L"vdp6.gif"), jpg = Read(L"vdp7.jpg");
  ASSERT_GE(gif.size(), 6u);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
  ASSERT_GE(jpg.size(), 4u);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  // Decoding the GIF and the JPEG through WIC shows that each is a whole image of the frame's
  // size.
  WicImageDecoder wic;
  for (const auto* bytes : {&gif, &jpg}) {
    auto decoded = wic.decode(*bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, f->SWFlash->Frame().width);
    EXPECT_EQ(decoded->height, f->SWFlash->Frame().height);
  }
  EXPECT_EQ(f->SnapShotNo(), 8u);
}

TEST_F(SnapshotTest, AFileThatAppearedMeanwhileIsSkippedNotOverwritten) {
  AutoSave(vd::ssfJPG);
  ASSERT_EQ(f->SnapShotNo(), 1u);
  // The file appears after start-up, so the counter still reads 1; the command must skip to vdp2,
  // keep the seed's single byte and end at 3.
  std::filesystem::copy_file(dir.Write(L"seed", {9}), shots + L"vdp1.jpg");
  f->mmiToolsSnapShot->Click();
  EXPECT_EQ(Read(L"vdp1.jpg"), std::vector<uint8_t>{9});
  EXPECT_TRUE(Exists(L"vdp2.jpg"));
  EXPECT_EQ(f->SnapShotNo(), 3u);
  // No name in the folder may still contain the marker once the write is done.
  for (const auto& e : std::filesystem::directory_iterator(shots))
    EXPECT_EQ(e.path().wstring().find(L".~vdnew"), std::wstring::npos) << "leftover " << e.path().string();
}

TEST_F(SnapshotTest, MissingFolderIsReportedInTheErrorBox) {
  AutoSave(vd::ssfBMP);
  vd::Options->SnapShotPath = shots + L"gone\\";
  // The command does not catch it: the application's error box shows the reason.
  EXPECT_THROW(f->mmiToolsSnapShot->Click(), vd::EVeldrinError);
  // The number was used before the failure, so it goes from 1 to 2 even though nothing was
  // written.
  EXPECT_EQ(f->SnapShotNo(), 2u);
}

TEST_F(SnapshotTest, DialogNamesAndFormats) {
  Load();
  struct Case {
    const wchar_t* typed;
    int filter;
    const wchar_t* written;
    const char* signature;
  };
  // A typed name that does not exist gets the chosen filter's extension appended, even when it
  // already has one; filters 3 and 4 both write JPEG under .jpg.
  const Case cases[] = {
      {L"a", 1, L"a.bmp", "BM"},          {L"b", 2, L"b.gif", "GIF"},       {L"c.gif", 2, L"c.gif.gif", "GIF"},
      {L"d", 3, L"d.jpg", "\xFF\xD8"},    {L"e.jpeg", 4, L"e.jpeg.jpg", "\xFF\xD8"},
      {L"f.bmp", 3, L"f.bmp.jpg", "\xFF\xD8"},
  };
  for (const Case& c : cases) {
    SaveAs(c.typed, c.filter);
    std::vector<uint8_t> bytes = Read(c.written);
    std::string sig(c.signature);
    ASSERT_GE(bytes.size(), sig.size()) << ui::WideToUtf8(c.written);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(sig.size())), sig);
    EXPECT_FALSE(Exists(c.typed)) << ui::WideToUtf8(c.typed);
  }
  EXPECT_EQ(dialogTitle, L"保存动画快照");
  // Seven separators make four description and pattern pairs, one per format filter.
  EXPECT_EQ(std::count(dialogFilter.begin(), dialogFilter.end(), L'|'), 7);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SnapshotTest, DialogReplacesAChosenFileAndLeavesOthersAlone) {
  Load();
  std::filesystem::copy_file(dir.Write(L"seed", {1}), shots + L"old.gif");
  SaveAs(L"old.gif", 1);  // the file exists: its name is used as it is, written as GIF
  std::vector<uint8_t> gif = Read(L"old.gif");
  ASSERT_GE(gif.size(), 3u);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 3), "GIF");
  // The existing name was used as it is, so no extension was appended.
  EXPECT_FALSE(Exists(L"old.gif.bmp"));

  std::filesystem::copy_file(dir.Write(L"seed", {2}), shots + L"notes.txt");
  // An existing .txt file chosen with the JPEG filter keeps its bytes unchanged.
  SaveAs(L"notes.txt", 3);
  EXPECT_EQ(Read(L"notes.txt"), std::vector<uint8_t>{2});

  SaveAs(L"", 1);  // cancelled
  // Only old.gif and notes.txt remain, so the cancelled run wrote nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shots), {}), 2);
}

TEST_F(SnapshotTest, DialogAsksBeforeReplacingTheNameWithTheAddedExtension) {
  Load();
  std::filesystem::copy_file(dir.Write(L"seed", {3}), shots + L"shot.bmp");
  // The typed name plus .bmp is an existing file, so the command asks Yes or No first; No keeps
  // the seed, and Yes writes a full BMP larger than its 54-byte header.
  answers = {IDNO};
  SaveAs(L"shot", 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Flags, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
  EXPECT_EQ(Read(L"shot.bmp"), std::vector<uint8_t>{3});
  answers = {IDYES};
  SaveAs(L"shot", 1);
  EXPECT_EQ(Read(L"shot.bmp").size() > 54, true);
}

TEST_F(SnapshotTest, NothingWithoutAMovie) {
  vd::Options->SnapShotAutoSave = true;
  vd::Options->SnapShotPath = shots;
  // Without a movie the item is disabled, and even calling its handler directly writes nothing.
  EXPECT_FALSE(f->mmiToolsSnapShot->Enabled());
  f->mmiToolsSnapShotClick(f->mmiToolsSnapShot);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shots), {}), 0);
}

}  // namespace
