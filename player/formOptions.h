// TfrmOptions: the options dialog of the player, with the pages "常规", "安全" and
// "动画快照", and the command that makes the player the default for ".swf" files.
#pragma once

#include <windows.h>

#include <string>

#include "Association.h"
#include "UpDown.h"
#include "ui/ComCtrls.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"

namespace vd {
class TMRUFiles;
class TOptions;
}  // namespace vd

class TfrmOptions : public ui::TForm {
 public:
  // Edits Options; "清除历史记录(&C)" clears MRUFiles (none: the button does nothing).
  // The dialog is centred on Owner.
  TfrmOptions(vd::TOptions& Options, vd::TMRUFiles* MRUFiles = nullptr, HWND Owner = nullptr);

  void FormCreate() override;
  void UpdateSnapShotControls(ui::TComponent* Sender);
  void btnSnapShotSavePathClick(ui::TComponent* Sender);
  void btnMRUClearClick(ui::TComponent* Sender);
  void btnOKClick(ui::TComponent* Sender);
  void btnAssociateClick(ui::TComponent* Sender);

  ui::TPageControl* pgcOptions;
  ui::TTabSheet* tbsGeneral;
  ui::TTabSheet* tbsSecurity;
  ui::TTabSheet* tbsSnapShot;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;

  // Where btnAssociate writes, relative to HKEY_CURRENT_USER.
  std::wstring ClassesKey = vd::kUserClassesKey;

  ui::TButton* btnAssociate;
  ui::TGroupBox* gbMRU;
  ui::TLabeledEdit* ledMRUMax;
  vd::TUpDown* udMRUMax;
  ui::TCheckBox* chkMRUFullPath;
  ui::TCheckBox* chkMRUNumbered;
  ui::TButton* btnMRUClear;
  ui::TCheckBox* chkShowPlayListAtStartup;

  ui::TRadioGroup* rgFSCommand;

  ui::TRadioButton* rbnSnapShotPromptSave;
  ui::TRadioButton* rbnSnapShotAutoSave;
  ui::TLabeledEdit* ledSnapShotSavePath;
  ui::TButton* btnSnapShotSavePath;
  ui::TGroupBox* gbSnapShotFormat;
  ui::TComboBox* cbSnapShotFormat;

 private:
  void CreateGeneralPage();
  void CreateSecurityPage();
  void CreateSnapShotPage();
  vd::TOptions& FOptions;
  vd::TMRUFiles* FMRUFiles;
};

namespace vd {

// The player's options command: shows the dialog on Options; after OK the recent-files
// options go to MRUFiles at once (MaxEntries, FullPath, Numbered). True for OK.
bool ExecuteOptionsDialog(TOptions& Options, TMRUFiles* MRUFiles, HWND Owner);

}  // namespace vd
