// Loading: header forms, damaged and truncated movies, unknown tags, frame counts.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "flash/GifDecoder.h"
#include "flash/Loader.h"
#include "flash/Player.h"

using namespace flash;
using namespace swftest;

namespace {

// Builds a two-frame movie. Frame 0 sets the background and places character 1 at depth 1. Frame 1
// defines character 2 and places it at depth 2, translated by (100, 200). Several tests depend on
// this shape: the truncation test cuts into the second definition, and the compression test looks
// for char=2 after going to frame 1.
MovieW twoRectMovie() {
  MovieW m;
  m.add(background({10, 20, 30, 255}));
  m.add(defineRect(1, {0, 2000, 0, 1000}, {255, 0, 0, 255}));
  m.add(place({.depth = 1, .character = 1}));
  m.frame();
  m.add(defineRect(2, {0, 500, 0, 500}, {0, 255, 0, 255}, 3));
  m.add(place({.depth = 2, .character = 2, .matrix = Matrix::translate(100, 200)}));
  m.frame();
  return m;
}

// Matches a substring against every warning, so tests pin a phrase rather than the full message
// text.
bool hasWarning(const Player& p, const std::string& part) {
  for (auto& w : p.warnings())
    if (w.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

// The rate field is 8.8 fixed point: the high byte 0x0C gives 12 and the low byte 0x80 gives
// 128/256 = 0.5, so 12.5. TotalFrames is 2 because twoRectMovie calls frame() twice. After load,
// the player sits on frame 0 and is playing.
TEST(Load, UncompressedHeaderFields) {
  MovieW m = twoRectMovie();
  m.version = 6;
  m.rate = 0x0C80;  // 12.5 fps
  Player p;
  std::string err;
  ASSERT_TRUE(p.load(m.build(), &err)) << err;
  EXPECT_TRUE(p.warnings().empty());
  EXPECT_EQ(p.Version(), 6);
  EXPECT_FLOAT_EQ(p.FrameRate(), 12.5f);
  EXPECT_EQ(p.StageRect().xmax, 11000);
  EXPECT_EQ(p.StageRect().ymax, 8000);
  EXPECT_EQ(p.TotalFrames(), 2);
  EXPECT_EQ(p.BackgroundColor(), (RGBA{10, 20, 30, 255}));
  EXPECT_EQ(p.FrameNum(), 0);
  EXPECT_TRUE(p.IsPlaying());
}

// build(false) and build(true) must give the same frame count and the same frame-1 display list.
// The compressed load must also give no warnings.
TEST(Load, CompressedMovieLoadsTheSame) {
  MovieW m = twoRectMovie();
  Player a, b;
  ASSERT_TRUE(a.load(m.build(false)));
  ASSERT_TRUE(b.load(m.build(true)));
  EXPECT_TRUE(b.warnings().empty());
  EXPECT_EQ(a.TotalFrames(), b.TotalFrames());
  a.GotoFrame(1);
  b.GotoFrame(1);
  EXPECT_EQ(a.DisplayListForTest(), b.DisplayListForTest());
  EXPECT_NE(b.DisplayListForTest().find("char=2"), std::string::npos);
}

// A movie with no background tag reports opaque white.
TEST(Load, DefaultBackgroundIsWhite) {
  MovieW m;
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  EXPECT_EQ(p.BackgroundColor(), (RGBA{255, 255, 255, 255}));
}

// name becomes the test-name suffix, bytes is the input given to load, and errorPart is a
// substring the error text must contain.
struct RefuseCase {
  const char* name;
  Bytes bytes;
  const char* errorPart;
};

class LoadRefuses : public testing::TestWithParam<RefuseCase> {};

// On refusal, the player must stay empty. TotalFrames is 0, and neither Tick nor GotoFrame(3)
// moves FrameNum off 0.
TEST_P(LoadRefuses, WithError) {
  Player p;
  std::string err;
  EXPECT_FALSE(p.load(GetParam().bytes, &err));
  EXPECT_NE(err.find(GetParam().errorPart), std::string::npos) << err;
  EXPECT_EQ(p.TotalFrames(), 0);
  p.Tick();  // harmless without a movie
  p.GotoFrame(3);
  EXPECT_EQ(p.FrameNum(), 0);
}

// Overwrites the first signature byte. With 'Z', a valid movie is refused with an error naming
// ZWS.
static Bytes withSig(char a, Bytes b) {
  b[0] = (uint8_t)a;
  return b;
}
// Writes n little-endian into bytes 4 to 7, the header's stated file length. For example, n = 300
// = 0x12C gives b[4] = 0x2C, b[5] = 0x01, b[6] = 0 and b[7] = 0. The input needs at least 8 bytes.
static Bytes statedLength(uint32_t n, Bytes b) {
  b[4] = n & 255;
  b[5] = (n >> 8) & 255;
  b[6] = (n >> 16) & 255;
  b[7] = n >> 24;
  return b;
}

// header_cut states a length of 10 but supplies only 9 bytes, one of them past the length field,
// so the header cannot be complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRefuses,
    testing::Values(RefuseCase{"empty", {}, "too short"},
                    RefuseCase{"not_swf", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0},
                               "signature"},
                    RefuseCase{"zws", withSig('Z', twoRectMovie().build()), "ZWS"},
                    RefuseCase{"length_zero", statedLength(0, twoRectMovie().build()), "length"},
                    RefuseCase{"header_cut", Bytes{'F', 'W', 'S', 8, 10, 0, 0, 0, 0x78}, "header"}),
    [](const auto& info) { return std::string(info.param.name); });

// Appends a long-form tag record whose stated length runs past the file. Loading must still
// succeed with a warning. The frame and the placement before that tag survive.
TEST(Load, TagLengthBeyondFileIsSkippedWithWarning) {
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(place({.depth = 1, .character = 1}));
  m.frame();
  Bytes bytes = m.build(false, false);
  // A tag claiming 1000 bytes where only 3 follow.
  W w;
  // 2 << 6 | 0x3F is 191: tag code 2 with all six low length bits set, which means a 32-bit length
  // follows.
  w.u16(2 << 6 | 0x3F).u32(1000).u8(1).u8(2).u8(3);
  bytes.insert(bytes.end(), w.b.begin(), w.b.end());
  // The stated file length is rewritten to cover the appended bytes, so the loader reaches the bad
  // tag instead of stopping at the old end.
  bytes = statedLength((uint32_t)bytes.size(), bytes);
  Player p;
  ASSERT_TRUE(p.load(bytes));
  EXPECT_TRUE(hasWarning(p, "claims 1000 bytes")) << testing::PrintToString(p.warnings());
  EXPECT_EQ(p.TotalFrames(), 1);
  EXPECT_NE(p.DisplayListForTest().find("char=1"), std::string::npos);
}

// The first two bytes of the defineRect record are dropped because tag() writes its own record
// header for code 2. The last six bytes are cut, so the shape body ends early.
TEST(Load, DamagedTagBodyIsSkippedAndTheRestLoads) {
  MovieW m;
  // A DefineShape whose records are cut: the reader hits the tag's bound.
  Bytes shape = defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255});
  Bytes body(shape.begin() + 2, shape.end() - 6);
  m.add(tag(2, body));
  m.add(defineRect(2, {0, 100, 0, 100}, {0, 0, 255, 255}));
  m.add(place({.depth = 1, .character = 1}));
  m.add(place({.depth = 2, .character = 2}));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  EXPECT_TRUE(hasWarning(p, "DefineShape (code 2)")) << testing::PrintToString(p.warnings());
  EXPECT_TRUE(hasWarning(p, "character 1 is not defined"));
  std::string dl = p.DisplayListForTest();
  // The trailing space keeps "char=1" from matching a longer id.
  EXPECT_EQ(dl.find("char=1 "), std::string::npos);
  EXPECT_NE(dl.find("char=2 "), std::string::npos);
}

// Thirty bytes are cut from the end without updating the stated length. Load still succeeds with
// warnings and keeps character 1 from frame 0.
TEST(Load, TruncatedFileLoadsWhatItCan) {
  MovieW m = twoRectMovie();
  Bytes full = m.build();
  // Cut inside the second frame's DefineShape3: the first frame survives.
  Bytes cut(full.begin(), full.begin() + (long)full.size() - 30);
  Player p;
  ASSERT_TRUE(p.load(cut));
  EXPECT_FALSE(p.warnings().empty());
  EXPECT_GE(p.TotalFrames(), 1);
  EXPECT_NE(p.DisplayListForTest().find("char=1"), std::string::npos);
  // This has no expectation: ticking through the shortened movie only has to run without failing.
  for (int i = 0; i < 5; ++i) p.Tick();
}

// shortOne's stated length covers one frame. Everything in full after its first 8 bytes is
// appended, and the loader must ignore it, giving one frame.
TEST(Load, BytesPastTheStatedLengthAreIgnored) {
  MovieW m = twoRectMovie();
  Bytes full = m.build();
  MovieW first;
  first.add(defineRect(1, {0, 2000, 0, 1000}, {255, 0, 0, 255}));
  first.add(place({.depth = 1, .character = 1}));
  first.frame();
  Bytes shortOne = first.build(false, false);
  // Stated length covers only the first frame; the rest of the bytes are garbage frames.
  Bytes bytes = shortOne;
  bytes.insert(bytes.end(), full.begin() + 8, full.end());
  Player p;
  ASSERT_TRUE(p.load(bytes));
  EXPECT_EQ(p.TotalFrames(), 1);
}

// The compressed body loses its last 10 bytes. Either outcome is accepted: a load with warnings,
// or a refusal with a non-empty error.
TEST(Load, CorruptCompressedBodyUsesWhatInflated) {
  MovieW m = twoRectMovie();
  Bytes c = m.build(true);
  c.resize(c.size() - 10);
  Player p;
  std::string err;
  bool ok = p.load(c, &err);
  if (ok) {
    EXPECT_FALSE(p.warnings().empty());
  } else {
    EXPECT_FALSE(err.empty());
  }
}

// loadMovie is called directly so the Movie's tag lists can be inspected. Code 200 is kept in
// unknownTags with its 3-byte body. Code 14 goes to soundTags instead. Neither adds a warning.
TEST(Load, UnknownTagsAreKeptWithoutWarnings) {
  MovieW m;
  m.add(tag(200, {1, 2, 3}));
  m.add(tag(14, {9, 9}));  // DefineSound: kept for the sound seam
  m.frame();
  std::vector<std::string> warnings;
  std::string err;
  auto movie = loadMovie(m.build(), LoadOptions{}, warnings, err);
  ASSERT_TRUE(movie);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(movie->unknownTags.size(), 1u);
  EXPECT_EQ(movie->unknownTags[0].code, 200);
  EXPECT_EQ(movie->unknownTags[0].body.size(), 3u);
  ASSERT_EQ(movie->soundTags.size(), 1u);
}

// Each label records the frame it appears in. "start" lands on frame 0; "end" lands on frame 2
// after two frame() calls. DoAction bodies are kept as raw bytes in their frame's actions.
TEST(Load, FrameLabelsAndActionsAreKeptPerFrame) {
  MovieW m;
  m.add(frameLabel("start"));
  m.add(tag(12, {0x07, 0x00}));  // DoAction: Stop, End
  m.frame();
  m.frame();
  m.add(frameLabel("end"));
  m.frame();
  std::vector<std::string> warnings;
  std::string err;
  auto movie = loadMovie(m.build(), LoadOptions{}, warnings, err);
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->root.labels.size(), 2u);
  EXPECT_EQ(movie->root.labels[0].frame, 0);
  EXPECT_EQ(movie->root.labels[0].name, "start");
  EXPECT_EQ(movie->root.labels[1].frame, 2);
  ASSERT_EQ(movie->root.frames[0].actions.size(), 1u);
  EXPECT_EQ(movie->root.frames[0].actions[0][0], 0x07);
}

// TotalFrames: the frames present (ShowFrame tags, plus trailing commands cut before their
// ShowFrame), capped by the header's count when that is smaller; at least 1.
struct FramesCase {
  // header is the count written to the header, showFrames the number of ShowFrame tags, and
  // trailingPlace adds one PlaceObject after the last ShowFrame.
  const char* name;
  int header;
  int showFrames;
  bool trailingPlace;
  int expected;
};

class TotalFrames : public testing::TestWithParam<FramesCase> {};

// Each frame places character 1 at a fresh depth. The optional trailing placement uses depth 100,
// after the last frame() call.
TEST_P(TotalFrames, Reconciled) {
  const auto& c = GetParam();
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  for (int i = 0; i < c.showFrames; ++i) {
    m.add(place({.depth = (uint16_t)(i + 1), .character = 1}));
    m.frame();
  }
  if (c.trailingPlace) m.add(place({.depth = 100, .character = 1}));
  m.frameCount = c.header;
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  EXPECT_EQ(p.TotalFrames(), c.expected);
}

// header_zero gives 4, so a zero count is not treated as a cap. nothing_at_all gives 1 from the
// minimum. In trailing_commands, 2 ShowFrames plus the cut-off placement make 3 frames present,
// below the header's 5.
INSTANTIATE_TEST_SUITE_P(Cases, TotalFrames,
                         testing::Values(FramesCase{"agree", 3, 3, false, 3},
                                         FramesCase{"header_larger", 10, 3, false, 3},
                                         FramesCase{"header_smaller", 2, 5, false, 2},
                                         FramesCase{"header_zero", 0, 4, false, 4},
                                         FramesCase{"no_showframe", 1, 0, false, 1},
                                         FramesCase{"nothing_at_all", 0, 0, false, 1},
                                         FramesCase{"trailing_commands", 5, 2, true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Players keep separate state. Moving pa to frame 1 leaves pb on frame 0, and pb's character 7
// never appears in pa's display list.
TEST(Load, TwoPlayersSideBySide) {
  MovieW a = twoRectMovie();
  MovieW b;
  b.add(defineRect(7, {0, 100, 0, 100}, {1, 2, 3, 255}));
  b.add(place({.depth = 3, .character = 7}));
  b.frame();
  Player pa, pb;
  ASSERT_TRUE(pa.load(a.build()));
  ASSERT_TRUE(pb.load(b.build()));
  pa.GotoFrame(1);
  EXPECT_EQ(pa.FrameNum(), 1);
  EXPECT_EQ(pb.FrameNum(), 0);
  EXPECT_NE(pb.DisplayListForTest().find("char=7"), std::string::npos);
  EXPECT_EQ(pa.DisplayListForTest().find("char=7"), std::string::npos);
}

// decodeGif signals damage by returning no value. Each case that decodes must give a 1-pixel-wide
// image with one pixel of the listed colour.
TEST(LoadedPictures, GifFirstImageDecodesAndDamageYieldsNothing) {
  using B = std::vector<uint8_t>;
  const B head87 = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  const B gce = {0x21, 0xF9, 4, 1, 0, 0, 0, 0};  // index 0 transparent
  const B image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
  auto join = [](std::initializer_list<B> parts) {
    B out;
    for (const B& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // head89 differs from head87 only in the version character at index 4.
  B head89 = head87;
  head89[4] = '9';
  struct {
    const char* name;
    B data;
    bool decodes;
    uint32_t pixel;
  } cases[] = {
      {"87a, one white pixel", join({head87, image}), true, 0xFFFFFFFFu},
      {"89a, transparent index", join({head89, gce, image}), true, 0u},
      {"cut in the image data", join({head87, B(image.begin(), image.begin() + 12)}), false, 0},
      {"no image before the trailer", join({head87, B{0x3B}}), false, 0},
      {"zero size", join({B(head87.begin(), head87.begin() + 6), B{0, 0, 1, 0, 0, 0, 0}, image}), false, 0},
      {"not a GIF", B{'G', 'I', 'F', '8', '8', 'a'}, false, 0},
  };
  const flash::Limits limits;
  for (auto& c : cases) {
    auto bm = flash::decodeGif(c.data, limits);
    ASSERT_EQ(bm.has_value(), c.decodes) << c.name;
    if (!bm) continue;
    ASSERT_EQ(bm->width, 1) << c.name;
    ASSERT_EQ(bm->pixels.size(), 1u) << c.name;
    EXPECT_EQ(bm->pixels[0], c.pixel) << c.name;
  }
  // A maxBitmapSide of 0 puts even a 1x1 image over the cap, so decoding yields nothing.
  flash::Limits small;
  small.maxBitmapSide = 0;
  EXPECT_FALSE(flash::decodeGif(join({head87, image}), small)) << "over the size cap";
}

// loadContent turns a GIF into a one-frame movie with the version passed in (6). The stage is 20
// twips wide for the 1-pixel image, and frame 0 holds one command. The bitmap is character 1.
TEST(LoadedPictures, PictureBecomesOneFrameMovieAndOtherDataIsRefused) {
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF,
                                    0xFF, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44,
                                    0x01, 0, 0x3B};
  flash::LoadOptions opts;
  std::vector<std::string> warnings;
  std::string error;
  auto movie = flash::loadContent(gif, opts, 6, warnings, error);
  ASSERT_TRUE(movie) << error;
  EXPECT_EQ(movie->version, 6);
  EXPECT_EQ(movie->stage.xmax, 20);
  ASSERT_EQ(movie->root.frames.size(), 1u);
  ASSERT_EQ(movie->root.frames[0].commands.size(), 1u);
  const auto* bitmap = movie->findAs<flash::BitmapChar>(1, flash::CharKind::Bitmap);
  ASSERT_TRUE(bitmap && bitmap->bitmap);
  EXPECT_EQ(bitmap->bitmap->width, 1);
  // JPEG without a decoder, text, and nothing at all: refused with a reason.
  for (std::vector<uint8_t> data : {std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 0},
                                    std::vector<uint8_t>{'a', '=', '1'}, std::vector<uint8_t>{}}) {
    // The error is cleared on each pass so a message left from the previous input cannot satisfy
    // the check.
    error.clear();
    EXPECT_FALSE(flash::loadContent(data, opts, 8, warnings, error));
    EXPECT_FALSE(error.empty());
  }
}
