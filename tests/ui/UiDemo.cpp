// A window with every control kind of the UI layer, for looking at; not shipped.
#include <windows.h>

#include <uxtheme.h>

#include "URLLabel.h"
#include "WaveControl.h"
#include "XXTrackBar.h"
#include "ui/Application.h"
#include "ui/ColorBox.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"
#include "ui/StdActions.h"
#include "ui/StdCtrls.h"
#include "ui/ToolBar.h"

using namespace ui;

namespace {

HBITMAP SquareBitmap(COLORREF c) {
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 16, 16}, inner{3, 3, 13, 13};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255)), fill = CreateSolidBrush(c);
  FillRect(dc, &all, magenta);
  FillRect(dc, &inner, fill);
  DeleteObject(magenta);
  DeleteObject(fill);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bmp;
}

class TfrmDemo : public TForm {
 public:
  TfrmDemo() : TForm({.Caption = L"Veldrin 界面演示", .Left = 20, .Top = 20, .Width = 760, .Height = 560}) {
    ilDemo = Make<TImageList>(this);
    for (COLORREF c : {RGB(0, 128, 0), RGB(200, 0, 0), RGB(0, 0, 200), RGB(220, 160, 0)}) {
      HBITMAP b = SquareBitmap(c);
      ilDemo->AddMasked(b, RGB(255, 0, 255));
      DeleteObject(b);
    }
    alDemo = Make<TActionList>(this);
    actPlay = alDemo->Add({.Caption = L"播放/暂停(&P)", .Category = L"Playback", .Hint = L"播放/暂停|播放或暂停动画",
                           .ShortCut = L"Ctrl+P", .ImageIndex = 0});
    actStop = alDemo->Add({.Caption = L"停止(&S)", .Category = L"Playback", .Hint = L"停止|停止播放",
                           .ShortCut = L"Ctrl+S", .ImageIndex = 1, .OnExecute = Event(this, &TfrmDemo::actStopExecute)});
    actOpen = alDemo->Add<TFileOpen>(TActionArgs{.Caption = L"打开(&O)...", .Category = L"File", .ShortCut = L"Ctrl+O", .ImageIndex = 2},
                                     TOpenDialogArgs{.Filter = L"Flash动画(*.swf)|*.swf"});
    actExit = alDemo->Add<TFileExit>(TActionArgs{.Caption = L"退出(&X)", .Category = L"File", .Hint = L"退出|退出 Veldrin"});

    mmDemo = Make<TMainMenu>(this);
    TMenuItem* file = mmDemo->Add({.Caption = L"文件(&F)"});
    file->Add({.Action = actOpen});
    TMenuItem* mru = file->Add({.Caption = L"最近的文件列表(&M)"});
    mru->Add({.Caption = L"清除(&C)"});
    file->Add({.Caption = L"-"});
    file->Add({.Action = actExit});
    TMenuItem* play = mmDemo->Add({.Caption = L"播放(&P)"});
    play->Add({.Action = actPlay});
    play->Add({.Action = actStop});
    play->Add({.Caption = L"-"});
    play->Add({.Caption = L"正常模式(&N)", .Checked = true, .AutoCheck = true, .RadioItem = true, .GroupIndex = 1});
    play->Add({.Caption = L"影片&&MTV模式(&M)", .AutoCheck = true, .RadioItem = true, .GroupIndex = 1});
    SetMenu(mmDemo);
    pmDemo = Make<TPopupMenu>(this);
    pmDemo->Add({.Action = actPlay});
    pmDemo->Add({.Action = actStop});

    TToolBarArgs tb;
    tb.Images = ilDemo;
    tlbDemo = Make<TToolBar>(this, tb);
    tlbDemo->AddButton({.Action = actOpen});
    tlbDemo->AddSeparator();
    tlbDemo->AddButton({.Action = actPlay});
    tlbDemo->AddButton({.Action = actStop});
    tlbDemo->AddSeparator();
    TTrackBarArgs vol;
    vol.Height = 22;
    vol.TickStyle = TTickStyle::tsNone;
    vol.Hint = L"音量";
    WaveVolume = Make<TWaveVolume>(tlbDemo, vol);
    tlbDemo->AddControl(WaveVolume, 100);

    TStatusBarArgs sb;
    sb.SimplePanel = false;
    sb.PanelWidths = {160};
    sb.AutoHint = true;
    stbDemo = Make<TStatusBar>(this, sb);
    stbDemo->SetPanelText(0, L"动画：demo.swf");
    stbDemo->SetPanelText(1, L"播放进度：12 / 99 帧");

    TPanelArgs left;
    left.Align = TAlign::alLeft;
    left.Width = 230;
    pnlLeft = Make<TPanel>(this, left);
    TControlArgs split;
    split.Align = TAlign::alLeft;
    split.Width = 4;
    Make<TSplitter>(this, split);
    TPageControlArgs pg;
    pg.Align = TAlign::alClient;
    pgcDemo = Make<TPageControl>(this, pg);
    BuildLeft();
    BuildPages();
    pnlLeft->PopupMenu = pmDemo;
  }

 private:
  void actStopExecute(TComponent*) { actPlay->SetEnabled(!actPlay->Enabled()); }

  void BuildLeft() {
    TLabelArgs l;
    l.Left = 8, l.Top = 8, l.Width = 80, l.Height = 16;
    l.Caption = L"文件大小：";
    Make<TLabel>(pnlLeft, l);
    TLabelArgs v;
    v.Left = 90, v.Top = 6, v.Width = 128, v.Height = 19;
    v.Caption = L"123456";
    Make<TStaticText>(pnlLeft, v);
    TLabeledEditArgs le;
    le.Left = 80, le.Top = 34, le.Width = 138, le.Height = 21;
    le.LabelCaption = L"帧速率FPS:";
    le.LabelPosition = TLabelPosition::lpLeft;
    le.Caption = L"12";
    Make<TLabeledEdit>(pnlLeft, le);
    TComboBoxArgs cb;
    cb.Left = 8, cb.Top = 64, cb.Width = 210, cb.Height = 22;
    TColorBox* color = Make<TColorBox>(pnlLeft, cb);
    color->SetSelected(RGB(255, 255, 255));
    TCheckBoxArgs chk;
    chk.Left = 8, chk.Top = 94, chk.Width = 210, chk.Height = 18;
    chk.Caption = L"删除原文件(&D)";
    chk.Checked = true;
    Make<TCheckBox>(pnlLeft, chk);
    TRadioGroupArgs rg;
    rg.Left = 8, rg.Top = 118, rg.Width = 210, rg.Height = 48;
    rg.Caption = L"转换格式";
    rg.Items = {L"EXE->SWF", L"SWF->EXE"};
    rg.Columns = 2;
    rg.ItemIndex = 0;
    Make<TRadioGroup>(pnlLeft, rg);
    TXXTrackBarArgs xx;
    xx.Left = 8, xx.Top = 172, xx.Width = 210, xx.Height = 30;
    xx.Max = 99;
    xx.Position = 40;
    xx.SelRange = true;
    xx.SelStart = 20;
    xx.SelEnd = 60;
    xx.TickStyle = TTickStyle::tsNone;
    xxtbDemo = Make<TXXTrackBar>(pnlLeft, xx);
    // The selection band is drawn only without the theme under some systems.
    SetWindowTheme(xxtbDemo->Handle(), L" ", L" ");
    TProgressBarArgs pb;
    pb.Left = 8, pb.Top = 208, pb.Width = 210, pb.Height = 16;
    pb.Position = 60;
    Make<TProgressBar>(pnlLeft, pb);
    TURLLabelArgs url;
    url.Left = 8, url.Top = 232, url.Width = 210, url.Height = 16;
    url.URL = L"http://www.example.com/";
    Make<TURLLabel>(pnlLeft, url);
    TButtonArgs ok;
    ok.Left = 8, ok.Top = 256, ok.Width = 75, ok.Height = 25;
    ok.Caption = L"确定";
    ok.Default = true;
    Make<TButton>(pnlLeft, ok);
    TButtonArgs cancel = ok;
    cancel.Left = 90;
    cancel.Caption = L"取消";
    cancel.Default = false;
    Make<TButton>(pnlLeft, cancel);
  }

  void BuildPages() {
    TTabSheet* list = pgcDemo->AddPage(L"播放列表");
    pgcDemo->AddPage(L"动画属性");
    TListViewArgs lv;
    lv.Align = TAlign::alClient;
    TListView* lvDemo = Make<TListView>(list, lv);
    lvDemo->AddColumn(L"标题", 160);
    lvDemo->AddColumn(L"文件名", 260);
    lvDemo->AddItem(L"片头动画", {L"C:\\动画\\intro.swf"});
    lvDemo->AddItem(L"MTV", {L"C:\\动画\\mtv.swf"});
    lvDemo->AddItem(L"远程动画", {L"http://www.example.com/a.swf"});
    lvDemo->SetItemIndex(1);
  }

  TImageList* ilDemo;
  TActionList* alDemo;
  TAction *actPlay, *actStop, *actOpen, *actExit;
  TMainMenu* mmDemo;
  TPopupMenu* pmDemo;
  TToolBar* tlbDemo;
  TWaveVolume* WaveVolume;
  TStatusBar* stbDemo;
  TPanel* pnlLeft;
  TPageControl* pgcDemo;
  TXXTrackBar* xxtbDemo;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Application().Title = L"Veldrin";
  Application().CreateForm<TfrmDemo>();
  Application().Run();
  return 0;
}
