// Alignment layout: the arithmetic, and a small form laid out by it.
#include <gtest/gtest.h>

#include "ui/Form.h"
#include "ui/Layout.h"
#include "ui/StdCtrls.h"

using namespace ui;

namespace {

using A = TAlign;

TEST(AlignItems, DocksInOrderAndFillsTheRest) {
  struct Case {
    const char* name;
    std::vector<TAlignItem> in;
    std::vector<TRectI> out;
  } cases[] = {
      {"top bottom client",
       {{A::alTop, {0, 0, 5, 20}}, {A::alBottom, {0, 0, 5, 30}}, {A::alClient, {}}},
       {{0, 0, 200, 20}, {0, 70, 200, 30}, {0, 20, 200, 50}}},
      {"left and right share the band between top and bottom",
       {{A::alLeft, {0, 0, 40, 1}}, {A::alTop, {0, 0, 1, 10}}, {A::alRight, {0, 0, 25, 1}}, {A::alClient, {}}},
       {{0, 10, 40, 90}, {0, 0, 200, 10}, {175, 10, 25, 90}, {40, 10, 135, 90}}},
      {"first bottom control takes the bottom edge",
       {{A::alBottom, {0, 0, 1, 30}}, {A::alBottom, {0, 0, 1, 20}}},
       {{0, 70, 200, 30}, {0, 50, 200, 20}}},
      {"hidden controls take no room",
       {{A::alTop, {0, 0, 1, 10}, false}, {A::alClient, {}}},
       {{0, 0, 1, 10}, {0, 0, 200, 100}}},
      {"too small a parent squeezes later controls to zero",
       {{A::alTop, {0, 0, 1, 80}}, {A::alBottom, {0, 0, 1, 50}}, {A::alClient, {}}},
       {{0, 0, 200, 80}, {0, 80, 200, 20}, {0, 80, 200, 0}}},
      {"unaligned controls stay put",
       {{A::alNone, {3, 4, 5, 6}}, {A::alClient, {}}},
       {{3, 4, 5, 6}, {0, 0, 200, 100}}},
  };
  for (auto& c : cases) {
    AlignItems({0, 0, 200, 100}, c.in);
    for (size_t i = 0; i < c.out.size(); ++i) {
      const TRectI& r = c.in[i].Bounds;
      EXPECT_EQ(r, c.out[i]) << c.name << " #" << i << ": " << r.Left << "," << r.Top << " " << r.Width << "x"
                             << r.Height;
    }
  }
}

struct PlayerLike : TForm {
  PlayerLike() : TForm({.Caption = L"layout", .ClientWidth = 300, .ClientHeight = 200}) {
    TPanelArgs list;
    list.Align = A::alBottom;
    list.Height = 50;
    pnlPlayList = Make<TPanel>(this, list);
    TPanelArgs ctl;
    ctl.Align = A::alBottom;
    ctl.Height = 40;
    pnlNimbra = Make<TPanel>(this, ctl);
    TPanelArgs movie;
    movie.Align = A::alClient;
    movie.Bevel = TBevel::bvNone;
    pnlFlash = Make<TPanel>(this, movie);
  }
  TPanel *pnlPlayList, *pnlNimbra, *pnlFlash;
};

TEST(FormLayout, RealignsOnResizeAndOnHiding) {
  auto f = CreateForm<PlayerLike>();
  EXPECT_EQ(f->pnlFlash->BoundsRect(), (TRectI{0, 0, 300, 110}));
  EXPECT_EQ(f->pnlNimbra->BoundsRect(), (TRectI{0, 110, 300, 40}));
  EXPECT_EQ(f->pnlPlayList->BoundsRect(), (TRectI{0, 150, 300, 50}));

  f->SetClientSize(400, 300);
  EXPECT_EQ(f->pnlFlash->BoundsRect(), (TRectI{0, 0, 400, 210}));
  EXPECT_EQ(f->pnlPlayList->BoundsRect(), (TRectI{0, 250, 400, 50}));

  f->pnlPlayList->SetVisible(false);
  EXPECT_EQ(f->pnlNimbra->BoundsRect(), (TRectI{0, 260, 400, 40}));
  EXPECT_EQ(f->pnlFlash->BoundsRect(), (TRectI{0, 0, 400, 260}));

  f->pnlNimbra->SetHeight(60);  // a docked control's own size change relayouts the rest
  EXPECT_EQ(f->pnlFlash->BoundsRect(), (TRectI{0, 0, 400, 240}));
  RECT r;
  GetWindowRect(f->pnlFlash->Handle(), &r);
  EXPECT_EQ(r.bottom - r.top, 240);
}

}  // namespace
