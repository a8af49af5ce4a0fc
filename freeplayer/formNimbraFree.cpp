// The free edition's main window and projector self-play.
#include "formNimbraFree.h"

#include "Association.h"
#include "Init.h"
#include "OwnMovie.h"
#include "platform/File.h"
#include "ui/Application.h"

using namespace ui;

TfrmAboutFree* frmAboutFree = nullptr;

TNimbraConfig FreeNimbraConfig() {
  TNimbraConfig config;
  config.Caption = L"Veldrin播放器免费版";
  config.PlayList = false;
  config.Clip = false;
  config.OptionsCommand = false;
  config.PersistState = true;
  return config;
}

TfrmNimbraFree::TfrmNimbraFree(const TNimbraHooks& hooks, std::wstring OwnExe,
                               std::wstring TempFolder)
    : TfrmNimbra(FreeNimbraConfig(), hooks),
      FOwnExe(std::move(OwnExe)),
      FTempFolder(std::move(TempFolder)) {
  mmiToolsAssociate =
      mmiTools->Insert(0, {.Caption = L"设为默认的Flash播放器(&A)",
                           .Name = L"mmiToolsAssociate",
                           .OnClick = Event(this, &TfrmNimbraFree::mmiToolsAssociateClick)});
  // The free edition has an About box and a way back from full screen of its own; the
  // menu items and buttons stay bound to the same actions.
  actHelpAbout->OnExecute = Event(this, &TfrmNimbraFree::actHelpAboutFreeExecute);
  actViewFullScreen->OnExecute = Event(this, &TfrmNimbraFree::actViewFullScreenFreeExecute);
}

void TfrmNimbraFree::ExtractOwnMovie() {
  const std::wstring exe = FOwnExe.empty() ? vd::RunningExeName() : FOwnExe;
  const vd::TOwnMovie own =
      vd::ExtractOwnMovie(exe, FTempFolder.empty() ? vd::AppDir : FTempFolder);
  FProjectorMovie = own.Movie;
  SetProjectorMode(own.ProjectorMode);
}

void TfrmNimbraFree::FormCreate() {
  ExtractOwnMovie();
  TfrmNimbra::FormCreate();
  if (!ProjectorMode()) return;
  mmiFileMRU->SetEnabled(false);
  mmiFavorites->SetEnabled(false);
  mmiToolsAssociate->SetEnabled(false);
  actFileOpenLocal->SetEnabled(false);
  actFileOpenURL->SetEnabled(false);
  actHelpTopic->SetEnabled(false);
}

void TfrmNimbraFree::DeleteProjectorMovie() {
  if (ProjectorMode()) vd::DeleteFileIfExists(FProjectorMovie);
}

void TfrmNimbraFree::FormShow() {
  if (!ProjectorMode()) {
    TfrmNimbra::FormShow();
    return;
  }
  // The control has read the movie once OpenSWFFile returns; the file goes also when
  // opening fails.
  try {
    OpenSWFFile(FProjectorMovie);
  } catch (...) {
    DeleteProjectorMovie();
    throw;
  }
  DeleteProjectorMovie();
}

void TfrmNimbraFree::FormDestroy() {
  // A window that was never shown still has its extracted movie on disk.
  DeleteProjectorMovie();
  TfrmNimbra::FormDestroy();
}

void TfrmNimbraFree::mmiToolsAssociateClick(TComponent*) {
  if (!mmiToolsAssociate->Enabled()) return;
  if (Associate)
    Associate();
  else
    vd::AssociateSWF();
}

void TfrmNimbraFree::actHelpAboutFreeExecute(TComponent*) {
  if (ShowAbout)
    ShowAbout();
  else if (frmAboutFree)
    frmAboutFree->ShowModal();
}

void TfrmNimbraFree::actViewFullScreenFreeExecute(TComponent* Sender) {
  TfrmNimbra::actViewFullScreenExecute(Sender);
  if (!actViewFullScreen->Checked()) FitWindowToMovie();
}
