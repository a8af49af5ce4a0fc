// Common dialogs and message boxes.
#include "ui/Dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include "ui/Application.h"

namespace ui {

bool TOpenDialog::Execute(HWND owner) {
  std::wstring filter = Options.Filter;
  for (auto& c : filter)
    if (c == L'|') c = L'\0';
  filter.append(2, L'\0');
  // Room for many names when several files may be chosen.
  std::vector<wchar_t> buffer(Options.MultiSelect ? 65536 : MAX_PATH * 2, L'\0');
  Options.FileName.copy(buffer.data(), std::min(Options.FileName.size(), buffer.size() - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner ? owner : GetActiveWindow();
  ofn.lpstrFilter = Options.Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(Options.FilterIndex);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = Options.InitialDir.empty() ? nullptr : Options.InitialDir.c_str();
  ofn.lpstrTitle = Options.Title.empty() ? nullptr : Options.Title.c_str();
  ofn.lpstrDefExt = Options.DefaultExt.empty() ? nullptr : Options.DefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (Options.MultiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
  if (Options.FileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (Options.HideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (Options.OverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (Options.EnableSizing) ofn.Flags |= OFN_ENABLESIZING;
  if (Options.DontAddToRecent) ofn.Flags |= OFN_DONTADDTORECENT;
  BOOL ok = Save() ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!ok) return false;
  Files.clear();
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  // Several files come as the folder, then each name, each ended by a null character.
  std::wstring first(buffer.data());
  const wchar_t* p = buffer.data() + first.size() + 1;
  if (!Options.MultiSelect || *p == L'\0') {
    Files.push_back(first);
  } else {
    std::wstring dir = first;
    if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
    for (; *p; p += wcslen(p) + 1) Files.push_back(dir + p);
  }
  FileName = Files.front();
  Options.FileName = FileName;
  return true;
}

namespace {
int CALLBACK BrowseCallback(HWND h, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) SendMessageW(h, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}
}  // namespace

bool SelectDirectory(const std::wstring& caption, std::wstring& directory, HWND owner) {
  wchar_t name[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.hwndOwner = owner ? owner : GetActiveWindow();
  bi.pszDisplayName = name;
  bi.lpszTitle = caption.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = BrowseCallback;
  bi.lParam = directory.empty() ? 0 : reinterpret_cast<LPARAM>(directory.c_str());
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return false;
  wchar_t path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListW(pidl, path) != FALSE;
  CoTaskMemFree(pidl);
  if (!ok) return false;
  directory = path;
  if (!directory.empty() && directory.back() != L'\\') directory += L'\\';
  return true;
}

int MessageDlg(const std::wstring& text, UINT flags) {
  return MessageBoxW(GetActiveWindow(), text.c_str(), Application().Title.c_str(), flags);
}

void ShowError(const std::wstring& text) { MessageDlg(text, MB_ICONERROR | MB_OK); }

bool AskYesNo(const std::wstring& text) { return MessageDlg(text, MB_ICONQUESTION | MB_YESNO) == IDYES; }

void ShowInfo(const std::wstring& text) { MessageDlg(text, MB_ICONINFORMATION | MB_OK); }

}  // namespace ui
