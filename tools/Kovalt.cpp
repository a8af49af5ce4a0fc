// Kovalt.exe: the tools program of the suite.
#include <windows.h>

#include "Init.h"
#include "Main.h"
#include "ui/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  vd::InitSettingsRoot();
  ui::Application().Title = L"Veldrin";
  ui::Application().CreateForm<TfrmKovalt>();
  ui::Application().Run();
  return 0;
}
