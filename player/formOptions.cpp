// The options dialog.
#include "formOptions.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>

#include "MRUfiles.h"
#include "OptionsUnit.h"
#include "ui/Dialogs.h"

using namespace ui;

namespace {

// A decimal integer with nothing else around it.
bool ParseDecimal(const std::wstring& s, int& out) {
  // wcstoll accepts an empty string as 0 with nothing consumed, so the empty case is refused here
  // first.
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  // errno is cleared so that only an ERANGE from this call is seen.
  errno = 0;
  long long v = std::wcstoll(s.c_str(), &end, 10);
  // A leftover character fails the parse: "12a" leaves end on 'a'. So does a value that wcstoll
  // reports out of range, or one outside int. "300" passes as 300, and the range check is left to
  // the caller.
  if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX) return false;
  // out is written only on success, so on failure the caller keeps its own default.
  out = int(v);
  return true;
}

TButtonArgs Button(int left, int top, int width, int height, const wchar_t* caption) {
  TButtonArgs a;
  a.Left = left, a.Top = top, a.Width = width, a.Height = height;
  a.Caption = caption;
  return a;
}

TCheckBoxArgs Check(int left, int top, int width, const wchar_t* caption) {
  TCheckBoxArgs a;
  // The height is fixed at 18. The snapshot page also builds its radio buttons from these
  // arguments.
  a.Left = left, a.Top = top, a.Width = width, a.Height = 18;
  a.Caption = caption;
  return a;
}

TControlArgs Box(int left, int top, int width, int height, const wchar_t* caption) {
  TControlArgs a;
  a.Left = left, a.Top = top, a.Width = width, a.Height = height;
  a.Caption = caption;
  return a;
}

// WS_GROUP marks the first control of a keyboard group, so the arrow keys move only between
// controls up to the next WS_GROUP control.
void StartGroup(TControl* c) {
  SetWindowLongW(c->Handle(), GWL_STYLE, GetWindowLongW(c->Handle(), GWL_STYLE) | WS_GROUP);
}

}  // namespace

TfrmOptions::TfrmOptions(vd::TOptions& Options, vd::TMRUFiles* MRUFiles, HWND Owner)
    : TForm({.Caption = L"选项",
             .ClientWidth = 336,
             .ClientHeight = 292,
             .BorderStyle = TBorderStyle::bsDialog,
             .Position = Owner ? TPosition::poOwnerFormCenter : TPosition::poScreenCenter,
             .MinimizeBox = false,
             .MaximizeBox = false,
             .OwnerWindow = Owner}),
      FOptions(Options),
      FMRUFiles(MRUFiles) {
  // The tab sheets must exist before the Create*Page calls, which place their controls on
  // tbsGeneral, tbsSecurity and tbsSnapShot.
  TPageControlArgs pages;
  pages.Left = 6, pages.Top = 6, pages.Width = 324, pages.Height = 246;
  pages.FlatButtons = true;
  pgcOptions = Make<TPageControl>(this, pages);
  tbsGeneral = pgcOptions->AddPage(L"常规");
  tbsSecurity = pgcOptions->AddPage(L"安全");
  tbsSnapShot = pgcOptions->AddPage(L"动画快照");
  CreateGeneralPage();
  CreateSecurityPage();
  CreateSnapShotPage();

  // FOptions is written only in btnOKClick, so closing with Cancel leaves the options as they
  // were.
  TButtonArgs ok = Button(174, 260, 75, 25, L"确定");
  ok.Default = true;
  ok.ModalResult = mrOk;
  btnOK = Make<TButton>(this, ok);
  btnOK->OnClick = Event(this, &TfrmOptions::btnOKClick);
  TButtonArgs cancel = Button(255, 260, 75, 25, L"取消");
  cancel.Cancel = true;
  cancel.ModalResult = mrCancel;
  btnCancel = Make<TButton>(this, cancel);
}

void TfrmOptions::CreateGeneralPage() {
  btnAssociate = Make<TButton>(tbsGeneral, Button(8, 8, 196, 25, L"设为默认的Flash播放器(&A)"));
  btnAssociate->OnClick = Event(this, &TfrmOptions::btnAssociateClick);

  gbMRU = Make<TGroupBox>(tbsGeneral, Box(8, 42, 306, 112, L"历史记录"));
  TLabeledEditArgs max;
  max.Left = 170, max.Top = 20, max.Width = 40, max.Height = 21;
  max.MaxLength = 3;
  max.Caption = L"9";
  max.LabelCaption = L"最多保存几条历史记录(&M)";
  max.LabelPosition = TLabelPosition::lpLeft;
  ledMRUMax = Make<TLabeledEdit>(gbMRU, max);
  vd::TUpDownArgs ud;
  ud.Left = 210, ud.Top = 20, ud.Height = 21;
  ud.Associate = ledMRUMax;
  // The 0–255 range matches the uint8_t that ExecuteOptionsDialog hands to MRUFiles. A typed value
  // is still parsed and clamped in btnOKClick.
  ud.Min = 0, ud.Max = 255, ud.Position = 9;
  udMRUMax = Make<vd::TUpDown>(gbMRU, ud);
  chkMRUFullPath = Make<TCheckBox>(gbMRU, Check(12, 52, 140, L"显示完整路径(&P)"));
  chkMRUNumbered = Make<TCheckBox>(gbMRU, Check(160, 52, 130, L"显示序号(&N)"));
  btnMRUClear = Make<TButton>(gbMRU, Button(12, 78, 130, 25, L"清除历史记录(&C)"));
  btnMRUClear->OnClick = Event(this, &TfrmOptions::btnMRUClearClick);

  chkShowPlayListAtStartup =
      Make<TCheckBox>(tbsGeneral, Check(10, 166, 220, L"启动时显示播放列表(&L)"));
}

void TfrmOptions::CreateSecurityPage() {
  TRadioGroupArgs rg;
  rg.Left = 8, rg.Top = 8, rg.Width = 306, rg.Height = 100;
  rg.Caption = L"当Flash动画执行操作本地文件的命令时";
  // The chosen index is stored directly as SecurityFSCommandExec, so this order must match the
  // values vd::fsExecAllow to vd::fsExecForbid that FormCreate checks.
  rg.Items = {L"允许执行", L"执行前询问我", L"禁止执行"};
  rgFSCommand = Make<TRadioGroup>(tbsSecurity, rg);
}

void TfrmOptions::CreateSnapShotPage() {
  rbnSnapShotPromptSave = Make<TRadioButton>(tbsSnapShot, Check(10, 10, 200, L"保存时询问(&P)"));
  // This starts the radio group, so the arrow keys move between the two snapshot choices.
  StartGroup(rbnSnapShotPromptSave);
  rbnSnapShotAutoSave = Make<TRadioButton>(tbsSnapShot, Check(10, 34, 200, L"自动保存(&A)"));

  TLabeledEditArgs path;
  path.Left = 10, path.Top = 80, path.Width = 266, path.Height = 21;
  path.LabelCaption = L"保存路径(&S)";
  ledSnapShotSavePath = Make<TLabeledEdit>(tbsSnapShot, path);
  // This closes the radio group so that the arrow keys stop at "自动保存".
  StartGroup(ledSnapShotSavePath);
  btnSnapShotSavePath = Make<TButton>(tbsSnapShot, Button(282, 80, 30, 21, L"..."));
  btnSnapShotSavePath->OnClick = Event(this, &TfrmOptions::btnSnapShotSavePathClick);

  gbSnapShotFormat = Make<TGroupBox>(tbsSnapShot, Box(10, 114, 302, 56, L"保存图形类型"));
  TComboBoxArgs formats;
  formats.Left = 12, formats.Top = 22, formats.Width = 120, formats.Height = 120;
  // The index is stored as SnapShotFormat. The snapshot command clamps it to 0..2 and picks from
  // SnapShotExts with it, so this order matters.
  formats.Items = {L"BMP", L"GIF", L"JPG"};
  cbSnapShotFormat = Make<TComboBox>(gbSnapShotFormat, formats);
}

void TfrmOptions::FormCreate() {
  rbnSnapShotPromptSave->OnClick = Event(this, &TfrmOptions::UpdateSnapShotControls);
  rbnSnapShotAutoSave->OnClick = Event(this, &TfrmOptions::UpdateSnapShotControls);

  // The position and the text are both set, so the edit shows the stored value even if the up-down
  // does not update it.
  udMRUMax->SetPosition(FOptions.MRUMax);
  ledMRUMax->SetText(std::to_wstring(FOptions.MRUMax));
  chkMRUFullPath->SetChecked(FOptions.MRUFullPath);
  chkMRUNumbered->SetChecked(FOptions.MRUNumbered);
  chkShowPlayListAtStartup->SetChecked(FOptions.ShowPlayListAtStartup);
  // A policy the dialog does not know acts as "never run": show it as that.
  int policy = FOptions.SecurityFSCommandExec;
  rgFSCommand->SetItemIndex(
      policy >= vd::fsExecAllow && policy <= vd::fsExecForbid ? policy : vd::fsExecForbid);
  rbnSnapShotAutoSave->SetChecked(FOptions.SnapShotAutoSave);
  rbnSnapShotPromptSave->SetChecked(!FOptions.SnapShotAutoSave);
  // Checking from code sends no click, so the snapshot controls are set here.
  UpdateSnapShotControls(nullptr);
  ledSnapShotSavePath->SetText(FOptions.SnapShotPath);
  cbSnapShotFormat->SetItemIndex(FOptions.SnapShotFormat);
}

void TfrmOptions::UpdateSnapShotControls(TComponent*) {
  bool autoSave = rbnSnapShotAutoSave->Checked();
  ledSnapShotSavePath->SetEnabled(autoSave);
  btnSnapShotSavePath->SetEnabled(autoSave);
  gbSnapShotFormat->SetEnabled(autoSave);
  cbSnapShotFormat->SetEnabled(autoSave);
}

void TfrmOptions::btnSnapShotSavePathClick(TComponent*) {
  std::wstring folder;
  if (SelectDirectory(L"选择存放路径", folder, Handle()))
    ledSnapShotSavePath->SetText(vd::SnapShotFolder(folder));
}

// This takes effect at once and stays even if the dialog is then cancelled.
void TfrmOptions::btnMRUClearClick(TComponent*) {
  if (FMRUFiles) FMRUFiles->Clear();
}

void TfrmOptions::btnOKClick(TComponent*) {
  int max = 9;
  // Empty or non-numeric text such as "abc" falls back to 9. "300" goes on to ClampMRUMax as 300.
  if (!ParseDecimal(ledMRUMax->Text(), max)) max = 9;
  FOptions.MRUMax = vd::ClampMRUMax(max);
  FOptions.MRUFullPath = chkMRUFullPath->Checked();
  FOptions.MRUNumbered = chkMRUNumbered->Checked();
  FOptions.ShowPlayListAtStartup = chkShowPlayListAtStartup->Checked();
  // An index of -1, meaning nothing selected, keeps the stored policy.
  if (rgFSCommand->ItemIndex() >= 0) FOptions.SecurityFSCommandExec = rgFSCommand->ItemIndex();
  FOptions.SnapShotAutoSave = rbnSnapShotAutoSave->Checked();
  // The same SnapShotFolder step as the browse button is applied, so a typed path and a chosen
  // path are stored alike.
  FOptions.SnapShotPath = vd::SnapShotFolder(ledSnapShotSavePath->Text());
  if (cbSnapShotFormat->ItemIndex() >= 0) FOptions.SnapShotFormat = cbSnapShotFormat->ItemIndex();
}

void TfrmOptions::btnAssociateClick(TComponent*) { vd::AssociateSWF(ClassesKey); }

namespace vd {

bool ExecuteOptionsDialog(TOptions& Options, TMRUFiles* MRUFiles, HWND Owner) {
  auto frm = CreateForm<TfrmOptions>(Options, MRUFiles, Owner);
  // The options were written by btnOKClick before the modal loop ended. After Cancel, MRUFiles
  // gets no new settings, though a clear done in the dialog stays.
  if (frm->ShowModal() != mrOk) return false;
  if (MRUFiles) {
    // The cast keeps the low 8 bits, so values within 0–255 pass unchanged.
    MRUFiles->SetMaxEntries(static_cast<std::uint8_t>(Options.MRUMax));
    MRUFiles->SetFullPath(Options.MRUFullPath);
    MRUFiles->SetNumbered(Options.MRUNumbered);
  }
  return true;
}

}  // namespace vd
