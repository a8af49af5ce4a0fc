// The browser window: file, edit, tools and help commands, and the hand-offs to the other
// programs of the suite.
#include <windows.h>

#include <commctrl.h>

#include "Init.h"
#include "formBrowser.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "ui/Application.h"
#include "ui/Text.h"

using namespace ui;

namespace {

// The caption given to a new folder; the same string is searched for in the list afterwards, so
// the new item can be selected and its caption opened for editing.
constexpr wchar_t kNewFolder[] = L"新建文件夹";

// Wraps s in double quotes so that a path with blanks stays one argument on a command line; quotes
// inside s are left as they are.
std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

// Appends a backslash unless the path already ends in one; an empty path stays empty, which is why
// ProgramDir tests for emptiness before calling this.
std::wstring WithBackslash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

// The system's text for a Win32 error code, with FormatMessage's trailing CR/LF removed; empty
// when the system has no text for the code, because text then stays null.
std::wstring SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the call allocates the buffer itself and stores its address through the
  // pointer argument, hence the cast of &text; LocalFree releases it.
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return message;
}

}  // namespace

// The shell needs the parent folder and the item's ID relative to it; with no selection or no
// InvokeVerb service the command does nothing.
void TfrmQuarrow::InvokeShellVerb(TShellFolder* Folder, const std::string& Verb) {
  if (!Folder || !Services.InvokeVerb) return;
  Services.InvokeVerb(Folder->ParentShellFolder(), Folder->RelativeID(), Verb);
}

std::wstring TfrmQuarrow::ProgramDir() const {
  // vd::AppDir is used as it stands, while a configured folder gets a backslash, so in both cases
  // a file name can be appended directly.
  return Services.ProgramDir.empty() ? vd::AppDir : WithBackslash(Services.ProgramDir);
}

void TfrmQuarrow::LaunchPlayer(const std::wstring& FileName) {
  // The player must be in the program folder; when it is missing the user is told and nothing is
  // started.
  const std::wstring player = ProgramDir() + L"Nimbra.exe";
  if (!vd::FileExists(player)) {
    ShowMessageBox(L"Veldrin Player不存在，您可以下载并安装到Veldrin同一路径",
                   MB_ICONINFORMATION | MB_OK);
    return;
  }
  // The program path is quoted as well: unquoted, a folder with blanks would let Windows
  // start a different program (C:\Program.exe for C:\Program Files\...).
  StartProcess(player, Quoted(player) + L" " + Quoted(FileName));
}

void TfrmQuarrow::LaunchTools(const std::wstring& FileName, const std::wstring& Switch) {
  // Same pattern as LaunchPlayer, with Switch choosing what the tool does: Switch SWF2EXE and
  // C:\a.swf give "<tools>" /SWF2EXE "C:\a.swf".
  const std::wstring tools = ProgramDir() + L"Kovalt.exe";
  if (!vd::FileExists(tools)) {
    ShowMessageBox(L"Kovalt不存在，您可以下载并安装到Veldrin同一路径", MB_ICONINFORMATION | MB_OK);
    return;
  }
  StartProcess(tools, Quoted(tools) + L" /" + Switch + L" " + Quoted(FileName));
}

// ---- file commands

void TfrmQuarrow::actFileNewFolderExecute(TComponent*) {
  // The folder is made inside the folder selected in the tree; an existing directory of that name
  // is reused, while a file of that name makes CreateDirectory fail and throws with the system's
  // text.
  TShellFolder* current = stvFolder->SelectedFolder();
  if (!current) return;
  const std::wstring path = WithBackslash(current->PathName()) + kNewFolder;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      throw vd::EVeldrinError(WideToUtf8(path + L": " + SystemErrorText(error)));
    }
  }
  // Reload comes first so that the new folder is in the list before its caption is searched; when
  // it is not found, nothing more happens.
  slvVeldrin->Reload();
  const int index = slvVeldrin->FindCaption(kNewFolder, 0);
  if (index < 0) return;
  slvVeldrin->SetItemIndex(index);
  slvVeldrin->EditCaption(index);
}

void TfrmQuarrow::actFileOpenExecute(TComponent*) {
  // Open follows the mode: the search list when the search view is checked, otherwise the explorer
  // list, through the double-click handlers.
  if (actViewSearch->Checked())
    lvSearchDblClick(nullptr);
  else
    slvVeldrinDblClick(nullptr);
}

void TfrmQuarrow::slvVeldrinDblClick(TComponent*) {
  TShellFolder* item = slvVeldrin->SelectedFolder();
  if (!item) return;
  // A subfolder is opened by moving the tree to it; any other item is handed to the player as a
  // movie.
  if (item->IsFolder())
    stvFolder->SetPath(item->PathName());
  else
    LaunchPlayer(item->PathName());
}

void TfrmQuarrow::lvSearchDblClick(TComponent*) {
  const int index = lvSearch->ItemIndex();
  // The search list's caption is used directly as the movie's file name.
  if (index >= 0) LaunchPlayer(lvSearch->ItemCaption(index));
}

bool TfrmQuarrow::PassToCaptionEditor(UINT Message, WPARAM wParam, LPARAM lParam) {
  // The list's label edit control is visible only while a caption is being edited; otherwise the
  // result is false and the caller runs its shell command.
  HWND edit = ListView_GetEditControl(slvVeldrin->Handle());
  if (!edit || !IsWindowVisible(edit)) return false;
  SendMessageW(edit, Message, wParam, lParam);
  return true;
}

void TfrmQuarrow::actFileDeleteExecute(TComponent*) {
  // Del while renaming deletes text in the edit box, not the file.
  if (PassToCaptionEditor(WM_KEYDOWN, VK_DELETE)) return;
  if (TShellFolder* item = slvVeldrin->SelectedFolder()) InvokeShellVerb(item, "delete");
  // The list is reloaded so that a deleted item leaves it; this runs even when nothing was
  // selected.
  slvVeldrin->Reload();
}

void TfrmQuarrow::actFileRenameExecute(TComponent*) {
  const int index = slvVeldrin->ItemIndex();
  if (index >= 0) slvVeldrin->EditCaption(index);
}

void TfrmQuarrow::actFilePropertiesExecute(TComponent*) {
  // In search mode the properties are always the movie dialog; in explorer mode a folder gets the
  // shell's properties and a file the movie dialog.
  if (actViewSearch->Checked()) {
    const int index = lvSearch->ItemIndex();
    if (index >= 0) ShowMovieProperties(lvSearch->ItemCaption(index));
    return;
  }
  TShellFolder* item = slvVeldrin->SelectedFolder();
  if (!item) return;
  if (item->IsFolder())
    InvokeShellVerb(item, "properties");
  else
    ShowMovieProperties(item->PathName());
}

// ---- edit commands

void TfrmQuarrow::actEditCutExecute(TComponent*) {
  if (PassToCaptionEditor(WM_CUT)) return;
  if (TShellFolder* item = slvVeldrin->SelectedFolder()) InvokeShellVerb(item, "cut");
}

void TfrmQuarrow::actEditCopyExecute(TComponent*) {
  if (PassToCaptionEditor(WM_COPY)) return;
  if (TShellFolder* item = slvVeldrin->SelectedFolder()) InvokeShellVerb(item, "copy");
}

void TfrmQuarrow::actEditPasteExecute(TComponent*) {
  if (PassToCaptionEditor(WM_PASTE)) return;
  // Paste targets the folder selected in the tree, not the list item, so files land in the folder
  // being shown.
  InvokeShellVerb(stvFolder->SelectedFolder(), "paste");
  // What the shell finished pasting by now shows at once; F5 shows the rest of a long copy.
  slvVeldrin->Reload();
}

void TfrmQuarrow::actEditSelAllExecute(TComponent*) {
  // EM_SETSEL from 0 to -1 selects all the text of the edit box.
  if (PassToCaptionEditor(EM_SETSEL, 0, -1)) return;
  slvVeldrin->SelectAll();
}

void TfrmQuarrow::actEditSelInvExecute(TComponent*) {
  // Flips each item's selection in turn.
  for (int i = 0; i < slvVeldrin->Count(); ++i)
    slvVeldrin->SetSelected(i, !slvVeldrin->Selected(i));
}

// ---- hand-offs

void TfrmQuarrow::actToolsScrSaverExecute(TComponent*) {
  // Only a movie selected in the explorer list counts; with a folder or nothing selected the
  // command does nothing.
  const std::wstring movie = SelectedMovie();
  if (movie.empty()) return;
  // The movie is stored in the settings before the saver is installed and started, so the setting
  // is already in place when they run.
  vd::OpenSettings()->WriteString(vd::AppProductName, L"FlashFile", movie);
  const std::wstring saver = ProgramDir() + L"Dimbrel.scr";
  wchar_t system[MAX_PATH] = {};
  // GetSystemDirectory returns 0 on failure and a size of MAX_PATH or more when the buffer is too
  // small; in either case the bare name is used.
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // rundll32 from the system folder, not whichever one the search path finds first.
  const std::wstring rundll =
      (n > 0 && n < MAX_PATH) ? std::wstring(system) + L"\\rundll32.exe" : L"rundll32.exe";
  // The saver is installed through desk.cpl's InstallScreenSaver entry by way of rundll32, then
  // started on its own with only its quoted path.
  StartProcess(rundll, L"rundll32 desk.cpl,InstallScreenSaver " + Quoted(saver));
  StartProcess(saver, Quoted(saver));
}

void TfrmQuarrow::actToolsSWF2EXEExecute(TComponent*) {
  const std::wstring movie = SelectedMovie();
  if (!movie.empty()) LaunchTools(movie, L"SWF2EXE");
}

void TfrmQuarrow::actToolsCompressExecute(TComponent*) {
  const std::wstring movie = SelectedMovie();
  if (!movie.empty()) LaunchTools(movie, L"Compress");
}

// ---- help

void TfrmQuarrow::actHelpTopicBeforeBrowse(TComponent*) {
  // The help path is set just before the action browses, so it follows AppDir as it is at that
  // moment.
  actHelpTopic->URL = vd::AppDir + L"Help.chm";
}

void TfrmQuarrow::actHelpAboutExecute(TComponent*) {
  // Does nothing when no About service is given.
  if (Services.ShowAbout) Services.ShowAbout();
}
