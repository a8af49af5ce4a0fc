// Header reading: fields, validity, rounding, short and damaged files.
#include <gtest/gtest.h>
#include <zlib.h>

#include "SWFWriter.h"
#include "TestFiles.h"
#include "swf/SWFFile.h"

using namespace swftest;
using swfw::BitWriter;

namespace {

// A body with the given rectangle fields (N bits each) followed by `rest`.
Bytes Body(unsigned n, uint32_t xmin, uint32_t xmax, uint32_t ymin, uint32_t ymax, Bytes rest) {
  BitWriter b;
  b.ub(5, n);
  for (uint32_t v : {xmin, xmax, ymin, ymax}) b.ub(n, v);
  Bytes out = b.take();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

Bytes File8(const char* sig, uint8_t version, uint32_t stored, const Bytes& body) {
  Bytes f(8 + body.size());
  const uint8_t head[8] = {uint8_t(sig[0]), uint8_t(sig[1]), uint8_t(sig[2]), version,
                           uint8_t(stored), uint8_t(stored >> 8), uint8_t(stored >> 16),
                           uint8_t(stored >> 24)};
  std::copy(head, head + 8, f.begin());
  std::copy(body.begin(), body.end(), f.begin() + 8);
  return f;
}

Bytes Zlib(const Bytes& b, int level = 9) {
  uLongf n = compressBound(uLong(b.size()));
  Bytes z(n);
  compress2(z.data(), &n, b.data(), uLong(b.size()), level);
  z.resize(n);
  return z;
}

// frame rate 12.5, 7 frames, SetBackgroundColor(0x11, 0x22, 0x33)
const Bytes kTail = {0x80, 0x0C, 0x07, 0x00, 0x43, 0x02, 0x11, 0x22, 0x33, 0x00, 0x00};

struct HeaderCase {
  const char* name;
  Bytes file;
  bool valid;
  vd::TSWFHeader expect;
};

std::vector<HeaderCase> Cases() {
  Bytes stage = Body(15, 0, 11000, 0, 8000, kTail);
  Bytes otherTag = Body(15, 0, 11000, 0, 8000, {0, 24, 1, 0, 0xBF, 0x0F, 0xAA, 0xBB, 0xCC, 0xDD});
  Bytes endsAfterCount = Body(15, 0, 11000, 0, 8000, {0, 24, 1, 0});
  Bytes twoColourBytes = Body(15, 0, 11000, 0, 8000, {0, 24, 1, 0, 0x43, 0x02, 0x10, 0x20});
  // Incompressible body: random bytes after the header fields.
  Bytes noisy = stage;
  std::mt19937 rng(7);
  for (int i = 0; i < 400; ++i) noisy.push_back(uint8_t(rng()));
  return {
      {"plain 550x400", File8("FWS", 6, 1234, stage), true,
       {6, 1234, 550, 400, 12, 7, 0x332211, false}},
      {"xmin ignored", File8("FWS", 6, 1234, Body(15, 200, 11000, 300, 8000, kTail)), true,
       {6, 1234, 550, 400, 12, 7, 0x332211, false}},
      {"half to even 30/50", File8("FWS", 6, 99, Body(7, 0, 30, 0, 50, kTail)), true,
       {6, 99, 2, 2, 12, 7, 0x332211, false}},
      {"half to even 70", File8("FWS", 6, 99, Body(7, 0, 70, 0, 71, kTail)), true,
       {6, 99, 4, 4, 12, 7, 0x332211, false}},
      {"first tag not a colour", File8("FWS", 7, 99, otherTag), true,
       {7, 99, 550, 400, 24, 1, 0xCCBBAA, false}},
      {"ends after frame count", File8("FWS", 5, 99, endsAfterCount), true,
       {5, 99, 550, 400, 24, 1, 0xFFFFFF, false}},
      {"colour cut short", File8("FWS", 5, 99, twoColourBytes), true,
       {5, 99, 550, 400, 24, 1, 0xFF2010, false}},
      {"rectangle cut short", File8("FWS", 5, 99, {0x78, 0x00}), true,
       {5, 99, 0, 0, 0, 0, 0xFFFFFF, false}},
      {"lower-case signature", File8("fws", 6, 99, stage), false,
       {6, 99, 550, 400, 12, 7, 0x332211, false}},
      {"other letters", File8("GIF", 6, 99, stage), false,
       {6, 99, 550, 400, 12, 7, 0x332211, false}},
      {"stored length 20", File8("FWS", 6, 20, stage), false,
       {6, 20, 550, 400, 12, 7, 0x332211, false}},
      {"stored length 21", File8("FWS", 6, 21, stage), true,
       {6, 21, 550, 400, 12, 7, 0x332211, false}},
      {"compressed", File8("CWS", 6, 5000, Zlib(stage)), true,
       {6, 5000, 550, 400, 12, 7, 0x332211, true}},
      {"FWC is compressed too", File8("FWC", 9, 5000, Zlib(stage)), true,
       {9, 5000, 550, 400, 12, 7, 0x332211, true}},
      {"compressed longer than inflated", File8("CWS", 6, 5000, Zlib(noisy, 0)), true,
       {6, 5000, 550, 400, 12, 7, 0x332211, true}},
      {"4 GB stored length", File8("CWS", 10, 0xFFFFFFFF, Zlib(stage)), true,
       {10, 0xFFFFFFFF, 550, 400, 12, 7, 0x332211, true}},
      {"empty body", File8("FWS", 6, 99, {}), true, {6, 99, 0, 0, 0, 0, 0xFFFFFF, false}},
  };
}

TEST(ReadSWFHeader, FieldsAndValidity) {
  ScratchDir dir;
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto path = dir / "movie.swf";
    WriteFile(path, c.file);
    vd::TSWFHeader h;
    EXPECT_EQ(vd::ReadSWFHeader(path, h), c.valid);
    EXPECT_EQ(h.Version, c.expect.Version);
    EXPECT_EQ(h.FileSize, c.expect.FileSize);
    EXPECT_EQ(h.Width, c.expect.Width);
    EXPECT_EQ(h.Height, c.expect.Height);
    EXPECT_EQ(h.FrameRate, c.expect.FrameRate);
    EXPECT_EQ(h.FrameCount, c.expect.FrameCount);
    EXPECT_EQ(h.BgColor, c.expect.BgColor);
    EXPECT_EQ(h.Compressed, c.expect.Compressed);
  }
}

TEST(ReadSWFHeader, WideRectangleBitsBeyondTheBody) {
  // N = 31 announced but only two bytes present: the missing bits read as zero.
  ScratchDir dir;
  auto path = dir / "m.swf";
  WriteFile(path, File8("FWS", 6, 99, {0xF8, 0xFF}));
  vd::TSWFHeader h;
  EXPECT_TRUE(vd::ReadSWFHeader(path, h));
  EXPECT_EQ(h.Width, 0u);
  EXPECT_EQ(h.FrameCount, 0u);
}

TEST(ReadSWFHeader, Errors) {
  ScratchDir dir;
  vd::TSWFHeader h;
  auto shortFile = dir / "short.swf";
  WriteFile(shortFile, {'F', 'W', 'S', 6, 30});
  try {
    vd::ReadSWFHeader(shortFile, h);
    FAIL() << "no error for a 5-byte file";
  } catch (const vd::EVeldrinError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }

  auto badZlib = dir / "bad.swf";
  WriteFile(badZlib, File8("CWS", 6, 99, {0x12, 0x34, 0x56, 0x78, 0x9A}));
  try {
    vd::ReadSWFHeader(badZlib, h);
    FAIL() << "no error for a damaged zlib stream";
  } catch (const vd::EVeldrinError& e) {
    EXPECT_STREQ(e.what(), "Error");
  }

  auto missing = dir / "missing.swf";
  try {
    vd::ReadSWFHeader(missing, h);
    FAIL() << "no error for a missing file";
  } catch (const vd::EVeldrinError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.swf"), std::string::npos) << e.what();
  }
}

TEST(ReadSWFHeader, HugeCompressedBodyIsNotInflatedWhole) {
  // 256 MB of zeros deflate to about 250 KB: reading the header must not inflate it all
  // (nor allocate by the stored length).
  Bytes body = Body(15, 0, 11000, 0, 8000, kTail);
  body.resize(256u << 20, 0);
  ScratchDir dir;
  auto path = dir / "big.swf";
  WriteFile(path, File8("CWS", 8, uint32_t(body.size() + 8), Zlib(body, 9)));
  body = {};
  vd::TSWFHeader h;
  EXPECT_TRUE(vd::ReadSWFHeader(path, h));
  EXPECT_EQ(h.Width, 550u);
  vd::File f(path, vd::OpenMode::Read, vd::Share::DenyWrite);
  EXPECT_EQ(vd::OpenSWFBody(f, true, 4096).size(), 4096u);
}

TEST(OpenSWFBody, LimitsToTheFileLengthLessEight) {
  // A tiny compressed file: only L - 8 inflated bytes count, whatever the stream holds.
  Bytes body(1000, 0xAB);
  Bytes z = Zlib(body);
  ScratchDir dir;
  auto path = dir / "tiny.swf";
  WriteFile(path, File8("CWS", 6, 1008, z));
  vd::File f(path, vd::OpenMode::Read, vd::Share::DenyWrite);
  EXPECT_EQ(vd::OpenSWFBody(f, true).size(), z.size());
}

}  // namespace
