// Common dialogs (open, save, folder browser) and the suite's message boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ui {

struct TOpenDialogArgs {
  std::wstring Title{};
  // "description|mask|description|mask", as the class library writes filters.
  std::wstring Filter{};
  int FilterIndex = 1;
  std::wstring DefaultExt{};
  std::wstring InitialDir{};
  std::wstring FileName{};
  bool MultiSelect = false;
  bool FileMustExist = true;
  bool HideReadOnly = true;
  bool OverwritePrompt = false;  // save dialogs
  bool EnableSizing = true;
  bool DontAddToRecent = false;  // keep the choice out of the system's recent documents
};

class TOpenDialog {
 public:
  explicit TOpenDialog(const TOpenDialogArgs& args = {}) : Options(args) {}
  virtual ~TOpenDialog() = default;
  TOpenDialogArgs Options;
  // True when the user chose; FileName and Files hold the choice (Files has one entry
  // per chosen file, also for a single choice).
  bool Execute(HWND owner = nullptr);
  std::wstring FileName{};
  std::vector<std::wstring> Files{};
  int FilterIndex = 1;

 protected:
  virtual bool Save() const { return false; }
};

// A save dialog asks before replacing an existing file.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TOpenDialogArgs args = {}) : TOpenDialog(WithSaveDefaults(args)) {}

 protected:
  bool Save() const override { return true; }

 private:
  static TOpenDialogArgs WithSaveDefaults(TOpenDialogArgs a) {
    a.OverwritePrompt = true;
    a.FileMustExist = false;
    return a;
  }
};

// The folder chooser; Directory comes back with a trailing backslash.
bool SelectDirectory(const std::wstring& caption, std::wstring& directory, HWND owner = nullptr);

// Message boxes captioned with the application title, owned by the active window.
void ShowError(const std::wstring& text);     // error icon, OK
bool AskYesNo(const std::wstring& text);      // question icon, Yes and No; true for Yes
void ShowInfo(const std::wstring& text);      // information icon, OK
int MessageDlg(const std::wstring& text, UINT flags);

}  // namespace ui
