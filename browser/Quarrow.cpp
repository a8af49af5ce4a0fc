// Quarrow.exe: the movie browser of the suite.
#include <windows.h>

#include "Init.h"
#include "formAboutFree.h"
#include "formBrowser.h"
#include "ui/Application.h"

// Builds the browser window first, then the about box owned by its window; frmAbout is the global
// that the browser's ShowAbout service opens.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    vd::InitSettingsRoot();
    ui::Application().Title = L"Veldrin";
    auto* main = ui::Application().CreateForm<TfrmQuarrow>();
    frmAbout = ui::Application().CreateForm<TfrmAboutFree>(main->Handle());
    ui::Application().Run();
  } catch (...) {
    ui::Application().HandleCurrentException();
    return 1;
  }
  return 0;
}
