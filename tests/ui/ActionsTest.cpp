// Actions and the menu items and tool buttons bound to them.
#include <gtest/gtest.h>

#include "ui/Actions.h"
#include "ui/Form.h"
#include "ui/Menus.h"
#include "ui/ToolBar.h"

using namespace ui;

namespace {

UINT MenuState(TMenuItem* item) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STATE;
  EXPECT_TRUE(GetMenuItemInfoW(item->ParentItem()->Handle(), item->Command(), FALSE, &mii));
  return mii.fState;
}

struct ActionForm : TForm {
  ActionForm() : TForm({.Caption = L"actions"}) {
    al = Make<TActionList>(this);
    actPlay = al->Add({.Caption = L"播放/暂停(&P)", .Category = L"Playback", .Hint = L"播放/暂停",
                       .ShortCut = L"Ctrl+P", .OnExecute = [this](TComponent* s) { Ran(s); }});
    actStop = al->Add({.Caption = L"停止(&S)", .Category = L"Playback"});
    actZoom = al->Add({.Category = L"View", .OnExecute = [this](TComponent* s) { Ran(s); }});
    actHelp = al->Add({.Caption = L"帮助主题(&H)", .Category = L"Help"});
    mm = Make<TMainMenu>(this);
    SetMenu(mm);
    TMenuItem* play = mm->Add({.Caption = L"播放(&P)"});
    mmiPlay = play->Add({.Action = actPlay});
    mmiZoomIn = play->Add({.Caption = L"放大(&I)", .Action = actZoom, .Tag = 50});
    mmiZoomOut = play->Add({.Caption = L"缩小(&U)", .Action = actZoom, .Tag = 200});
    mmiHigh = play->Add({.Caption = L"高(&H)", .Tag = 2, .Checked = true, .AutoCheck = true, .RadioItem = true, .GroupIndex = 1});
    mmiLow = play->Add({.Caption = L"低(&L)", .Tag = 0, .AutoCheck = true, .RadioItem = true, .GroupIndex = 1});
    mmiOnTop = play->Add({.Caption = L"总在最前(&T)", .AutoCheck = true});
    pm = Make<TPopupMenu>(this);
    pmiPlay = pm->Add({.Action = actPlay});
    TToolBarArgs tb;
    tlb = Make<TToolBar>(this, tb);
    tbtnPlay = tlb->AddButton({.Action = actPlay});
  }
  void Ran(TComponent* sender) {
    auto* a = dynamic_cast<TAction*>(sender);
    ran.push_back(a && a->ActionComponent() ? a->ActionComponent()->Tag : -1);
  }
  TActionList* al;
  TAction *actPlay, *actStop, *actZoom, *actHelp;
  TMainMenu* mm;
  TPopupMenu* pm;
  TMenuItem *mmiPlay, *mmiZoomIn, *mmiZoomOut, *mmiHigh, *mmiLow, *mmiOnTop, *pmiPlay;
  TToolBar* tlb;
  TToolButton* tbtnPlay;
  std::vector<int> ran;
};

class ActionsTest : public ::testing::Test {
 protected:
  TFormPtr<ActionForm> f = CreateForm<ActionForm>();
};

TEST_F(ActionsTest, BoundItemsTakeTheActionsCaptionShortcutAndHint) {
  EXPECT_EQ(f->mmiPlay->Caption(), L"播放/暂停(&P)");
  EXPECT_EQ(f->mmiPlay->ShortCut(), scCtrl | 'P');
  EXPECT_EQ(f->tbtnPlay->Hint(), L"播放/暂停");
  // Items of an action without a caption keep their own.
  EXPECT_EQ(f->mmiZoomIn->Caption(), L"放大(&I)");
  wchar_t text[64] = {};
  GetMenuStringW(f->mmiPlay->ParentItem()->Handle(), f->mmiPlay->Command(), text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"播放/暂停(&P)\tCtrl+P");
}

TEST_F(ActionsTest, EnabledStateFollowsTheActionEverywhere) {
  f->actPlay->SetEnabled(false);
  EXPECT_TRUE(MenuState(f->mmiPlay) & MFS_DISABLED);
  EXPECT_TRUE(MenuState(f->pmiPlay) & MFS_DISABLED);
  EXPECT_FALSE(SendMessageW(f->tlb->Handle(), TB_ISBUTTONENABLED, f->tbtnPlay->Command(), 0));
  f->actPlay->SetEnabled(true);
  EXPECT_FALSE(MenuState(f->mmiPlay) & MFS_DISABLED);
  EXPECT_TRUE(SendMessageW(f->tlb->Handle(), TB_ISBUTTONENABLED, f->tbtnPlay->Command(), 0));
}

TEST_F(ActionsTest, CategoryEnablingTouchesOnlyThatCategory) {
  f->al->SetCategoryEnabled(L"Playback", false);
  EXPECT_FALSE(f->actPlay->Enabled());
  EXPECT_FALSE(f->actStop->Enabled());
  EXPECT_TRUE(f->actZoom->Enabled());
  EXPECT_TRUE(f->actHelp->Enabled());
  EXPECT_FALSE(f->mmiPlay->Enabled());
  EXPECT_FALSE(f->tbtnPlay->Enabled());
  f->al->SetCategoryEnabled(L"Playback", true);
  EXPECT_TRUE(f->tbtnPlay->Enabled());
}

TEST_F(ActionsTest, HandlerSeesWhichItemTriggeredIt) {
  f->mmiZoomOut->Click();
  f->mmiZoomIn->Click();
  f->actZoom->Execute();
  EXPECT_EQ(f->ran, (std::vector<int>{200, 50, -1}));
}

TEST_F(ActionsTest, DisabledActionDoesNotRun) {
  f->actZoom->SetEnabled(false);
  f->mmiZoomIn->Click();
  EXPECT_FALSE(f->actZoom->Execute());
  EXPECT_TRUE(f->ran.empty());
}

TEST_F(ActionsTest, MenuCommandAndToolButtonRunTheAction) {
  SendMessageW(f->Handle(), WM_COMMAND, f->mmiPlay->Command(), 0);
  SendMessageW(f->Handle(), WM_COMMAND, MAKEWPARAM(f->tbtnPlay->Command(), BN_CLICKED),
               reinterpret_cast<LPARAM>(f->tlb->Handle()));
  EXPECT_EQ(f->ran.size(), 2u);
}

TEST_F(ActionsTest, ShortcutRunsEnabledActionOnly) {
  EXPECT_TRUE(f->IsShortCut(TextToShortCut(L"Ctrl+P")));
  EXPECT_EQ(f->ran.size(), 1u);
  f->actPlay->SetEnabled(false);
  f->IsShortCut(TextToShortCut(L"Ctrl+P"));
  EXPECT_EQ(f->ran.size(), 1u);
  EXPECT_FALSE(f->IsShortCut(TextToShortCut(L"Ctrl+Q")));
}

TEST_F(ActionsTest, AutoCheckActionChecksItselfAndItsItems) {
  f->actStop->AutoCheck = true;
  TMenuItem* item = f->mmiPlay->ParentItem()->Add({.Action = f->actStop});
  f->actStop->Execute();
  EXPECT_TRUE(f->actStop->Checked());
  EXPECT_TRUE(MenuState(item) & MFS_CHECKED);
  item->Click();
  EXPECT_FALSE(f->actStop->Checked());
  EXPECT_FALSE(item->Checked());
}

TEST_F(ActionsTest, AutoCheckMenuItemTogglesWithoutAction) {
  f->mmiOnTop->Click();
  EXPECT_TRUE(f->mmiOnTop->Checked());
  EXPECT_TRUE(MenuState(f->mmiOnTop) & MFS_CHECKED);
  f->mmiOnTop->Click();
  EXPECT_FALSE(f->mmiOnTop->Checked());
}

TEST_F(ActionsTest, RadioItemsOfOneGroupExcludeEachOther) {
  f->mmiLow->Click();
  EXPECT_TRUE(f->mmiLow->Checked());
  EXPECT_FALSE(f->mmiHigh->Checked());
  EXPECT_FALSE(MenuState(f->mmiHigh) & MFS_CHECKED);
  f->mmiLow->Click();  // a checked radio item stays checked
  EXPECT_TRUE(f->mmiLow->Checked());
  f->mmiHigh->SetChecked(true);
  EXPECT_FALSE(f->mmiLow->Checked());
  EXPECT_FALSE(f->mmiOnTop->Checked());  // not in the group
}

TEST_F(ActionsTest, GroupedActionsExcludeEachOther) {
  TAction* normal = f->al->Add({.Caption = L"正常模式", .Checked = true, .AutoCheck = true, .GroupIndex = 3});
  TAction* movie = f->al->Add({.Caption = L"影片模式", .AutoCheck = true, .GroupIndex = 3});
  TMenuItem* item = f->mmiPlay->ParentItem()->Add({.Action = normal});
  movie->Execute();
  EXPECT_TRUE(movie->Checked());
  EXPECT_FALSE(normal->Checked());
  EXPECT_FALSE(item->Checked());
}

TEST_F(ActionsTest, DynamicItemsCanBeInsertedAndDeleted) {
  TMenuItem* parent = f->mmiPlay->ParentItem();
  int before = GetMenuItemCount(parent->Handle());
  TMenuItem* added = parent->Insert(0, {.Caption = L"1 a.swf"});
  EXPECT_EQ(GetMenuItemCount(parent->Handle()), before + 1);
  UINT command = added->Command();
  EXPECT_EQ(TMenuItem::FindCommand(command), added);
  parent->Delete(0);
  EXPECT_EQ(GetMenuItemCount(parent->Handle()), before);
  EXPECT_EQ(TMenuItem::FindCommand(command), nullptr);
}

TEST_F(ActionsTest, DestroyingAnActionDetachesItsItems) {
  TAction* a = f->al->Add({.Caption = L"x"});
  TMenuItem* item = f->mmiPlay->ParentItem()->Add({.Action = a});
  f->al->Free(a);
  EXPECT_EQ(item->Action(), nullptr);
  item->Click();  // runs nothing, and does not touch the freed action
}

TEST(ShortCutText, RoundTripsTheSuitesShortcuts) {
  struct Case {
    const wchar_t* text;
    TShortCut sc;
  } cases[] = {
      {L"Ctrl+O", static_cast<TShortCut>(scCtrl | 'O')},
      {L"Ctrl+Shift+B", static_cast<TShortCut>(scCtrl | scShift | 'B')},
      {L"Alt+Enter", static_cast<TShortCut>(scAlt | VK_RETURN)},
      {L"Alt+1", static_cast<TShortCut>(scAlt | '1')},
      {L"F12", VK_F12},
      {L"F1", VK_F1},
      {L"Del", VK_DELETE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToShortCut(c.text), c.sc) << c.text;
    EXPECT_EQ(ShortCutToText(c.sc), c.text);
  }
  for (const wchar_t* bad : {L"", L"Ctrl+", L"Hyper+X", L"F99", L"Ctrl+Shift"})
    EXPECT_EQ(TextToShortCut(bad), 0) << bad;
}

}  // namespace
