// The harness's own parts: the TOML subset, the script detection and the comparison rule.
// A fault here would silently misreport fidelity, so each gets its table of cases.
#include <gtest/gtest.h>

#include <functional>

#include "SWFWriter.h"
#include "tests/fidelity/Compare.h"
#include "tests/fidelity/InputScript.h"
#include "tests/fidelity/SocketScript.h"
#include "tests/fidelity/TagScan.h"
#include "tests/fidelity/Toml.h"

namespace fidelity {
namespace {

using P = TomlDoc;

TEST(Toml, ReadsTheSubsetTestDescriptionsUse) {
  const char* text = R"(# leading comment
num_frames = 30
image_comparisons."output.01".trigger = 2

[image_comparisons.output]
tolerance = 3   # trailing comment
known_failure = true

[[image_comparisons."output.02".checks]]
tolerance = 128
max_outliers = 1_000

[[image_comparisons."output.02".checks]]
tolerance = 16

[player_options]
with_renderer = { optional = false, quality = "low" }
viewport_dimensions = { width = 200, height = 150, scale_factor = 1.5 }

[default_fonts]
sans = ["Noto Sans",
        'Other']
)";
  TomlDoc d;
  std::string err;
  ASSERT_TRUE(d.parse(text, &err)) << err;
  EXPECT_EQ(d.integer("num_frames"), 30);
  EXPECT_EQ(d.integer(P::path({"image_comparisons", "output.01", "trigger"})), 2);
  EXPECT_EQ(d.integer(P::path({"image_comparisons", "output", "tolerance"})), 3);
  EXPECT_EQ(d.boolean(P::path({"image_comparisons", "output", "known_failure"})), true);
  EXPECT_EQ(d.integer(P::path({"image_comparisons", "output.02", "checks", "0", "max_outliers"})), 1000);
  EXPECT_EQ(d.integer(P::path({"image_comparisons", "output.02", "checks", "1", "tolerance"})), 16);
  EXPECT_EQ(d.string(P::path({"player_options", "with_renderer", "quality"})), "low");
  EXPECT_EQ(d.boolean(P::path({"player_options", "with_renderer", "optional"})), false);
  EXPECT_EQ(d.string(P::path({"default_fonts", "sans", "1"})), "Other");
  const auto names = d.children("image_comparisons");
  EXPECT_EQ(names, (std::vector<std::string>{"output", "output.01", "output.02"}));
  EXPECT_EQ(d.children(P::path({"image_comparisons", "output.02", "checks"})),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_FALSE(d.integer(P::path({"player_options", "with_renderer", "quality"})));
}

TEST(Toml, RejectsWhatItDoesNotKnowWithTheLine) {
  const struct {
    const char* text;
    const char* where;
  } cases[] = {
      {"a = 1\nb = \n", "line 2"},
      {"a = \"open\n", "line 1"},
      {"[table\n", "line 1"},
      {"a = 1 2\n", "line 1"},
      {"a = { b = 1\n", "line 1"},
      {"a = what\n", "line 1"},
  };
  for (const auto& c : cases) {
    TomlDoc d;
    std::string err;
    EXPECT_FALSE(d.parse(c.text, &err)) << c.text;
    EXPECT_NE(err.find(c.where), std::string::npos) << c.text << " -> " << err;
  }
}

swfw::Bytes Movie(const std::function<void(swfw::SWFWriter&)>& body, bool compressed = false) {
  swfw::SWFWriter w(8, 2000, 2000, 12);
  body(w);
  w.showFrame();
  w.end();
  return w.finish(compressed);
}

swfw::Bytes TagBytes(uint16_t code, const swfw::Bytes& body) {
  swfw::ByteWriter w;
  w.u16(uint16_t(code << 6 | 63)).u32(uint32_t(body.size())).bytes(body);
  return w.take();
}

TEST(TagScan, FindsEveryWayAMovieRunsScripts) {
  const swfw::Bytes doAction = {0x07, 0x00};  // stop, end
  swfw::ByteWriter sprite;
  sprite.u16(5).u16(1).bytes(TagBytes(swfw::kDoAction, doAction)).bytes(TagBytes(0, {}));
  const swfw::Bytes button2Actions = {1, 0, 0, 5, 0, 0, 0, 0, 0, 0x07, 0};
  const swfw::Bytes button2Plain = {1, 0, 0, 0, 0, 0};
  // DefineButton: one record (flags, id, depth, empty matrix), end, then actions or not.
  const swfw::Bytes button1Actions = {1, 0, 0x08, 2, 0, 1, 0, 0x00, 0, 0x07, 0};
  const swfw::Bytes button1Plain = {1, 0, 0x08, 2, 0, 1, 0, 0x00, 0, 0};
  const struct {
    const char* name;
    swfw::Bytes movie;
    bool scripts;
  } cases[] = {
      {"shapes only", Movie([](auto&) {}), false},
      {"frame action", Movie([&](auto& w) { w.tag(swfw::kDoAction, doAction); }), true},
      {"compressed frame action", Movie([&](auto& w) { w.tag(swfw::kDoAction, doAction); }, true), true},
      {"init action", Movie([&](auto& w) { w.tag(59, {5, 0, 0}); }), true},
      {"action inside a sprite", Movie([&](auto& w) { w.tag(swfw::kDefineSprite, sprite.data()); }), true},
      {"button2 with actions", Movie([&](auto& w) { w.tag(34, button2Actions); }), true},
      {"button2 without", Movie([&](auto& w) { w.tag(34, button2Plain); }), false},
      {"button1 with actions", Movie([&](auto& w) { w.tag(7, button1Actions); }), true},
      {"button1 without", Movie([&](auto& w) { w.tag(7, button1Plain); }), false},
      {"clip actions", Movie([](auto& w) { w.tag(swfw::kPlaceObject2, {0x82, 1, 0, 1, 0}); }), true},
      {"ABC", Movie([](auto& w) { w.tag(82, {0, 0, 0, 0}); }), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TagScanResult r = scanMovie(c.movie);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.needsScripts, c.scripts);
  }
}

TEST(TagScan, DamagedMoviesGiveAnError) {
  const swfw::Bytes good = Movie([](auto& w) { w.tag(swfw::kDoAction, {0, 0, 0, 0}); });
  // good ends with DoAction (2+4 bytes), ShowFrame (2), End (2).
  const swfw::Bytes cutInTag(good.begin(), good.end() - 6);
  swfw::Bytes hugeTag(good.begin(), good.end() - 2);
  hugeTag.insert(hugeTag.end(), {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x7F});
  swfw::Bytes cutZlib = Movie([](auto&) {}, true);
  cutZlib.resize(12);
  const struct {
    const char* name;
    swfw::Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", {'F', 'W', 'S'}},
      {"not a movie", swfw::Bytes(40, 'x')},
      {"tag cut short", cutInTag},
      {"tag longer than the file", hugeTag},
      {"compressed body cut short", cutZlib},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TagScanResult r = scanMovie(c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
  }
  // A missing End tag is common in the wild and not an error.
  EXPECT_TRUE(scanMovie(swfw::Bytes(good.begin(), good.end() - 2)).ok);
}

vdnative::RgbaImage Solid(int w, int h, uint8_t v) {
  return {w, h, std::vector<uint8_t>(size_t(w) * h * 4, v)};
}

TEST(Compare, CountsOutlierBytesPerCheck) {
  vdnative::RgbaImage ref = Solid(4, 2, 100), got = Solid(4, 2, 100);
  got.at(0, 0)[0] = 110;  // one byte 10 off
  got.at(1, 0)[1] = 104;  // one byte 4 off
  got.at(2, 1)[2] = 103;
  got.at(2, 1)[3] = 103;  // two bytes 3 off, same pixel
  const struct {
    std::vector<Check> checks;
    bool pass;
    int64_t differing;
  } cases[] = {
      {{{3, 0}}, false, 2},
      {{{3, 2}}, true, 2},
      {{{2, 3}}, false, 3},
      {{{2, 4}}, true, 3},
      {{{0, 4}, {5, 1}}, true, 3},
      {{{0, 4}, {3, 1}}, false, 3},
      {{{10, 0}}, true, 0},
  };
  for (const auto& c : cases) {
    const Comparison r = compare(ref, got, c.checks);
    EXPECT_EQ(r.pass, c.pass);
    EXPECT_EQ(r.differingPixels, c.differing);
  }
  const Comparison sized = compare(ref, Solid(2, 4, 100), {{255, 1000}});
  EXPECT_FALSE(sized.pass);
  EXPECT_EQ(sized.share(), 1.0);
  const vdnative::RgbaImage side = sideBySide(ref, Solid(3, 3, 0), 0);
  EXPECT_EQ(side.width, 4 + 3 + 4 + 8);
  EXPECT_EQ(side.height, 3);
}

}  // namespace
}  // namespace fidelity

namespace fidelity {
namespace {

TEST(InputScript, ReadsEventsWithTheirKeysAndPositions) {
  std::vector<InputEvent> ev;
  std::string err;
  ASSERT_TRUE(parseInputScript(R"([
    { "type": "MouseMove", "pos": [10.5, 20] },
    { "type": "MouseDown", "pos": [1, 2], "btn": "Right" },
    { "type": "KeyDown", "key": { "Char": "a" } },
    { "type": "KeyUp", "key": "Tab" },
    { "type": "KeyDown", "key": { "Numpad": "1" } },
    { "type": "KeyDown", "key": { "Char": "\"" } },
    { "type": "TextInput", "codepoint": "\u0105" },
    { "type": "TextControl", "code": "Paste" },
    { "type": "SetClipboardText", "text": "x\ny" },
    { "type": "MouseWheel", "lines": -1 },
    { "type": "Wait" },
    { "type": "FocusLost" },
    { "type": "FocusGained" },
    { "type": "MouseWheel", "pixels": 40 }
  ])", ev, &err)) << err;
  ASSERT_EQ(ev.size(), 14u);
  EXPECT_EQ(ev[0].kind, InputEvent::MouseMove);
  EXPECT_DOUBLE_EQ(ev[0].x, 10.5);
  EXPECT_DOUBLE_EQ(ev[0].y, 20);
  EXPECT_FALSE(ev[1].leftButton);
  struct {
    size_t i;
    int code;
    uint32_t ascii;
  } keys[] = {{2, 65, 'a'}, {3, 9, 9}, {4, 97, '1'}, {5, 222, '"'}};
  for (const auto& k : keys) {
    EXPECT_EQ(ev[k.i].keyCode, k.code) << k.i;
    EXPECT_EQ(ev[k.i].ascii, k.ascii) << k.i;
  }
  EXPECT_EQ(ev[3].kind, InputEvent::KeyUp);
  EXPECT_EQ(ev[6].codepoint, 0x105u);
  EXPECT_EQ(ev[7].text, "Paste");
  EXPECT_EQ(ev[8].text, "x\ny");
  EXPECT_EQ(ev[9].kind, InputEvent::MouseWheel);
  EXPECT_EQ(ev[9].wheelLines, -1);
  EXPECT_DOUBLE_EQ(ev[9].x, 1) << "the wheel turns where the pointer last went";
  EXPECT_DOUBLE_EQ(ev[9].y, 2);
  EXPECT_EQ(ev[10].kind, InputEvent::Wait);
  EXPECT_EQ(ev[11].kind, InputEvent::FocusLost);
  EXPECT_EQ(ev[12].kind, InputEvent::Other) << "the window regaining the keyboard changes nothing";
  EXPECT_EQ(ev[13].kind, InputEvent::Other) << "the player knows no wheel turns but in lines";
}

TEST(InputScript, RejectsWhatItCannotPlay) {
  const char* bad[] = {
      "{}",                                             // not a list
      "[ { \"type\": \"KeyDown\", \"key\": \"Hyper\" } ]",  // unknown key
      "[ { \"type\": \"MouseMove\" } ]",                  // no position
      "[ { \"type\": \"MouseWheel\" } ]",                 // no amount
      "[ { \"type\": \"Teleport\" } ]",                   // unknown event
      "[ { \"type\": \"Wait\" }",                         // cut short
      "[ { \"type\": \"TextInput\", \"codepoint\": \"\\u12\" } ]",
  };
  for (const char* text : bad) {
    std::vector<InputEvent> ev;
    std::string err;
    EXPECT_FALSE(parseInputScript(text, ev, &err)) << text;
    EXPECT_FALSE(err.empty()) << text;
  }
}


TEST(SocketScript, PeerWaitsForTheMoviesBytesThenAnswersAndHangsUp) {
  std::vector<SocketEvent> script;
  std::string err;
  ASSERT_TRUE(parseSocketScript(R"([
    { "type": "Receive", "expected": [104, 105, 0] },
    { "type": "Send", "payload": [111, 107, 0] },
    { "type": "Disconnect" }
  ])", script, &err)) << err;
  ScriptedSocketHost host(script);
  auto link = host.connect("localhost", 8001);
  ASSERT_TRUE(link);
  EXPECT_FALSE(host.connect("localhost", 8001)) << "one connection per script";
  std::vector<uint8_t> got;
  EXPECT_TRUE(link->poll(got));
  EXPECT_TRUE(got.empty()) << "nothing before the movie's message";
  const uint8_t part[] = {104}, rest[] = {105, 0};
  link->send(part);
  EXPECT_TRUE(link->poll(got));
  EXPECT_TRUE(got.empty());
  link->send(rest);
  EXPECT_FALSE(link->poll(got)) << "the peer hangs up after answering";
  EXPECT_EQ(got, (std::vector<uint8_t>{111, 107, 0}));
  EXPECT_TRUE(host.problem().empty());

  ScriptedSocketHost other(script);
  auto wrong = other.connect("", 1);
  const uint8_t bad[] = {120};
  wrong->send(bad);
  got.clear();
  EXPECT_TRUE(wrong->poll(got));
  EXPECT_FALSE(other.problem().empty());
}

TEST(SocketScript, RejectsWhatItCannotPlay) {
  const char* bad[] = {
      R"({})",
      R"([{ "type": "Send" }])",
      R"([{ "type": "Send", "payload": [256] }])",
      R"([{ "type": "Receive", "expected": [1.5] }])",
      R"([{ "type": "Shout" }])",
  };
  for (const char* text : bad) {
    std::vector<SocketEvent> ev;
    std::string err;
    EXPECT_FALSE(parseSocketScript(text, ev, &err)) << text;
    EXPECT_FALSE(err.empty()) << text;
  }
}

}  // namespace
}  // namespace fidelity
