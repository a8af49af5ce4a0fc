// The control when the engine fails under it: a fault while loading or playing closes the
// movie, reports ready state 3 and shows the players' message from the message loop, and
// the control goes on to play the next movie; movies over each resource budget play what
// fits (or are refused) and leave the control usable.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <new>
#include <optional>
#include <span>

#include "Fixtures.h"
#include "SWFWriter.h"
#include "SWFlash.h"
#include "ui/Application.h"
#include "ui/Form.h"

using namespace fixtures;
using namespace swfw;
using ui::CreateForm;
using ui::TFormPtr;

namespace {

// Stands in for an engine that runs out of memory: the host seams it calls throw.
struct Thrower : flash::ImageDecoder, flash::FSCommandSink {
  std::optional<flash::Bitmap> decodeJpeg(std::span<const uint8_t>) override { throw std::bad_alloc(); }
  void fsCommand(const std::string&, const std::string&) override { throw std::bad_alloc(); }
};

class FaultyFlash : public TSWFlash {
 public:
  using TSWFlash::TSWFlash;
  bool failImages = false, failCommands = false;

 protected:
  flash::Hosts EngineHosts() override {
    flash::Hosts h = TSWFlash::EngineHosts();
    if (failImages) h.images = &FThrower;
    if (failCommands) h.fscommands = &FThrower;
    return h;
  }

 private:
  Thrower FThrower;
};

struct FaultForm : ui::TForm {
  FaultForm() : TForm({.Caption = L"fault", .ClientWidth = 200, .ClientHeight = 200}) {
    TSWFlashArgs a;
    a.Width = 100;
    a.Height = 100;
    flash = ui::Make<FaultyFlash>(this, a);
    flash->OnReadyStateChange = [this](int s) { states.push_back(s); };
  }
  FaultyFlash* flash;
  std::vector<int> states;
};

Bytes DoAction(const Bytes& records) {
  Bytes b = records;
  b.push_back(0);
  return b;
}

Bytes FSCommand(const std::string& cmd) {
  ByteWriter op;
  op.str("FSCommand:" + cmd).str("");
  return ActionRecord(0x83, op.take());
}

// A movie whose second frame calls an fscommand while it plays.
Bytes CommandOnFrameOne() {
  SWFWriter m(8, 2000, 2000, 30);
  m.showFrame();
  m.tag(12, DoAction(FSCommand("go")));
  m.showFrame();
  m.showFrame();
  m.end();
  return m.finish();
}

// A movie with one JPEG image: loading it hands the data to the image decoder.
Bytes ImageMovie() {
  SWFWriter m(8, 2000, 2000, 12);
  m.tag(21, Bytes{1, 0, 0xFF, 0xD8, 0xFF, 0xD9});
  m.placeObject2(1, 1);
  m.showFrame();
  m.end();
  return m.finish();
}

Bytes Square(uint16_t id, int32_t size, Color c) {
  ShapeBuilder s(3);
  s.rect(0, 0, size, size, s.addFill(Fill::Solid(c)));
  return s.defineShapeBody(id, Rect(0, size, 0, size));
}

// A lossless bitmap (32-bit, zlib) of opaque white.
Bytes LosslessBitmap(uint16_t id, uint16_t w, uint16_t h) {
  Bytes px(size_t(w) * h * 4, 0xFF);
  uLongf n = compressBound(uLong(px.size()));
  Bytes z(n);
  compress(z.data(), &n, px.data(), uLong(px.size()));
  z.resize(n);
  ByteWriter b;
  b.u16(id).u8(5).u16(w).u16(h).bytes(z);
  return b.take();
}

// A movie that reaches every budget a test can lower: shapes with edges, a bitmap, sprites
// nested four deep, many instances, masks, frames, and a frame script that loops forever.
Bytes BusyMovie() {
  SWFWriter m(8, 2000, 2000, 30);
  m.tag(kDefineShape3, Square(1, 400, {255, 0, 0}));
  m.tag(36, LosslessBitmap(2, 4, 4));
  auto spriteOf = [](uint16_t id, uint16_t inner) {
    ByteWriter body;
    body.u16(id).u16(1);
    for (uint16_t d = 1; d <= 3; ++d) {
      ByteWriter p;
      p.u8(d == 1 ? 0x42 : 0x02).u16(d).u16(inner);
      if (d == 1) p.u16(2);
      Bytes pb = p.take();
      body.u16(uint16_t(kPlaceObject2 << 6 | pb.size())).bytes(pb);
    }
    body.u16(uint16_t(kShowFrame << 6)).u16(0);
    return body.take();
  };
  for (uint16_t id = 3; id < 7; ++id) m.tag(kDefineSprite, spriteOf(id, id == 3 ? 1 : id - 1));
  m.placeObject2(1, 6);
  m.placeObject2(2, 2);
  m.placeObject2(3, 1, nullptr, nullptr, -1, false, {}, 5);
  m.placeObject2(4, 6);
  // ActionJump back onto itself: a script that never ends on its own.
  m.tag(12, DoAction({0x99, 0x02, 0x00, 0xFB, 0xFF}));
  for (int f = 0; f < 5; ++f) m.showFrame();
  m.end();
  return m.finish();
}

class EngineFaultTest : public ::testing::Test {
 protected:
  TFormPtr<FaultForm> f = CreateForm<FaultForm>();
  FaultyFlash& c = *f->flash;
  std::vector<std::wstring> boxes;

  void SetUp() override {
    ui::Application().ErrorBox = [this](const std::wstring& m) { boxes.push_back(m); };
    f->Show();
  }
  void TearDown() override { ui::Application().ErrorBox = nullptr; }

  // The control is still usable: a sound movie loads and draws.
  void ExpectUsable() {
    TempFile good(MovingSquareMovie(4));
    f->states.clear();
    c.SetMovie(good.Path());
    EXPECT_EQ(f->states, (std::vector<int>{3, 4}));
    EXPECT_EQ(c.TotalFrames(), 4);
    EXPECT_EQ(Pixel(c, 38, 70), 0x0000FFu) << "the movie's triangle draws";
  }
};

TEST_F(EngineFaultTest, AFaultWhileLoadingClosesTheMovieAndShowsTheMessage) {
  c.failImages = true;
  TempFile movie(ImageMovie());
  c.SetMovie(movie.Path());
  EXPECT_EQ(c.TotalFrames(), 0);
  EXPECT_TRUE(boxes.empty()) << "never from inside the caller's SetMovie";
  ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 3000));
  EXPECT_EQ(boxes, std::vector<std::wstring>{movie.Path() + L" 不是有效的Flash文件"});
  EXPECT_EQ(f->states, (std::vector<int>{3, 3}));
  EXPECT_EQ(c.ReadyState(), TSWFlash::rsLoading);
  c.failImages = false;
  ExpectUsable();
}

TEST_F(EngineFaultTest, AFaultWhilePlayingClosesTheMovieAndShowsTheMessageOnce) {
  c.failCommands = true;
  TempFile movie(CommandOnFrameOne());
  c.SetMovie(movie.Path());
  ASSERT_EQ(f->states, (std::vector<int>{3, 4}));
  ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 3000));
  PumpFor(200);
  EXPECT_EQ(boxes, std::vector<std::wstring>{movie.Path() + L" 不是有效的Flash文件"});
  EXPECT_EQ(f->states, (std::vector<int>{3, 4, 3}));
  EXPECT_EQ(c.TotalFrames(), 0);
  EXPECT_FALSE(c.Playing());
  c.failCommands = false;
  ExpectUsable();
}

TEST_F(EngineFaultTest, ANewMovieBeforeTheReportWinsOverIt) {
  c.failImages = true;
  TempFile bad(ImageMovie());
  c.SetMovie(bad.Path());
  c.failImages = false;
  ExpectUsable();  // set before the message loop ran
  PumpFor(200);
  EXPECT_TRUE(boxes.empty()) << "the fault belonged to a movie already replaced";
  EXPECT_EQ(c.TotalFrames(), 4);
}

// Each budget lowered under a movie that exceeds it: what fits plays, nothing crashes, no
// message, and the control takes the next movie.
TEST_F(EngineFaultTest, MoviesOverEachResourceBudgetPlayWhatFits) {
  struct Case {
    const char* name;
    void (*lower)(flash::Limits&);
  } cases[] = {
      {"body bytes", [](flash::Limits& l) { l.maxBodyBytes = 200; }},
      {"characters", [](flash::Limits& l) { l.maxCharacters = 2; }},
      {"tags", [](flash::Limits& l) { l.maxTags = 5; }},
      {"frames", [](flash::Limits& l) { l.maxFramesPerTimeline = 2; }},
      {"edges", [](flash::Limits& l) { l.maxEdgesPerShape = 2; }},
      {"bitmap pixels", [](flash::Limits& l) { l.maxBitmapPixelsTotal = 4; }},
      {"bitmap side", [](flash::Limits& l) { l.maxBitmapSide = 2; }},
      {"nesting", [](flash::Limits& l) { l.maxNesting = 1; }},
      {"display objects", [](flash::Limits& l) { l.maxDisplayObjects = 5; }},
      {"tags per tick", [](flash::Limits& l) { l.maxTagsPerTick = 3; }},
      {"actions per tick", [](flash::Limits& l) { l.maxActionsPerTick = 100; }},
      {"queued actions", [](flash::Limits& l) { l.maxQueuedActions = 0; }},
  };
  TempFile movie(BusyMovie());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    flash::Limits limits;
    k.lower(limits);
    c.SetEngineLimits(limits);
    f->states.clear();
    c.SetMovie(movie.Path());
    ASSERT_FALSE(f->states.empty());
    EXPECT_EQ(f->states[0], 3);
    PumpFor(150);  // a few ticks and paints
    (void)Pixels(c);
    EXPECT_TRUE(boxes.empty());
    c.SetEngineLimits(flash::Limits{});
    ExpectUsable();
  }
}

}  // namespace
