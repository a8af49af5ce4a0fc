// Standard actions.
#include "ui/StdActions.h"

#include <shellapi.h>

#include "ui/Application.h"

namespace ui {

namespace {
// BeforeExecute runs first. The dialog's owner is the active window or, failing that, the main
// form. The dialog's result picks OnAccept or OnCancel.
template <class D>
void RunDialog(TAction* self, D& dialog, TNotifyEvent& before, TNotifyEvent& accept, TNotifyEvent& cancel) {
  if (before) before(self);
  TForm* main = Application().MainForm();
  HWND owner = GetActiveWindow();
  if (!owner && main) owner = main->Handle();
  if (dialog.Execute(owner)) {
    if (accept) accept(self);
  } else if (cancel) {
    cancel(self);
  }
}
}  // namespace

void TFileOpen::ExecuteTarget() { RunDialog(this, Dialog, BeforeExecute, OnAccept, OnCancel); }

void TFileSaveAs::ExecuteTarget() { RunDialog(this, Dialog, BeforeExecute, OnAccept, OnCancel); }

void TBrowseURL::ExecuteTarget() {
  if (BeforeBrowse) BeforeBrowse(this);
  // This runs after BeforeBrowse, so a URL changed there is the one opened with the shell's "open"
  // verb.
  ShellExecuteW(GetActiveWindow(), L"open", URL.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TFileExit::ExecuteTarget() {
  // With no main form, nothing happens.
  if (TForm* main = Application().MainForm()) main->Close();
}

}  // namespace ui
