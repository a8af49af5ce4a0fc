// The compression page: one batch over an uncompressed, a compressed and an old movie.
#include "ToolsFixture.h"
#include "swf/SWFFile.h"

namespace kovalt::test {
namespace {

// Checks the compression page end to end through the form. Movies are written to the scratch
// folder, listed, and the compress button is clicked; then the bytes on disk, the list, the
// progress bar and the captured error box are compared. Only the uncompressed version 6 movie is
// rewritten, while the compressed, the older and the missing files are passed over without a
// message. A file that cannot be opened stops the batch with exactly one error.
class CompressTest : public ToolsTest {};

TEST_F(CompressTest, OnlyTheUncompressedVersion6MovieChanges) {
  const std::string fws6 = Movie(6, 550, 400, 12, 0, 0, 0, false, 40);
  const std::string cws = Movie(7, 550, 400, 12, 0, 0, 0, true, 40);
  const std::string fws5 = Movie(5, 550, 400, 12, 0, 0, 0, false, 40);
  WriteBytes(dir / L"six.swf", fws6);
  WriteBytes(dir / L"cws.swf", cws);
  WriteBytes(dir / L"five.swf", fws5);
  // The /compress argument opens page 1 with six.swf listed, but nothing is compressed until the
  // button is clicked.
  auto f = MakeForm({L"/compress", dir / L"six.swf"});
  EXPECT_EQ(f->pgcKovalt->ActivePageIndex(), 1);
  EXPECT_EQ(ReadBytes(dir / L"six.swf"), fws6) << "listing does not compress";
  f->plvCompress.AddFiles({dir / L"cws.swf", dir / L"five.swf", dir / L"six.swf", dir / L"gone.swf"});
  Click(f->btnCompress);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(f->plvCompress.Count(), 0);
  // six.swf is listed by the command line and again below, making five entries. The range top is
  // the entry count minus one, as the three-entry conversion batch with a top of 2 also shows.
  EXPECT_EQ(ProgressMax(f->prbCompress->Handle()), 4);
  EXPECT_EQ(ProgressPos(f->prbCompress->Handle()), 0);
  EXPECT_EQ(ReadBytes(dir / L"cws.swf"), cws);
  EXPECT_EQ(ReadBytes(dir / L"five.swf"), fws5);
  const std::string six = ReadBytes(dir / L"six.swf");
  EXPECT_EQ(six.substr(0, 3), "CWS");
  // Bytes 3 to 7 hold the version and the stored length, so compression changes only the
  // signature.
  EXPECT_EQ(six.substr(3, 5), fws6.substr(3, 5)) << "version and stored length unchanged";
  vd::TSWFHeader h;
  ASSERT_TRUE(vd::ReadSWFHeader(dir / L"six.swf", h));
  EXPECT_TRUE(h.Compressed);
  EXPECT_EQ(h.FrameCount, 40u);
  EXPECT_FALSE(Exists(dir / L"six.swf.tmp"));
  // A listed file that does not exist is skipped without a message and is not created.
  EXPECT_FALSE(Exists(dir / L"gone.swf"));
}

TEST_F(CompressTest, AnErrorStopsTheBatchAndKeepsTheMovie) {
  const std::string fws6 = Movie(6, 100, 100, 12);
  WriteBytes(dir / L"locked.swf", fws6);
  WriteBytes(dir / L"next.swf", fws6);
  // Share mode 0 makes every other open of locked.swf fail while this handle stays open.
  HANDLE lock = CreateFileW((dir / L"locked.swf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  auto f = MakeForm();
  f->plvCompress.AddFiles({dir / L"locked.swf", dir / L"next.swf"});
  Click(f->btnCompress);
  CloseHandle(lock);
  EXPECT_EQ(errors.size(), 1u);
  // The failed entry leaves the list, and the batch stops before next.swf.
  EXPECT_EQ(Entries(f->plvCompress), std::vector<std::wstring>{dir / L"next.swf"});
  EXPECT_EQ(ProgressPos(f->prbCompress->Handle()), 1);
  EXPECT_EQ(ReadBytes(dir / L"locked.swf"), fws6);
  EXPECT_EQ(ReadBytes(dir / L"next.swf"), fws6);
}

}  // namespace
}  // namespace kovalt::test
