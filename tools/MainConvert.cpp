// The conversion page: movies to projectors and back, as a batch over a list of files.
#include <filesystem>
#include <system_error>

#include "BatchStep.h"
#include "ConvertNames.h"
#include "Init.h"
#include "Main.h"
#include "swf/SWFFile.h"

using namespace ui;

namespace {

// The output is the source itself, possibly under another spelling of its path.
bool IsSourceItself(const std::wstring& src, const std::wstring& out) {
  // A match by name settles the question without touching the disk; otherwise the filesystem
  // decides whether the two paths reach the same file.
  if (kovalt::SameFileName(src, out)) return true;
  std::error_code ec;
  // With an error code, equivalent reports a failure through ec instead of throwing, for instance
  // when the output does not exist yet. The !ec test keeps such a case from counting as a match.
  return std::filesystem::equivalent(src, out, ec) && !ec;
}

}  // namespace

void TfrmKovalt::BuildConversionPage() {
  TLabelArgs desc;
  desc.Left = 8, desc.Top = 8, desc.Width = 518, desc.Height = 50;
  desc.WordWrap = true;
  desc.Caption =
      L"想让朋友分享你的Flash作品，但他们可不一定有Flash播放器，转换成可执行Flash动画就方便啦；"
      L"网页上是不能播放可执行Flash动画的，所以想在自己的网站发布收藏的可执行Flash动画，就需要转换为SWF格式。";
  lblEXE2SWF = Make<TLabel>(tbsConversion, desc);

  TControlArgs gb;
  gb.Left = 8, gb.Top = 62, gb.Width = 518, gb.Height = 206;
  gb.Caption = L"待转换列表";
  gbConversion = Make<TGroupBox>(tbsConversion, gb);
  TListViewArgs lv;
  lv.Align = TAlign::alClient;
  lv.MultiSelect = true;
  lv.ReadOnly = true;
  lvConversion = Make<TListView>(gbConversion, lv);
  // The plvConversion helper drives the native list view through its handle. The column caption
  // and width are set before Loaded is called, and the single file-name column is widened to 490
  // pixels to fill the group box.
  plvConversion.SetListView(lvConversion->Handle());
  plvConversion.SetColFileName(L"文件名");
  ListView_SetColumnWidth(lvConversion->Handle(), 0, 490);
  plvConversion.Loaded();

  const TOpenDialogArgs exeDialog{.Title = L"添加到转换列表", .Filter = L"可执行Flash动画(*.exe)|*.exe",
                                  .MultiSelect = true};
  // The SWF dialog copies the title and multi-select setting from the EXE dialog and changes only
  // the filter.
  TOpenDialogArgs swfDialog = exeDialog;
  swfDialog.Filter = L"Flash动画(*.swf)|*.swf";
  actAddEXE2SWF = alKovalt->Add<TFileOpen>(
      TActionArgs{.Name = L"actAddEXE2SWF", .Caption = L"添加到转换列表...", .Category = L"File"}, exeDialog);
  actAddEXE2SWF->OnAccept = Event(this, &TfrmKovalt::actAddEXE2SWFAccept);
  actAddSWF2EXE = alKovalt->Add<TFileOpen>(
      TActionArgs{.Name = L"actAddSWF2EXE", .Caption = L"添加到转换列表...", .Category = L"File"}, swfDialog);
  actAddSWF2EXE->OnAccept = Event(this, &TfrmKovalt::actAddSWF2EXEAccept);
  // The add button always runs FAddConversionAction. It starts on the EXE action to match
  // ItemIndex 0 of the radio group below.
  FAddConversionAction = actAddEXE2SWF;

  TRadioGroupArgs rg;
  rg.Left = 8, rg.Top = 274, rg.Width = 220, rg.Height = 44;
  rg.Caption = L"转换格式";
  rg.Items = {L"EXE->SWF", L"SWF->EXE"};
  rg.Columns = 2;
  // Item 0 is EXE->SWF and item 1 is SWF->EXE; every direction test in this file compares
  // ItemIndex with 1.
  rg.ItemIndex = 0;
  rgConversion = Make<TRadioGroup>(tbsConversion, rg);
  rgConversion->OnClick = Event(this, &TfrmKovalt::rgConversionClick);

  TButtonArgs add;
  add.Left = 236, add.Top = 282, add.Width = 140, add.Height = 25;
  add.Caption = FAddConversionAction->Caption();
  btnAddConversion = Make<TButton>(tbsConversion, add);
  btnAddConversion->OnClick = Event(this, &TfrmKovalt::btnAddConversionClick);
  TButtonArgs del = add;
  del.Left = 384, del.Width = 142;
  del.Caption = L"从列表中删除";
  btnDelConversion = Make<TButton>(tbsConversion, del);
  btnDelConversion->OnClick = Event(this, &TfrmKovalt::btnDelConversionClick);

  TLabeledEditArgs path;
  path.Left = 8, path.Top = 342, path.Width = 482, path.Height = 21;
  path.LabelCaption = L"存放路径";
  ledConversionPath = Make<TLabeledEdit>(tbsConversion, path);
  TButtonArgs browse;
  browse.Left = 496, browse.Top = 341, browse.Width = 30, browse.Height = 23;
  browse.Caption = L"...";
  btnConversionPath = Make<TButton>(tbsConversion, browse);
  btnConversionPath->OnClick = Event(this, &TfrmKovalt::btnConversionPathClick);

  TCheckBoxArgs toOrig;
  toOrig.Left = 8, toOrig.Top = 370, toOrig.Width = 220, toOrig.Height = 18;
  toOrig.Caption = L"存放到源文件相同路径";
  chkConvToOrig = Make<TCheckBox>(tbsConversion, toOrig);
  chkConvToOrig->OnClick = Event(this, &TfrmKovalt::chkConvToOrigClick);
  TCheckBoxArgs delOrig = toOrig;
  delOrig.Left = 236;
  delOrig.Caption = L"转换后删除源文件";
  chkDeleteOrig = Make<TCheckBox>(tbsConversion, delOrig);

  TProgressBarArgs bar;
  bar.Left = 8, bar.Top = 398, bar.Width = 422, bar.Height = 18;
  prbConversion = Make<kovalt::TSmoothProgressBar>(tbsConversion, bar);
  TButtonArgs go;
  go.Left = 438, go.Top = 394, go.Width = 88, go.Height = 25;
  go.Caption = L"转换";
  btnConversion = Make<TButton>(tbsConversion, go);
  btnConversion->OnClick = Event(this, &TfrmKovalt::btnConversionClick);
}

void TfrmKovalt::rgConversionClick(TComponent*) {
  // Switching direction swaps the add action and empties the list, because the files already
  // queued were picked as sources for the other direction.
  FAddConversionAction = rgConversion->ItemIndex() == 1 ? actAddSWF2EXE : actAddEXE2SWF;
  btnAddConversion->SetCaption(FAddConversionAction->Caption());
  plvConversion.Clear();
}

void TfrmKovalt::btnAddConversionClick(TComponent*) {
  // Runs the dialog of whichever action is current and, when the user accepts, calls its OnAccept
  // by hand, so the files land in the list as they would through the action itself.
  if (Services.ExecuteDialog(FAddConversionAction->Dialog)) FAddConversionAction->OnAccept(FAddConversionAction);
}

void TfrmKovalt::actAddEXE2SWFAccept(TComponent*) { plvConversion.AddFiles(actAddEXE2SWF->Dialog.Files); }

void TfrmKovalt::actAddSWF2EXEAccept(TComponent*) { plvConversion.AddFiles(actAddSWF2EXE->Dialog.Files); }

void TfrmKovalt::btnDelConversionClick(TComponent*) { plvConversion.DeleteSelected(); }

void TfrmKovalt::btnConversionPathClick(TComponent*) {
  std::wstring folder = ledConversionPath->Text();
  if (!Services.SelectFolder(L"选择转换存放路径", folder)) return;
  // Ensures a trailing backslash, so C:\Out becomes C:\Out\. A cancelled choice returns early and
  // leaves the field unchanged; an empty choice sets the field to empty.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  ledConversionPath->SetText(folder);
}

void TfrmKovalt::chkConvToOrigClick(TComponent*) {
  const bool toOrig = chkConvToOrig->Checked();
  // Saving beside the source makes the typed path irrelevant, so ticking the box clears the field
  // and locks it. Unticking only unlocks the field, which stays empty.
  if (toOrig) ledConversionPath->SetText(L"");
  ledConversionPath->SetEnabled(!toOrig);
  btnConversionPath->SetEnabled(!toOrig);
}

std::wstring TfrmKovalt::ConversionOutput(const std::wstring& Src) const {
  // SWF->EXE (item 1) gives an .exe output; the other direction gives an .swf.
  const wchar_t* ext = rgConversion->ItemIndex() == 1 ? L".exe" : L".swf";
  return kovalt::ConversionOutputName(Src, ext, chkConvToOrig->Checked(), ledConversionPath->Text());
}

void TfrmKovalt::ConvertOne(const std::wstring& Src, bool ToExe) {
  const std::wstring out = ConversionOutput(Src);
  // A source that has vanished since it was listed is skipped, and so is one whose output resolves
  // to the source itself. Neither case writes or deletes anything, so the source is never
  // overwritten or removed in place.
  if (!vd::FileExists(Src) || IsSourceItself(Src, out)) return;
  bool written = false;
  // written reports whether a new output file was actually produced, separately from the success
  // value ok.
  const bool ok = ToExe ? vd::BuildEXEFromSWF(Src, vd::AppDir + L"Sollen.exe", out, &written)
                        : vd::ExtractSWFFromEXE(Src, out, &written);
  // An output that was only there from before is no reason to give up the source.
  if (chkDeleteOrig->Checked() && ok && written) vd::DeleteFileIfExists(Src);
}

void TfrmKovalt::btnConversionClick(TComponent*) {
  // The bar runs from 0 to Count-1, so five files give 0..4. An empty list leaves the range as it
  // was.
  if (plvConversion.Count() > 0) prbConversion->SetRange(0, plvConversion.Count() - 1);
  const bool toExe = rgConversion->ItemIndex() == 1;
  // Each pass converts entry 0 and relies on the TBatchStep built over the list and the bar for
  // that pass to shrink the list. ConvertOne never changes the list, so without the step object
  // the loop would not end.
  while (plvConversion.Count() > 0) {
    kovalt::TBatchStep step(plvConversion, *prbConversion);
    ConvertOne(plvConversion.EntryFileName(0), toExe);
  }
  // The bar goes back to zero once the list is empty.
  prbConversion->SetPosition(0);
}
