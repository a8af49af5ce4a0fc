// Dimbrel, the screen saver: settings root first, then the application title, the start
// mode from the command line and the window or call that mode runs.
#include <windows.h>

#include "Init.h"
#include "SaverEntry.h"
#include "formConfig.h"
#include "formDimbrel.h"
#include "formPreview.h"
#include "ui/Application.h"

namespace {

// The hidden owner of the program's top-level windows; as a tool window it keeps the
// program off the taskbar.
HWND CreateApplicationWindow() {
  return CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Veldrin", WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    vd::InitSettingsRoot();
    ui::Application().Title = L"Veldrin";
    HWND appWindow = CreateApplicationWindow();
    ParseSaverCommandLine(SaverParams());
    TSaverRunners runners;
    runners.Saver = [appWindow] {
      frmDimbrel = ui::Application().CreateForm<TfrmDimbrel>(appWindow);
      ui::Application().Run();
    };
    runners.Config = [appWindow](HWND host) {
      auto f = ui::CreateForm<TfrmConfig>(host ? host : appWindow);
      f->ShowModal();
    };
    runners.Preview = [](HWND host) {
      auto f = ui::CreateForm<TfrmPreview>(host);
      FitPreviewToHost(*f, host);
      f->ShowModal();
    };
    runners.ChangePassword = [](HWND host) { ChangeSaverPassword(host); };
    RunSaverMode(SaverMode, SaverHostWnd, runners);
    if (appWindow) DestroyWindow(appWindow);
  } catch (...) {
    ui::Application().HandleCurrentException();
    return 1;
  }
  return 0;
}
