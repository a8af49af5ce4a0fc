// Compression in place and the frame-rate/colour patch.
#include <gtest/gtest.h>
#include <zlib.h>

#include "SWFWriter.h"
#include "TestFiles.h"
#include "swf/SWFFile.h"

using namespace swftest;

namespace {

// A small movie: 550x400 at 12.5 fps, first tag SetBackgroundColor, some shapes after.
Bytes Movie(uint8_t version, bool compressed = false, bool colourFirst = true) {
  swfw::SWFWriter w(version, 11000, 8000, 12.5);
  if (!colourFirst) w.tag(swfw::kFrameLabel, {'a', 0});
  w.setBackground(0x10, 0x20, 0x30);
  swfw::ShapeBuilder s(1);
  s.rect(0, 0, 2000, 2000, s.addFill(swfw::Fill::Solid({200, 10, 10, 255})));
  w.tag(s.tagCode(), s.defineShapeBody(1, swfw::Rect(0, 2000, 0, 2000)));
  for (int i = 0; i < 40; ++i) w.showFrame();
  w.end();
  return w.finish(compressed);
}

Bytes Inflate(const Bytes& z, size_t expected) {
  Bytes out(expected + 16);
  uLongf n = uLongf(out.size());
  EXPECT_EQ(uncompress(out.data(), &n, z.data(), uLong(z.size())), Z_OK);
  out.resize(n);
  return out;
}

size_t CountFiles(const fs::path& dir) {
  return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(DeflateStream, RoundTripsAtLevelNine) {
  Bytes data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 / 13);
  Bytes z = vd::DeflateStream(data);
  ASSERT_GE(z.size(), 2u);
  EXPECT_EQ(z[0], 0x78);
  EXPECT_EQ(z[1], 0xDA);  // level 9 flag in the zlib header
  EXPECT_EQ(Inflate(z, data.size()), data);
  EXPECT_EQ(Inflate(vd::DeflateStream({}), 0), Bytes{});
}

TEST(CompressSWF, CompressesVersionSixAndLater) {
  ScratchDir dir;
  auto path = dir / "a.swf";
  Bytes plain = Movie(6);
  WriteFile(path, plain);
  EXPECT_TRUE(vd::CompressSWF(path));
  Bytes out = ReadFile(path);
  ASSERT_GT(out.size(), 8u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{'C', 'W', 'S'}));
  EXPECT_EQ(Bytes(out.begin() + 3, out.begin() + 8), Bytes(plain.begin() + 3, plain.begin() + 8));
  EXPECT_EQ(Inflate(Bytes(out.begin() + 8, out.end()), plain.size()),
            Bytes(plain.begin() + 8, plain.end()));
  EXPECT_EQ(CountFiles(dir.path()), 1u) << "working files left behind";
}

TEST(CompressSWF, LeavesOthersAlone) {
  struct Case {
    const char* name;
    Bytes file;
    bool result;
  } cases[] = {
      {"version 5", Movie(5), false},
      {"already compressed", Movie(8, true), true},
      {"not a movie", Bytes(100, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    auto path = dir / "m.swf";
    WriteFile(path, c.file);
    EXPECT_EQ(vd::CompressSWF(path), c.result);
    EXPECT_EQ(ReadFile(path), c.file);
    EXPECT_EQ(CountFiles(dir.path()), 1u);
  }
}

TEST(CompressSWF, LeftoverWorkingFile) {
  // Beside a whole compressed movie the leftover goes.
  {
    ScratchDir dir;
    auto path = dir / "x.swf";
    WriteFile(path, Movie(8, true));
    WriteFile(dir / "x.swf.tmp", Movie(8));
    EXPECT_TRUE(vd::CompressSWF(path));
    EXPECT_FALSE(fs::exists(dir / "x.swf.tmp"));
    EXPECT_EQ(ReadFile(path), Movie(8, true));
  }
  // Beside a damaged compressed movie it may be the only good copy: both stay.
  {
    ScratchDir dir;
    auto path = dir / "x.swf";
    Bytes cut = Movie(8, true);
    cut.resize(cut.size() - 6);
    WriteFile(path, cut);
    WriteFile(dir / "x.swf.tmp", Movie(8));
    vd::CompressSWF(path);
    EXPECT_EQ(ReadFile(dir / "x.swf.tmp"), Movie(8));
    EXPECT_EQ(ReadFile(path), cut);
  }
}

struct PatchCase {
  const char* text;
  bool ok;
  uint8_t rateByte;
};

TEST(PatchMovieProperties, FrameRateTextAndColour) {
  const PatchCase cases[] = {
      {"24", true, 24}, {"300", true, 44}, {" 7", true, 7}, {"$1F", true, 31},
      {"0", false, 0},  {"", false, 0},    {"abc", false, 0}, {"256", false, 0}, {"24 ", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchDir dir;
    auto path = dir / "m.swf";
    Bytes before = Movie(6);
    WriteFile(path, before);
    if (!c.ok) {
      try {
        vd::PatchMovieProperties(path, c.text, 0x0000FF);
        FAIL() << "accepted";
      } catch (const vd::EVeldrinError& e) {
        EXPECT_STREQ(e.what(), "无效数字");
      }
      EXPECT_EQ(ReadFile(path), before);
      continue;
    }
    vd::PatchMovieProperties(path, c.text, 0x0000FF);  // red
    Bytes after = ReadFile(path);
    // N = 15: a 9-byte rectangle, so the rate sits at 17/18 and the colour at 23.
    Bytes expect = before;
    expect[18] = c.rateByte;
    expect[23] = 0xFF;
    expect[24] = 0x00;
    expect[25] = 0x00;
    EXPECT_EQ(after, expect);
    EXPECT_EQ(after[17], 0x80) << "the fraction stays";
  }
}

TEST(PatchMovieProperties, CompressedMovieIsRewrittenWhole) {
  ScratchDir dir;
  auto path = dir / "c.swf";
  WriteFile(path, Movie(8, true));
  vd::PatchMovieProperties(path, "30", 0x00FF8040);
  vd::TSWFHeader h;
  ASSERT_TRUE(vd::ReadSWFHeader(path, h));
  EXPECT_TRUE(h.Compressed);
  EXPECT_EQ(h.FrameRate, 30u);
  EXPECT_EQ(h.BgColor, 0x00FF8040u);
  EXPECT_EQ(h.FrameCount, 40u);
  Bytes out = ReadFile(path), plain = Movie(8);
  Bytes body = Inflate(Bytes(out.begin() + 8, out.end()), plain.size());
  plain[18] = 30;
  plain[23] = 0x40;
  plain[24] = 0x80;
  plain[25] = 0xFF;
  EXPECT_EQ(body, Bytes(plain.begin() + 8, plain.end()));
  EXPECT_EQ(CountFiles(dir.path()), 1u);
}

TEST(PatchMovieProperties, RefusesWhatItCannotPatchSafely) {
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"first tag is not the colour", Movie(6, false, false)},
      {"compressed, first tag is not the colour", Movie(6, true, false)},
      {"not a movie", Bytes(64, 'z')},
      {"header only", Bytes{'F', 'W', 'S', 6, 40, 0, 0, 0, 0x78}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    auto path = dir / "m.swf";
    WriteFile(path, c.file);
    EXPECT_THROW(vd::PatchMovieProperties(path, "24", 0), vd::EVeldrinError);
    EXPECT_EQ(ReadFile(path), c.file);
  }
}

}  // namespace
