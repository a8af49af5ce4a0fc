// TfrmPreview: the small preview inside the Display control panel's monitor picture. Plays
// the movie the browser last made the screen saver; ends when its host window goes away.
#pragma once

#include <windows.h>

#include "SWFlash.h"
#include "SaverSettings.h"
#include "ui/Form.h"

class TfrmPreview : public ui::TForm {
 public:
  // Host: the window the preview lives in as a child.
  explicit TfrmPreview(HWND Host, TSaverSettingsPlace Place = {});

  void FormCreate() override;

  TSWFlash* SWFlash;

 private:
  TSaverSettingsPlace FPlace;
};

// Sizes the preview to fill its host from the host's top-left corner.
void FitPreviewToHost(ui::TForm& preview, HWND host);
