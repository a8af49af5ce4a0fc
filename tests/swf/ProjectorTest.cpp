// Projector building and extraction.
#include <gtest/gtest.h>

#include "SWFWriter.h"
#include "TestFiles.h"
#include "swf/SWFFile.h"

using namespace swftest;

namespace {

Bytes MovieOfSize(size_t n) {
  Bytes m(n, 0x5A);
  const uint8_t head[10] = {'F', 'W', 'S', 6, uint8_t(n), uint8_t(n >> 8), 0, 0, 0x50, 0x00};
  std::copy(head, head + 10, m.begin());
  return m;
}

Bytes Stub(size_t n) {
  Bytes s(n);
  for (size_t i = 0; i < n; ++i) s[i] = uint8_t(i * 31 + 7);
  s[0] = 'M';
  s[1] = 'Z';
  return s;
}

TEST(Projector, BuildAndExtractRoundTrip) {
  ScratchDir dir;
  Bytes movie = MovieOfSize(1000), stub = Stub(300000);
  WriteFile(dir / "m.swf", movie);
  WriteFile(dir / "stub.exe", stub);
  bool written = false;
  EXPECT_TRUE(vd::BuildEXEFromSWF(dir / "m.swf", dir / "stub.exe", dir / "p.exe", &written));
  EXPECT_TRUE(written);
  Bytes p = ReadFile(dir / "p.exe");
  ASSERT_EQ(p.size(), 301008u);
  EXPECT_EQ(Bytes(p.end() - 8, p.end()), (Bytes{0x56, 0x34, 0x12, 0xFA, 0xE8, 0x03, 0x00, 0x00}));
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 300000), stub);

  WriteFile(dir / "out.swf", Bytes(5, 1));  // an existing output is replaced
  EXPECT_TRUE(vd::ExtractSWFFromEXE(dir / "p.exe", dir / "out.swf", &written));
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadFile(dir / "out.swf"), movie);
}

TEST(Projector, NothingToDo) {
  ScratchDir dir;
  WriteFile(dir / "plain.exe", Stub(5000));
  WriteFile(dir / "tiny.exe", Bytes{1, 2, 3});
  WriteFile(dir / "bad.swf", Bytes(100, 'q'));
  WriteFile(dir / "stub.exe", Stub(100));
  bool written = true;

  EXPECT_FALSE(vd::ExtractSWFFromEXE(dir / "plain.exe", dir / "a.swf", &written));
  EXPECT_FALSE(written);
  EXPECT_FALSE(vd::ExtractSWFFromEXE(dir / "tiny.exe", dir / "a.swf", &written));
  EXPECT_FALSE(fs::exists(dir / "a.swf"));

  // An existing output file makes the result true, but this call did not write it.
  WriteFile(dir / "old.swf", Bytes{9});
  EXPECT_TRUE(vd::ExtractSWFFromEXE(dir / "plain.exe", dir / "old.swf", &written));
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(dir / "old.swf"), Bytes{9});

  EXPECT_FALSE(vd::BuildEXEFromSWF(dir / "bad.swf", dir / "stub.exe", dir / "b.exe", &written));
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(dir / "b.exe"));
}

TEST(Projector, FailuresLeaveNoPartialFiles) {
  ScratchDir dir;
  WriteFile(dir / "m.swf", MovieOfSize(64));
  WriteFile(dir / "old.exe", Bytes{1, 2, 3});
  EXPECT_THROW(vd::BuildEXEFromSWF(dir / "m.swf", dir / "nostub.exe", dir / "old.exe"),
               vd::EVeldrinError);
  EXPECT_EQ(ReadFile(dir / "old.exe"), (Bytes{1, 2, 3}));

  // A trailer claiming more movie than the file holds.
  Bytes liar = Stub(100);
  for (uint8_t b : {0x56, 0x34, 0x12, 0xFA, 0x00, 0x10, 0x00, 0x00}) liar.push_back(b);
  WriteFile(dir / "liar.exe", liar);
  WriteFile(dir / "keep.swf", Bytes{7, 7});
  try {
    vd::ExtractSWFFromEXE(dir / "liar.exe", dir / "keep.swf");
    FAIL() << "no error";
  } catch (const vd::EVeldrinError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_EQ(ReadFile(dir / "keep.swf"), (Bytes{7, 7}));
  EXPECT_THROW(vd::ExtractSWFFromEXE(dir / "liar.exe", dir / "new.swf"), vd::EVeldrinError);
  EXPECT_FALSE(fs::exists(dir / "new.swf"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

}  // namespace
