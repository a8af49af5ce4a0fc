// The free edition's main window: the player window without playlist, clip range and
// options, with "设为默认的Flash播放器" in the tools menu, and projector mode when a movie is
// attached to the executable.
#pragma once

#include <functional>
#include <string>

#include "formAboutFree.h"
#include "formNimbra.h"

// The free About box, created once at program start after the main window.
extern TfrmAboutFree* frmAboutFree;

// The reduced configuration of TfrmNimbra the free edition runs.
TNimbraConfig FreeNimbraConfig();

class TfrmNimbraFree : public TfrmNimbra {
 public:
  // `OwnExe` is the executable looked at for an attached movie and `TempFolder` the folder
  // of its temporary copy (the running program and AppDir when empty).
  explicit TfrmNimbraFree(const TNimbraHooks& hooks = {}, std::wstring OwnExe = {},
                          std::wstring TempFolder = {});

  void FormCreate() override;
  void FormShow() override;
  void FormDestroy() override;

  void ExtractOwnMovie();
  void mmiToolsAssociateClick(ui::TComponent* Sender);
  void actHelpAboutFreeExecute(ui::TComponent* Sender);
  // Full screen as the full player has it; leaving it also fits the window to the movie
  // again.
  void actViewFullScreenFreeExecute(ui::TComponent* Sender);

  const std::wstring& ProjectorMovie() const { return FProjectorMovie; }
  // Makes the program the default player of movie files (vd::AssociateSWF when empty).
  std::function<void()> Associate;
  // Shows the free About box (frmAboutFree when empty).
  std::function<void()> ShowAbout;

  ui::TMenuItem* mmiToolsAssociate = nullptr;

 private:
  void DeleteProjectorMovie();

  std::wstring FOwnExe;
  std::wstring FTempFolder;
  std::wstring FProjectorMovie;
};
