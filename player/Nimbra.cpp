// Nimbra, the full player: settings root and options first, then the application title,
// the main window, the favorites window and the About box, and the message loop.
#include <windows.h>

#include "FavoritesMenu.h"
#include "Init.h"
#include "OptionsUnit.h"
#include "formAbout.h"
#include "formNimbra.h"
#include "ui/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    vd::InitSettingsRoot();
    vd::CreateOptions();
    ui::Application().Title = L"Veldrin";
    ui::Application().CreateForm<TfrmNimbra>();
    auto* favorites = ui::Application().CreateForm<TfrmFavorites>(frmNimbra->Handle(), vd::AppDir + L"vd.fav");
    AttachFavorites(*frmNimbra, *favorites);
    frmAbout = ui::Application().CreateForm<TfrmAbout>(frmNimbra->Handle());
    ui::Application().Run();
    vd::FreeOptions();
  } catch (...) {
    ui::Application().HandleCurrentException();
    return 1;
  }
  return 0;
}
