// The options dialog on its own, for looking at (not shipped). Reads and saves nothing: it
// works on options read from a section nobody writes.
#include <windows.h>

#include <cstdlib>

#include "OptionsUnit.h"
#include "components/Init.h"
#include "formOptions.h"
#include "ui/Application.h"

// The command line may name the page to show first: 0, 1 or 2.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmdLine, int) {
  vd::InitSettingsRoot();
  ui::Application().Title = L"Veldrin";
  vd::TOptions options(L"VeldrinOptionsDemo");
  options.MRUFullPath = true;
  options.SnapShotAutoSave = true;
  auto dialog = ui::CreateForm<TfrmOptions>(options);
  dialog->pgcOptions->SetActivePageIndex(_wtoi(cmdLine));
  dialog->ShowModal();
  return 0;
}
