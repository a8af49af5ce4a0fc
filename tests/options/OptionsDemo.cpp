// The options dialog on its own, for looking at (not shipped). Reads and saves nothing: it
// works on options read from a section nobody writes.
#include <windows.h>

#include "OptionsUnit.h"
#include "components/Init.h"
#include "formOptions.h"
#include "ui/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  vd::InitSettingsRoot();
  ui::Application().Title = L"Veldrin";
  vd::TOptions options(L"VeldrinOptionsDemo");
  options.MRUFullPath = true;
  options.SnapShotAutoSave = true;
  auto page = ui::CreateForm<TfrmOptions>(options);
  page->ShowModal();
  return 0;
}
