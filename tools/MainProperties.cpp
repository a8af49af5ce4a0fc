// The properties page: a movie playing as a preview, its header information, and saving a
// new frame rate and background colour into the file.
#include "Main.h"
#include "swf/SWFFile.h"
#include "ui/Text.h"

using namespace ui;

namespace {

// One row of header info: pointers to the label and value fields to fill, the label caption, and
// the value's first text.
struct TInfoRow {
  TLabel** Label;
  TStaticText** Value;
  const wchar_t* Caption;
  const wchar_t* Initial;
};

}  // namespace

void TfrmKovalt::BuildPropertiesPage() {
  TLabelArgs desc;
  desc.Left = 8, desc.Top = 8, desc.Width = 518, desc.Height = 40;
  desc.WordWrap = true;
  desc.Caption =
      L"Flash动画的属性并不多，但是要更改却很麻烦，得打开fla修改后重新输出。"
      L"现在好了，看动画同时帧速率、背景色你可以随意修改，永久保存属性后刷新就能立即看到效果了！";
  lblProperty = Make<TLabel>(tbsProperties, desc);

  actOpenSWF = alKovalt->Add<TFileOpen>(TActionArgs{.Name = L"actOpenSWF", .Caption = L"打开动画", .Category = L"File"},
                                        TOpenDialogArgs{.Filter = L"Flash动画(*.swf)|*.swf"});
  actOpenSWF->OnAccept = Event(this, &TfrmKovalt::actOpenSWFAccept);
  TButtonArgs open;
  open.Left = 8, open.Top = 54, open.Width = 84, open.Height = 25;
  open.Caption = actOpenSWF->Caption();
  btnOpenSWF = Make<TButton>(tbsProperties, open);
  // Runs the action's dialog and, on acceptance, calls its OnAccept by hand, as the other pages
  // do.
  btnOpenSWF->OnClick = [this](TComponent*) {
    if (Services.ExecuteDialog(actOpenSWF->Dialog)) actOpenSWF->OnAccept(actOpenSWF);
  };
  TButtonArgs close = open;
  close.Left = 98;
  close.Caption = L"关闭";
  // Close, refresh and the save button further down start disabled. They are enabled only when the
  // player reports a completed load.
  close.Enabled = false;
  btnCloseSWF = Make<TButton>(tbsProperties, close);
  btnCloseSWF->OnClick = Event(this, &TfrmKovalt::btnCloseSWFClick);
  TButtonArgs refresh = close;
  refresh.Left = 188;
  refresh.Caption = L"刷新";
  btnRefreshSWF = Make<TButton>(tbsProperties, refresh);
  btnRefreshSWF->OnClick = Event(this, &TfrmKovalt::btnRefreshSWFClick);

  TSWFlashArgs flash;
  flash.Left = 8, flash.Top = 86, flash.Width = 264, flash.Height = 330;
  SWFlash = Make<TSWFlash>(tbsProperties, flash);
  SWFlash->Name = L"SWFlash";
  // Ready-state changes from the player drive the enabling and clearing done in
  // SWFlashReadyStateChange.
  SWFlash->OnReadyStateChange = [this](int state) { SWFlashReadyStateChange(state); };

  TControlArgs gb;
  gb.Left = 280, gb.Top = 50, gb.Width = 246, gb.Height = 366;
  gb.Caption = L"动画属性";
  gbProperty = Make<TGroupBox>(tbsProperties, gb);
  TLabelArgs file;
  file.Left = 10, file.Top = 20, file.Width = 226, file.Height = 44;
  file.WordWrap = true;
  lblSWFFile = Make<TLabel>(gbProperty, file);

  const TInfoRow rows[] = {
      {&lblFileSize, &stxFileSize, L"文件大小：", L"0"},     {&lblFileVer, &stxFileVer, L"文件版本：", L"0"},
      {&lblFrameCount, &stxFrameCount, L"帧数：", L"0"},     {&lblDimensions, &stxDimensions, L"动画尺寸：", L"0"},
      {&lblIsCompressed, &stxIsCompressed, L"是否压缩：", L"否"},
  };
  // Rows step 28 pixels from 72 (72, 100, 128, 156, 184). That leaves top at 212, so the
  // frame-rate edit sits at 214, the colour row at 244 and the save button at 280.
  int top = 72;
  for (const TInfoRow& row : rows) {
    TLabelArgs l;
    l.Left = 10, l.Top = top + 3, l.Width = 80, l.Height = 16;
    l.Caption = row.Caption;
    *row.Label = Make<TLabel>(gbProperty, l);
    TLabelArgs v;
    v.Left = 92, v.Top = top, v.Width = 144, v.Height = 20;
    v.Caption = row.Initial;
    *row.Value = Make<TStaticText>(gbProperty, v);
    top += 28;
  }
  TLabeledEditArgs rate;
  rate.Left = 92, rate.Top = top + 2, rate.Width = 144, rate.Height = 21;
  rate.LabelCaption = L"帧速率FPS:";
  rate.LabelPosition = TLabelPosition::lpLeft;
  ledFrameRate = Make<TLabeledEdit>(gbProperty, rate);
  top += 32;
  TLabelArgs bg;
  bg.Left = 10, bg.Top = top + 3, bg.Width = 80, bg.Height = 16;
  bg.Caption = L"背景色：";
  lblBGColor = Make<TLabel>(gbProperty, bg);
  TComboBoxArgs colors;
  colors.Left = 92, colors.Top = top, colors.Width = 144, colors.Height = 22;
  cbBGColor = Make<TColorBox>(gbProperty, colors);
  top += 36;
  TButtonArgs save;
  save.Left = 92, save.Top = top, save.Width = 100, save.Height = 25;
  save.Caption = L"保存属性";
  save.Enabled = false;
  btnSetProperties = Make<TButton>(gbProperty, save);
  btnSetProperties->OnClick = Event(this, &TfrmKovalt::btnSetPropertiesClick);
}

void TfrmKovalt::actOpenSWFAccept(TComponent*) {
  const std::wstring name = actOpenSWF->Dialog.FileName;
  // The player is given the file, while the header values are read straight from the file,
  // independently of the player.
  SWFlash->SetMovie(name);
  ShowMovieProperties(name);
}

void TfrmKovalt::ShowMovieProperties(const std::wstring& FileName) {
  vd::TSWFHeader h;
  // If the header cannot be read, every field keeps what it already showed.
  if (!vd::ReadSWFHeader(FileName, h)) return;
  stxFileSize->SetCaption(std::to_wstring(h.FileSize));
  stxFileVer->SetCaption(std::to_wstring(h.Version));
  stxFrameCount->SetCaption(std::to_wstring(h.FrameCount));
  // A width of 550 and a height of 400 show as "550 X 400".
  stxDimensions->SetCaption(FormatW(L"%u X %u", h.Width, h.Height));
  stxIsCompressed->SetCaption(h.Compressed ? L"是" : L"否");
  ledFrameRate->SetText(std::to_wstring(h.FrameRate));
  cbBGColor->SetSelected(h.BgColor);
}

void TfrmKovalt::btnCloseSWFClick(TComponent*) { SWFlash->SetMovie(L"http://"); }

void TfrmKovalt::btnRefreshSWFClick(TComponent*) {
  // The path is read first because switching the movie away changes what Movie returns. Loading
  // another value in between makes the second SetMovie a change rather than a repeat of the same
  // value.
  const std::wstring s = SWFlash->Movie();
  SWFlash->SetMovie(L"http://");
  SWFlash->SetMovie(s);
  ShowMovieProperties(s);
}

void TfrmKovalt::SWFlashReadyStateChange(int NewState) {
  if (NewState == TSWFlash::rsLoading) {
    // While loading, the buttons that act on the current movie are disabled and its shown values
    // are cleared. The colour box goes back to item 0 and the player's background is reset.
    for (TButton* b : {btnCloseSWF, btnRefreshSWF, btnSetProperties}) b->SetEnabled(false);
    lblSWFFile->SetCaption(L"");
    lblSWFFile->SetHint(L"");
    for (TStaticText* s : {stxFileSize, stxFileVer, stxFrameCount, stxDimensions}) s->SetCaption(L"");
    ledFrameRate->SetText(L"");
    cbBGColor->SetItemIndex(0);
    SWFlash->SetBGColor(L"");
  } else if (NewState == TSWFlash::rsComplete) {
    for (TButton* b : {btnCloseSWF, btnRefreshSWF, btnSetProperties}) b->SetEnabled(true);
    // The caption and the hint both carry the full path; the hint covers the case where the
    // wrapped label cannot show all of it.
    lblSWFFile->SetCaption(SWFlash->Movie());
    lblSWFFile->SetHint(SWFlash->Movie());
  }
}

// The save button is enabled only after a completed load, so a movie path is in place when this
// runs.
void TfrmKovalt::btnSetPropertiesClick(TComponent*) { SaveMovieProperties(); }

void TfrmKovalt::SaveMovieProperties() {
  // The library validates the rate ("无效数字"), patches compressed movies through an
  // inflated copy and refuses movies whose first tag is not the background colour; the
  // file is replaced only once the new one is complete.
  vd::PatchMovieProperties(SWFlash->Movie(), WideToUtf8(ledFrameRate->Text()), cbBGColor->Selected());
}
