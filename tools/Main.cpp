// The tools window: frame, tool bar, page switching, command line and About box.
#include "Main.h"

#include <shellapi.h>

#include "CommandLine.h"
#include "Init.h"
#include "ToolImages.h"
#include "formAbout.h"
#include "formInput.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

using namespace ui;

// GetActiveWindow is read each time a service is called. Dialogs and the About box are therefore
// owned by whatever window is active then, not by one fixed at construction.
TKovaltServices TKovaltServices::Defaults() {
  TKovaltServices s;
  // An empty verb is passed to the shell as null rather than as an empty string.
  s.ShellOpen = [](HWND owner, const std::wstring& verb, const std::wstring& file) {
    // A missing association is not reported: the page simply does not open.
    ShellExecuteW(owner, verb.empty() ? nullptr : verb.c_str(), file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  };
  s.SelectFolder = [](const std::wstring& caption, std::wstring& folder) {
    return SelectDirectory(caption, folder, GetActiveWindow());
  };
  s.InputQuery = [](const std::wstring& prompt, std::wstring& value) { return InputDialog(prompt, value); };
  s.ExecuteDialog = [](TOpenDialog& dialog) { return dialog.Execute(GetActiveWindow()); };
  s.PopupMenu = [](TPopupMenu* menu, int x, int y) { menu->Popup(x, y); };
  // Each call creates a fresh About form and waits until it closes.
  s.ShowAbout = [] {
    auto about = CreateForm<TfrmAbout>(GetActiveWindow());
    about->ShowModal();
  };
  return s;
}

// Reads the process's own command line; the other constructor lets a caller supply parameters and
// services.
TfrmKovalt::TfrmKovalt() : TfrmKovalt(kovalt::ProgramParams()) {}

TfrmKovalt::TfrmKovalt(std::vector<std::wstring> Params, TKovaltServices services)
    : TForm({.Caption = L"Kovalt for Veldrin",
             .ClientWidth = 660,
             .ClientHeight = 430,
             .BorderStyle = TBorderStyle::bsSingle,
             .Position = TPosition::poDefault,
             .MaximizeBox = false}),
      Services(std::move(services)),
      FParams(std::move(Params)) {
  Name = L"frmKovalt";
  // BuildFrame must come first. The page builders put their controls on the tab sheets and add
  // their actions to alKovalt, and both are created there.
  BuildFrame();
  BuildConversionPage();
  BuildCompressPage();
  BuildPropertiesPage();
  BuildPlayListPage();
}

void TfrmKovalt::BuildFrame() {
  // The image list is made before the action list and the tool bar, because both take ilKovalt as
  // their images.
  ilKovalt = Make<TImageList>(this, 32, 32);
  kovalt::AddToolImages(*ilKovalt);
  alKovalt = Make<TActionList>(this);
  alKovalt->Images = ilKovalt;
  actHelp = alKovalt->Add({.Name = L"actHelp", .Caption = L"帮助", .Category = L"Help", .ImageIndex = kovalt::tiHelp,
                           .OnExecute = Event(this, &TfrmKovalt::actHelpExecute)});
  actExit = alKovalt->Add<TFileExit>(
      TActionArgs{.Name = L"actExit", .Caption = L"退出", .Category = L"File", .ImageIndex = kovalt::tiExit});

  // Each button wraps onto its own row, so the buttons form a column in the 121-pixel strip on the
  // left.
  TToolBarArgs tb;
  tb.Align = TAlign::alLeft;
  tb.Width = 121;
  tb.Images = ilKovalt;
  tb.Flat = true;
  tb.ShowCaptions = true;
  tb.List = true;
  tb.ButtonWidth = 115;
  tb.ButtonHeight = 38;
  tlbKovalt = Make<TToolBar>(this, tb);
  // The first four buttons are added in the same order as the four pages below. PageButtonClick
  // depends on a button's index matching its page's index, so reordering either list changes which
  // page a button shows.
  tbtnConversion = tlbKovalt->AddButton({.Name = L"tbtnConversion", .Caption = L"SWF<->EXE",
                                         .ImageIndex = kovalt::tiSWF2EXE, .Wrap = true});
  tbtnCompress = tlbKovalt->AddButton(
      {.Name = L"tbtnCompress", .Caption = L"动画压缩", .ImageIndex = kovalt::tiCompress, .Wrap = true});
  tbtnProperties = tlbKovalt->AddButton(
      {.Name = L"tbtnProperties", .Caption = L"动画属性", .ImageIndex = kovalt::tiProperties, .Wrap = true});
  tbtnPlayList = tlbKovalt->AddButton(
      {.Name = L"tbtnPlayList", .Caption = L"播放列表", .ImageIndex = kovalt::tiPlayList, .Wrap = true});
  // Help and Exit take their caption, image and click behaviour from their actions.
  tbtnHelp = tlbKovalt->AddButton({.Name = L"tbtnHelp", .Action = actHelp, .Wrap = true});
  tbtnAbout = tlbKovalt->AddButton({.Name = L"tbtnAbout", .Caption = L"关于", .ImageIndex = kovalt::tiAbout,
                                    .OnClick = Event(this, &TfrmKovalt::tbtnAboutClick), .Wrap = true});
  tbtnExit = tlbKovalt->AddButton({.Name = L"tbtnExit", .Action = actExit, .Wrap = true});

  TPageControlArgs pc;
  pc.Align = TAlign::alClient;
  // With the tabs hidden, the pages change only through the tool buttons or code.
  pc.ShowTabs = false;
  pc.FlatButtons = true;
  pgcKovalt = Make<TPageControl>(this, pc);
  tbsConversion = pgcKovalt->AddPage(L"SWF<->EXE");
  tbsCompress = pgcKovalt->AddPage(L"动画压缩");
  tbsProperties = pgcKovalt->AddPage(L"动画属性");
  tbsPlayList = pgcKovalt->AddPage(L"播放列表");
  pgcKovalt->SetActivePageIndex(0);
}

void TfrmKovalt::FormCreate() {
  // All four page buttons share one handler, which tells them apart by index.
  for (TToolButton* b : {tbtnConversion, tbtnCompress, tbtnProperties, tbtnPlayList})
    b->OnClick = Event(this, &TfrmKovalt::PageButtonClick);
  const kovalt::TCommandLine cl = kovalt::ParseCommandLine(FParams);
  // For example, "/swf2exe C:\m.swf" selects radio item 1 and lists the movie on the conversion
  // page. The conversion page, index 0, is already active.
  if (cl.SWF2EXE) {
    rgConversion->SetItemIndex(1);
    plvConversion.AddFile(cl.Movie);
  }
  // Both switches may be given. The movie is then listed on both pages, and the compression page
  // is the one shown.
  if (cl.Compress) {
    pgcKovalt->SetActivePage(tbsCompress);
    plvCompress.AddFile(cl.Movie);
  }
}

void TfrmKovalt::FormDestroy() {
  // None of the lists has a file of its own; the calls keep the component's contract.
  plvPlayList.OwnerFormDestroy();
  plvCompress.OwnerFormDestroy();
  plvConversion.OwnerFormDestroy();
}

void TfrmKovalt::PageButtonClick(TComponent* Sender) {
  // The sender may be any component; anything that is not a tool button is ignored.
  auto* button = dynamic_cast<TToolButton*>(Sender);
  if (!button) return;
  int index = button->Index();
  // The range check means a button whose index has no page changes nothing.
  if (index >= 0 && index < pgcKovalt->PageCount()) pgcKovalt->SetActivePageIndex(index);
}

// Goes through Services, so a replacement can stand in for the modal About box.
void TfrmKovalt::tbtnAboutClick(TComponent*) { Services.ShowAbout(); }

// The help file beside the program: a bare name would be looked for in whatever folder the
// program was started from (Nimbra and Quarrow start it from theirs).
void TfrmKovalt::actHelpExecute(TComponent*) { Services.ShellOpen(Handle(), L"", vd::AppDir + L"Help.chm"); }
