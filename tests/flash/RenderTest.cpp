// The display-list traversal: draw order, composed transforms, masks, blend layers, view.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "TestSupport.h"

using namespace flash;
using namespace swftest;

namespace {

MovieW fourRects() {
  MovieW m;
  for (uint16_t id = 1; id <= 4; ++id)
    m.add(defineRect(id, {0, 100 * id, 0, 100}, {(uint8_t)(id * 50), 0, 0, 255}));
  return m;
}

}  // namespace

TEST(Render, DepthOrderAndComposedTransforms) {
  MovieW m = fourRects();
  m.add(sprite(10, 1,
               {place({.depth = 1,
                       .character = 2,
                       .matrix = Matrix::translate(5, 0),
                       .cxform = CXForm{128, 256, 256, 256, 0, 0, 0, 0}}),
                showFrame(), endTag()}));
  m.add(place({.depth = 9, .character = 1}));
  m.add(place({.depth = 3,
               .character = 10,
               .matrix = Matrix::scale(2, 2),
               .cxform = CXForm{256, 256, 256, 128, 0, 10, 0, 0}}));
  m.frame();
  Stage s(m.build());
  RecordingSink sink = s.render();
  ASSERT_EQ(sink.sequence(), "draw draw");
  // Depth 3 (the sprite's rect, character 2) before depth 9.
  EXPECT_EQ(sink.calls[0].shape->bounds.xmax, 200);
  EXPECT_EQ(sink.calls[0].m, (Matrix{2, 0, 0, 2, 10, 0}));
  const CXForm& cx = sink.calls[0].cx;
  EXPECT_EQ(cx.rMul, 128);
  EXPECT_EQ(cx.aMul, 128);
  EXPECT_EQ(cx.gAdd, 10);
  EXPECT_EQ(sink.calls[1].shape->bounds.xmax, 100);
}

TEST(Render, ClipDepthMasksTheDepthsUpToIt) {
  MovieW m = fourRects();
  m.add(place({.depth = 1, .character = 1, .clipDepth = uint16_t(3)}));
  m.add(place({.depth = 2, .character = 2}));
  m.add(place({.depth = 3, .character = 3}));
  m.add(place({.depth = 4, .character = 4}));
  m.frame();
  Stage s(m.build());
  RecordingSink sink = s.render();
  EXPECT_EQ(sink.sequence(), "begin draw end draw draw pop draw");
  EXPECT_EQ(sink.calls[1].shape->bounds.xmax, 100);  // the mask
  EXPECT_EQ(sink.calls[6].shape->bounds.xmax, 400);  // depth 4, unmasked
}

TEST(Render, NestedMasksAndMaskAtTheEnd) {
  MovieW m = fourRects();
  m.add(place({.depth = 1, .character = 1, .clipDepth = uint16_t(10)}));
  m.add(place({.depth = 2, .character = 2, .clipDepth = uint16_t(3)}));
  m.add(place({.depth = 3, .character = 3}));
  m.add(place({.depth = 5, .character = 4}));
  m.frame();
  Stage s(m.build());
  EXPECT_EQ(s.render().sequence(), "begin draw end begin draw end draw pop draw pop");
}

TEST(Render, BlendModesUseLayers) {
  MovieW m = fourRects();
  m.add(place({.depth = 1, .character = 1, .blend = uint8_t(3)}));  // multiply
  m.add(place({.depth = 2, .character = 2, .blend = uint8_t(1)}));  // normal
  m.add(place({.depth = 3, .character = 3, .cache = true}));
  m.frame();
  Stage s(m.build());
  RecordingSink sink = s.render();
  EXPECT_EQ(sink.sequence(), "push draw popLayer draw draw");
  EXPECT_EQ(sink.calls[0].mode, BlendMode::Multiply);
  EXPECT_NE(dumpDisplayList(s.root.list, 1).find("cache=1"), std::string::npos);
}

TEST(Render, AlphaAndEraseNeedALayerBeneath) {
  MovieW m = fourRects();
  // On the stage: no effect, not drawn. Inside a sprite with the Layer mode: drawn.
  m.add(sprite(10, 1,
               {place({.depth = 1, .character = 1}),
                place({.depth = 2, .character = 2, .blend = uint8_t(11)}),  // alpha
                showFrame(), endTag()}));
  m.add(place({.depth = 1, .character = 3, .blend = uint8_t(12)}));  // erase
  m.add(place({.depth = 2, .character = 10, .blend = uint8_t(2)}));  // layer
  m.frame();
  Stage s(m.build());
  RecordingSink sink = s.render();
  EXPECT_EQ(sink.sequence(), "push draw push draw popLayer popLayer");
  EXPECT_EQ(sink.calls[0].mode, BlendMode::Layer);
  EXPECT_EQ(sink.calls[2].mode, BlendMode::Alpha);
}

TEST(Render, MorphDrawnAtItsRatio) {
  // A morph from a 100-wide to a 300-wide square, placed at ratio 65535.
  W w;
  w.u16(1).rect({0, 100, 0, 100}).rect({0, 300, 0, 300});
  ShapeW a(1, 0);
  a.style(std::make_pair(0, 0), std::nullopt, 1u, std::nullopt).line(100, 0).line(0, 100);
  Bytes ab = a.end();
  ShapeW b(0, 0);
  b.style(std::make_pair(0, 0), std::nullopt, std::nullopt, std::nullopt).line(300, 0).line(0, 300);
  Bytes bb = b.end();
  W styles;
  styles.u8(1).u8(0).rgba({255, 0, 0, 255}).rgba({0, 0, 255, 255}).u8(0);
  w.u32((uint32_t)(styles.b.size() + ab.size())).raw(styles.b).raw(ab).raw(bb);
  MovieW m;
  m.add(tag(46, w.b));
  m.add(place({.depth = 1, .character = 1, .ratio = uint16_t(65535)}));
  m.frame();
  Stage s(m.build());
  RecordingSink sink = s.render();
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_EQ(sink.calls[0].shape->paths[0].edges[0].x, 300);
}

TEST(Render, BitmapPlacedDirectlyIsARectangleOfIt) {
  MovieW m;
  W bm;
  bm.u16(9).u8(5).u16(2).u16(1).raw(zlib({0, 1, 2, 3, 0, 4, 5, 6}));
  m.add(tag(20, bm.b));
  m.add(place({.depth = 1, .character = 9}));
  m.frame();
  Stage s(m.build());
  RecordingSink sink = s.render();
  ASSERT_EQ(sink.calls.size(), 1u);
  const ShapeDef& sh = *sink.calls[0].shape;
  EXPECT_EQ(sh.bounds.xmax, 40);
  EXPECT_EQ(sh.bounds.ymax, 20);
  EXPECT_TRUE(sh.groups[0].fills[0].bitmap);
}

struct ViewCase {
  const char* name;
  int width, height, zoom;
  PointF stageTopLeft;      // where stage twips (0,0) lands, pixels
  PointF stageBottomRight;  // where (11000,8000) lands
};

class ViewMapping : public testing::TestWithParam<ViewCase> {};

TEST_P(ViewMapping, MapsTheStage) {
  const auto& c = GetParam();
  Matrix v = viewMatrix({0, 11000, 0, 8000}, c.width, c.height, c.zoom);
  PointF a = v.apply({0, 0});
  PointF b = v.apply({11000, 8000});
  EXPECT_NEAR(a.x, c.stageTopLeft.x, 1e-3);
  EXPECT_NEAR(a.y, c.stageTopLeft.y, 1e-3);
  EXPECT_NEAR(b.x, c.stageBottomRight.x, 1e-3);
  EXPECT_NEAR(b.y, c.stageBottomRight.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewMapping,
    testing::Values(ViewCase{"same_size", 550, 400, 0, {0, 0}, {550, 400}},
                    ViewCase{"twice", 1100, 800, 0, {0, 0}, {1100, 800}},
                    ViewCase{"letterbox_tall", 550, 800, 0, {0, 200}, {550, 600}},
                    ViewCase{"letterbox_wide", 1100, 400, 0, {275, 0}, {825, 400}},
                    ViewCase{"zoom_50_twice_as_large", 550, 400, 50, {-275, -200}, {825, 600}},
                    ViewCase{"zoom_200_half", 550, 400, 200, {137.5f, 100}, {412.5f, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Render, PlayerRendersBackgroundIntoTheSurface) {
  MovieW m;
  m.add(background({0, 0, 255, 255}));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  std::vector<uint32_t> px(20 * 10, 0);
  Surface surf{px.data(), 20, 10, 20};
  p.Render(surf, View{});
  EXPECT_EQ(px[0], 0xFF0000FFu);
  View v;
  v.background = RGBA{255, 0, 0, 255};
  p.Render(surf, v);
  EXPECT_EQ(px[199], 0xFFFF0000u);
}

// PlaceObject3 filter lists reach the instance and put it in a filtered layer; an opaque
// background fills the instance's box on whole pixels beneath its drawing.
TEST(Render, FiltersAndOpaqueBackground) {
  MovieW m = fourRects();
  // One glow: colour, blur x and y (16.16), strength (8.8), flags (composite, one pass).
  const Bytes glow = {1, 2, 255, 0, 0, 255, 0, 0, 4, 0, 0, 0, 4, 0, 0, 1, 0x21};
  m.add(place({.depth = 1, .character = 1, .filters = glow}));
  m.add(place({.depth = 2,
               .character = 1,
               .matrix = Matrix::translate(10, 0),
               .opaqueBackground = RGBA{0, 255, 0, 128}}));
  m.frame();
  Stage s(m.build());
  const auto& list = s.root.list;
  ASSERT_EQ(list.at(1)->place.filters.size(), 1u);
  const Filter& f = list.at(1)->place.filters[0];
  EXPECT_EQ(f.kind, Filter::Kind::Glow);
  EXPECT_EQ(f.blurX, 4);
  EXPECT_EQ(f.color, (RGBA{255, 0, 0, 255}));
  EXPECT_TRUE(f.compositeSource);
  EXPECT_EQ(f.passes, 1);
  RecordingSink sink = s.render();
  ASSERT_EQ(sink.sequence(), "push draw popLayer draw draw");
  // The background under the identity view: the rect's box (0..100, moved by 10) in
  // twentieths of a device pixel, opaque whatever the alpha given; then the rect itself.
  const DrawCall& bg = sink.calls[3];
  EXPECT_EQ(bg.shape->bounds.xmin, 200);
  EXPECT_EQ(bg.shape->bounds.xmax, 2200);
  EXPECT_EQ(bg.m, Matrix::scale(1.0f / 20, 1.0f / 20));
  EXPECT_EQ(bg.shape->groups[0].fills[0].color, (RGBA{0, 255, 0, 255}));
}

// Nested placements compose with their translation kept on whole twips of the device, so a
// scale that puts an edge a hair from a pixel centre does not decide which side it lands.
struct TwipCase {
  const char* name;
  float parentScale;  // the sprite's vertical scale
  int32_t childY;     // the shape's place inside the sprite, twips
  float expectY;      // composed translation, pixels
};

class NestedTranslation : public testing::TestWithParam<TwipCase> {};

TEST_P(NestedTranslation, LandsOnWholeTwips) {
  const auto& c = GetParam();
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(sprite(2, 1,
               {place({.depth = 1, .character = 1, .matrix = Matrix::translate(0, (float)c.childY)}),
                showFrame(), endTag()}));
  m.add(place({.depth = 1, .character = 2, .matrix = Matrix::scale(1, c.parentScale)}));
  m.frame();
  Stage s(m.build());
  RecordingSink sink;
  DisplayRenderer r(*s.loaded.movie, s.cache, sink);
  r.renderList(s.root.list, Matrix::scale(1.0f / 20, 1.0f / 20), CXForm{});
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_FLOAT_EQ(sink.calls[0].m.ty, c.expectY);
  EXPECT_FLOAT_EQ(sink.calls[0].m.d, c.parentScale / 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NestedTranslation,
    testing::Values(
        // 11000 * 0.555450439 = 6109.95 twips: the row's centre at 305.5 px is the edge.
        TwipCase{"scaled_just_above_a_twip", 36402.0f / 65536, 11000, 6110 / 20.0f},
        TwipCase{"scaled_a_quarter_off_a_twip", 0.75f, 11001, 8251 / 20.0f},
        TwipCase{"whole_twips_unchanged", 1, 11000, 550}),
    [](const auto& info) { return std::string(info.param.name); });

// A filtered instance is drawn into a bitmap that lies on whole device pixels. That bitmap
// reaches beyond the instance's bounds by each blur's whole box and the shadow's offset,
// and its corner goes to the nearest pixel with halves away from zero: a corner left of or
// above the origin takes a half-pixel down, one inside the stage takes it up.
TEST(Render, FilteredBitmapCornerLandsOnWholePixels) {
  auto fixed = [](double v, Bytes& b) {
    const int32_t f = (int32_t)std::lround(v * 65536);
    for (int i = 0; i < 4; ++i) b.push_back((uint8_t)((uint32_t)f >> (8 * i)));
  };
  auto blur = [&](double size) {
    Bytes b = {1, 1};
    fixed(size, b);
    fixed(size, b);
    b.push_back(1 << 3);  // one pass
    return b;
  };
  auto shadow = [&](double angle, double distance) {
    Bytes b = {1, 0, 0, 0, 0, 255};
    fixed(0, b);  // no blur
    fixed(0, b);
    fixed(angle, b);
    fixed(distance, b);
    b.insert(b.end(), {0, 1, 0x21});  // strength 1, composite, one pass
    return b;
  };
  struct Case {
    const char* what;
    float x, y;  // the instance's corner in device pixels
    std::optional<Bytes> filters;
    float wantX, wantY;
  };
  const double pi = 3.14159265358979;
  const Case cases[] = {
      {"cached, no filters", 10.5f, 3.5f, std::nullopt, 11, 4},
      {"blur 4: the bitmap's top is above the stage", 10.5f, 3.5f, blur(4), 11, 3},
      {"blur 16: both corners outside", 10.5f, 3.5f, blur(16), 10, 3},
      {"blur 16, no half to round", 10.25f, 3.75f, blur(16), 10, 4},
      {"shadow to the left reaches past x = 0", 10.5f, 3.5f, shadow(pi, 12), 10, 4},
      {"shadow to the right", 10.5f, 3.5f, shadow(0, 12), 11, 4},
  };
  for (const Case& c : cases) {
    MovieW m;
    m.add(defineRect(1, {0, 200, 0, 200}, {255, 0, 0, 255}));
    m.add(place({.depth = 1,
                 .character = 1,
                 .matrix = Matrix::translate(c.x * 20, c.y * 20),
                 .cache = true,
                 .filters = c.filters}));
    m.frame();
    Stage s(m.build());
    RecordingSink sink;
    DisplayRenderer r(*s.loaded.movie, s.cache, sink);
    r.renderList(s.root.list, Matrix::scale(1.0f / 20, 1.0f / 20), CXForm{});
    const DrawCall* draw = nullptr;
    for (const DrawCall& d : sink.calls)
      if (d.kind == DrawCall::Shape) draw = &d;
    ASSERT_NE(draw, nullptr) << c.what;
    EXPECT_FLOAT_EQ(draw->m.tx, c.wantX) << c.what;
    EXPECT_FLOAT_EQ(draw->m.ty, c.wantY) << c.what;
  }
}
