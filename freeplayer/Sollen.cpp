// Sollen, the free player and the stub of every projector: settings root, the application
// title, the main window (which looks for a movie attached to the executable), the
// favorites window and the About box, and the message loop.
#include <windows.h>

#include "FavoritesMenu.h"
#include "Init.h"
#include "formAboutFree.h"
#include "formFavoritesFree.h"
#include "formNimbraFree.h"
#include "ui/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    vd::InitSettingsRoot();
    ui::Application().Title = L"Veldrin";
    auto* main = ui::Application().CreateForm<TfrmNimbraFree>();
    // A projector reads and writes no favorites file.
    auto* favorites =
        ui::Application().CreateForm<TfrmFavoritesFree>(main->Handle(), main->ProjectorMode());
    AttachFavorites(*main, *favorites);
    frmAboutFree = ui::Application().CreateForm<TfrmAboutFree>(main->Handle());
    ui::Application().Run();
  } catch (...) {
    ui::Application().HandleCurrentException();
    return 1;
  }
  return 0;
}
