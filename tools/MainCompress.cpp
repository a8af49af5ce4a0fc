// The compression page: movies of version 6 and later compressed in place, as a batch.
#include "BatchStep.h"
#include "Main.h"
#include "swf/SWFFile.h"

using namespace ui;

// Needs tbsCompress and alKovalt from BuildFrame, so it must run after it.
void TfrmKovalt::BuildCompressPage() {
  TLabelArgs desc;
  desc.Left = 8, desc.Top = 8, desc.Width = 518, desc.Height = 40;
  desc.WordWrap = true;
  desc.Caption =
      L"FlashMX可以在输出动画时压缩，大约可以压缩掉5-10%，这样就便于了作品的发布。"
      L"即使您的硬盘很大，并且只是收藏，但当收藏品很多的时候节省5-10%的空间不是也很多吗？";
  lblCompress = Make<TLabel>(tbsCompress, desc);

  TControlArgs gb;
  gb.Left = 8, gb.Top = 54, gb.Width = 518, gb.Height = 296;
  gb.Caption = L"待压缩的Flash动画";
  gbCompress = Make<TGroupBox>(tbsCompress, gb);
  TListViewArgs lv;
  lv.Align = TAlign::alClient;
  lv.MultiSelect = true;
  lv.ReadOnly = true;
  lvCompress = Make<TListView>(gbCompress, lv);
  // The helper is bound to the list view's handle before columns are set or Loaded is called,
  // since both work on that list view.
  plvCompress.SetListView(lvCompress->Handle());
  plvCompress.SetColFileName(L"文件名");
  // The single column fills most of the 518-pixel group box.
  ListView_SetColumnWidth(lvCompress->Handle(), 0, 490);
  plvCompress.Loaded();

  actAddCompress = alKovalt->Add<TFileOpen>(
      TActionArgs{.Name = L"actAddCompress", .Caption = L"添加到压缩列表...", .Category = L"File"},
      TOpenDialogArgs{.Title = L"添加到压缩列表", .Filter = L"Flash动画(*.swf)|*.swf", .MultiSelect = true});
  // OnAccept adds every file the dialog returned, because the dialog allows several files.
  actAddCompress->OnAccept = Event(this, &TfrmKovalt::actAddCompressAccept);

  TButtonArgs add;
  add.Left = 8, add.Top = 360, add.Width = 140, add.Height = 25;
  add.Caption = actAddCompress->Caption();
  btnAddCompress = Make<TButton>(tbsCompress, add);
  // Opens the dialog through Services instead of executing the action itself. Files are added only
  // when the dialog is accepted.
  btnAddCompress->OnClick = [this](TComponent*) {
    if (Services.ExecuteDialog(actAddCompress->Dialog)) actAddCompress->OnAccept(actAddCompress);
  };
  // Copying add keeps the same top and height, so the two buttons line up.
  TButtonArgs del = add;
  del.Left = 156, del.Width = 120;
  del.Caption = L"从列表中删除";
  btnDelCompress = Make<TButton>(tbsCompress, del);
  btnDelCompress->OnClick = Event(this, &TfrmKovalt::btnDelCompressClick);

  TProgressBarArgs bar;
  bar.Left = 8, bar.Top = 398, bar.Width = 422, bar.Height = 18;
  prbCompress = Make<kovalt::TSmoothProgressBar>(tbsCompress, bar);
  TButtonArgs go;
  go.Left = 438, go.Top = 394, go.Width = 88, go.Height = 25;
  go.Caption = L"压缩";
  btnCompress = Make<TButton>(tbsCompress, go);
  btnCompress->OnClick = Event(this, &TfrmKovalt::btnCompressClick);
}

void TfrmKovalt::actAddCompressAccept(TComponent*) { plvCompress.AddFiles(actAddCompress->Dialog.Files); }

void TfrmKovalt::btnDelCompressClick(TComponent*) { plvCompress.DeleteSelected(); }

void TfrmKovalt::btnCompressClick(TComponent*) {
  // One step per entry, so three entries give a range of 0 to 2. An empty list leaves the range
  // unchanged, and the loop below does not run.
  if (plvCompress.Count() > 0) prbCompress->SetRange(0, plvCompress.Count() - 1);
  // Always entry 0, because each pass's TBatchStep removes that entry when the pass ends. The list
  // shrinks even if compression fails or throws, so the loop ends.
  while (plvCompress.Count() > 0) {
    // Declared first so that its destructor runs after the rest of the body, removing the entry
    // just handled and advancing the bar.
    kovalt::TBatchStep step(plvCompress, *prbCompress);
    const std::wstring src = plvCompress.EntryFileName(0);
    // The result is not shown: movies already compressed, older than version 6 or not
    // movies at all stay as they are.
    if (vd::FileExists(src)) vd::CompressSWF(src);
  }
  // Puts the bar back at its start, ready for the next batch.
  prbCompress->SetPosition(0);
}
