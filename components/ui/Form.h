// A top-level window per form: modal and modeless showing, ModalResult, dialog frames,
// centring, default and cancel buttons, the main menu and the form's action lists.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Control.h"

namespace ui {

class TActionList;
class TMainMenu;
class TButton;

enum TModalResult : int {
  mrNone = 0,
  mrOk = IDOK,
  mrCancel = IDCANCEL,
  mrAbort = IDABORT,
  mrRetry = IDRETRY,
  mrIgnore = IDIGNORE,
  mrYes = IDYES,
  mrNo = IDNO,
};

enum class TBorderStyle { bsSizeable, bsDialog, bsSingle, bsToolWindow, bsNone };
enum class TPosition { poDefault, poDesigned, poScreenCenter, poOwnerFormCenter };

struct TFormArgs {
  std::wstring Caption{};
  int Left = CW_USEDEFAULT, Top = CW_USEDEFAULT;
  // Outer size, or the client size when ClientWidth/ClientHeight are given.
  int Width = 400, Height = 300;
  int ClientWidth = 0, ClientHeight = 0;
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  TPosition Position = TPosition::poDefault;
  bool MinimizeBox = true;
  bool MaximizeBox = true;
  HWND OwnerWindow = nullptr;  // the window a dialog is centred on and stays above
};

class TForm : public TControl {
 public:
  explicit TForm(const TFormArgs& args);
  ~TForm() override;

  // Event handlers: form classes override the ones they need.
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormDestroy() {}
  virtual void FormResize() {}
  virtual void FormCloseQuery(bool& /*CanClose*/) {}

  void Show();
  void Hide();
  // Runs a nested loop until ModalResult is set; the other windows are disabled meanwhile.
  int ShowModal();
  // The main form ends the program, a modal form ends with mrCancel, others hide.
  void Close();
  int ModalResult = mrNone;
  bool Modal() const { return FModal; }

  void SetClientSize(int width, int height);
  void SetClientWidth(int w) { SetClientSize(w, ClientHeight()); }
  void SetClientHeight(int h) { SetClientSize(ClientWidth(), h); }

  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const { return FMenu; }

  TButton* DefaultButton = nullptr;
  TButton* CancelButton = nullptr;

  // Shortcut keys: enabled actions of the form's lists first, then items of the main menu.
  bool IsShortCut(unsigned short shortCut);
  void AddActionList(TActionList* list) { FActionLists.push_back(list); }

  // Called once by CreateForm and the form deleter.
  void DoCreate() { FormCreate(); }
  void DoDestroy();

  // The form that contains a window, if it is one of ours.
  static TForm* OfWindow(HWND h);

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Resized() override;

 private:
  void PlaceOnFirstShow();
  TFormArgs FArgs;
  bool FModal = false;
  bool FShown = false;
  TMainMenu* FMenu = nullptr;
  std::vector<TActionList*> FActionLists{};
};

// Runs FormDestroy while the form is still whole, then frees it.
struct TFormDeleter {
  void operator()(TForm* f) const;
};
template <class F>
using TFormPtr = std::unique_ptr<F, TFormDeleter>;

// Creates a form and runs its FormCreate; the caller owns it (dialogs made on demand).
template <class F, class... A>
TFormPtr<F> CreateForm(A&&... args) {
  TFormPtr<F> f(new F(std::forward<A>(args)...));
  f->DoCreate();
  return f;
}

}  // namespace ui
