// Standard actions: open a file, save a file as, browse a URL, exit.
#pragma once

#include <string>

#include "ui/Actions.h"
#include "ui/Dialogs.h"

namespace ui {

// Shows its open dialog; OnAccept runs when the user chose (read Dialog.FileName / Files).
class TFileOpen : public TAction {
 public:
  TFileOpen(TComponent* Owner, const TActionArgs& args, const TOpenDialogArgs& dialog = {})
      : TAction(Owner, args), Dialog(dialog) {}
  TOpenDialog Dialog;
  TNotifyEvent BeforeExecute, OnAccept, OnCancel;

 protected:
  void ExecuteTarget() override;
};

class TFileSaveAs : public TAction {
 public:
  TFileSaveAs(TComponent* Owner, const TActionArgs& args, const TOpenDialogArgs& dialog = {})
      : TAction(Owner, args), Dialog(dialog) {}
  TSaveDialog Dialog;
  TNotifyEvent BeforeExecute, OnAccept, OnCancel;

 protected:
  void ExecuteTarget() override;
};

// Opens URL with the shell; BeforeBrowse may change URL first.
class TBrowseURL : public TAction {
 public:
  TBrowseURL(TComponent* Owner, const TActionArgs& args, std::wstring url = {})
      : TAction(Owner, args), URL(std::move(url)) {}
  std::wstring URL{};
  TNotifyEvent BeforeBrowse{};

 protected:
  void ExecuteTarget() override;
};

// Closes the main form, which ends the program.
class TFileExit : public TAction {
 public:
  using TAction::TAction;

 protected:
  void ExecuteTarget() override;
};

}  // namespace ui
