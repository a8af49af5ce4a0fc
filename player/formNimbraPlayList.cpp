// The player window: the playlist panel, its buttons and menus, and walking the playlist.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "formNimbra.h"
#include "ui/Application.h"

using namespace ui;

namespace {

// Filter shared by the load and save dialogs below, in the "description|mask" form, so both only
// offer .vdl files.
constexpr wchar_t kPlayListFilter[] = L"Veldrin Player 播放列表(*.vdl)|*.vdl";

}  // namespace

// Builds the bottom-aligned playlist panel: the list view, six small buttons and the two popup
// menus that the Add and File buttons open. Sizes given here are only starting values, because the
// OnResize handler at the end places every child.
void TfrmNimbra::CreatePlayListPanel() {
  TPanelArgs panel;
  panel.Align = TAlign::alBottom;
  panel.Height = 150;
  panel.Bevel = TBevel::bvNone;
  pnlPlayList = Make<TPanel>(this, panel);
  pnlPlayList->Name = L"pnlPlayList";

  TListViewArgs list;
  list.MultiSelect = true;
  list.RowSelect = true;
  list.HideSelection = false;
  lvPlayList = Make<TListView>(pnlPlayList, list);
  lvPlayList->Name = L"lvPlayList";
  HWND lv = lvPlayList->Handle();
  // The style is patched on the live handle so that header clicks are not sort buttons; the list
  // order is the playlist order that the up and down buttons change.
  SetWindowLongW(lv, GWL_STYLE, GetWindowLongW(lv, GWL_STYLE) | LVS_NOSORTHEADER);
  // The mask and the value are the same bits, so only flat scroll bars and full-row selection are
  // switched on and other extended styles stay as they are.
  ListView_SetExtendedListViewStyleEx(lv, LVS_EX_FLATSB | LVS_EX_FULLROWSELECT, LVS_EX_FLATSB | LVS_EX_FULLROWSELECT);
  lvPlayList->OnDblClick = Event(this, &TfrmNimbra::lvPlayListDblClick);

  // Makes one playlist button with no tab stop and a click wired to the given member handler; its
  // 28x22 size is replaced by the resize layout.
  auto button = [this](const wchar_t* name, const wchar_t* caption, void (TfrmNimbra::*handler)(TComponent*)) {
    TButtonArgs a;
    a.Caption = caption;
    a.Width = 28;
    a.Height = 22;
    a.TabStop = false;
    TButton* b = Make<TButton>(pnlPlayList, a);
    b->Name = name;
    b->OnClick = Event(this, handler);
    return b;
  };
  sbPlayListClose = button(L"sbPlayListClose", L"X", &TfrmNimbra::sbPlayListCloseClick);
  btnPlayListUp = button(L"btnPlayListUp", L"↑", &TfrmNimbra::btnPlayListUpClick);
  btnPlayListDown = button(L"btnPlayListDown", L"↓", &TfrmNimbra::btnPlayListDownClick);
  btnPlayListAdd = button(L"btnPlayListAdd", L"+", &TfrmNimbra::btnPlayListAddClick);
  btnPlayListRemove = button(L"btnPlayListRemove", L"-", &TfrmNimbra::btnPlayListRemoveClick);
  btnPlayListFile = button(L"btnPlayListFile", L"PL", &TfrmNimbra::btnPlayListFileClick);

  pmPlayListAdd = Make<TPopupMenu>(this);
  // This item takes its caption and handler from actPlayListAddFiles as the pointer stands now, so
  // the actions must already be created when this panel is built.
  mmiPlayListAddFiles = pmPlayListAdd->Add({.Name = L"mmiPlayListAddFiles", .Action = actPlayListAddFiles});
  mmiPlayListAddFolder = pmPlayListAdd->Add({.Caption = L"添加文件夹(&F)...", .Name = L"mmiPlayListAddFolder",
                                             .OnClick = Event(this, &TfrmNimbra::mmiPlayListAddFolderClick)});
  mmiPlayListAddURL = pmPlayListAdd->Add({.Caption = L"添加 &URL...", .Name = L"mmiPlayListAddURL",
                                          .OnClick = Event(this, &TfrmNimbra::mmiPlayListAddURLClick)});
  pmPlayListFile = Make<TPopupMenu>(this);
  mmiPlayListFileClear = pmPlayListFile->Add({.Caption = L"清空播放列表(&C)", .Name = L"mmiPlayListFileClear",
                                              .OnClick = Event(this, &TfrmNimbra::mmiPlayListFileClearClick)});
  mmiPlayListFileLoad = pmPlayListFile->Add({.Caption = L"装载播放列表(&L)...", .Name = L"mmiPlayListFileLoad",
                                             .OnClick = Event(this, &TfrmNimbra::mmiPlayListFileLoadClick)});
  mmiPlayListFileSave = pmPlayListFile->Add({.Caption = L"保存播放列表(&S)...", .Name = L"mmiPlayListFileSave",
                                             .OnClick = Event(this, &TfrmNimbra::mmiPlayListFileSaveClick)});

  // The list on the left, the close button at the top right with the move buttons below it,
  // the add/remove/file buttons under the list.
  pnlPlayList->OnResize = [this](TComponent*) {
    // Worked example for a 400x150 client area: the list is at (3,3) and is 362x119. The close
    // button is at (376,3) and the move buttons at (370,30) and (370,58). The add, remove and file
    // buttons sit at x 3, 37 and 71 with y 125. std::max keeps the list size from going negative
    // in a very small panel.
    int w = pnlPlayList->ClientWidth(), h = pnlPlayList->ClientHeight();
    const int side = 32, bottom = 28, gap = 3;
    lvPlayList->SetBounds(gap, gap, std::max(0, w - side - 2 * gap), std::max(0, h - bottom - gap));
    int x = w - side + 2;
    sbPlayListClose->SetBounds(x + 6, gap, 18, 18);
    btnPlayListUp->SetBounds(x, 30, 26, 24);
    btnPlayListDown->SetBounds(x, 58, 26, 24);
    int y = h - bottom + 3;
    btnPlayListAdd->SetBounds(gap, y, 30, 22);
    btnPlayListRemove->SetBounds(gap + 34, y, 30, 22);
    btnPlayListFile->SetBounds(gap + 68, y, 30, 22);
  };
}

// LVM_GETNEXTITEM started at -1 searches from the first item for the one with the focus state and
// gives -1 if there is none. Without a list view the result is also -1.
int TfrmNimbra::PlayListFocused() const {
  if (!lvPlayList) return -1;
  return static_cast<int>(SendMessageW(lvPlayList->Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

// Only the focus bit is written, so the selection is left alone. FALSE asks for the entry to be
// scrolled fully into view.
void TfrmNimbra::FocusPlayListEntry(int Index) {
  HWND lv = lvPlayList->Handle();
  ListView_SetItemState(lv, Index, LVIS_FOCUSED, LVIS_FOCUSED);
  ListView_EnsureVisible(lv, Index, FALSE);
}

// Recomputes the four navigation actions after the playlist changes. If there are entries and none
// has focus, the first one is focused so Previous and Next have a position to step from. Example:
// with 3 entries and focus on 2, Previous is enabled and Next is disabled.
void TfrmNimbra::plvNimbraChange(vd::TPlayListView*) {
  int count = plvNimbra.Count();
  actPlayListStart->SetEnabled(count > 0);
  actPlayListEnd->SetEnabled(count > 0);
  if (count > 0) {
    if (PlayListFocused() < 0) FocusPlayListEntry(0);
    int focused = PlayListFocused();
    actPlayListPrevious->SetEnabled(focused > 0);
    actPlayListNext->SetEnabled(focused < count - 1);
  } else {
    actPlayListPrevious->SetEnabled(false);
    actPlayListNext->SetEnabled(false);
  }
}

// The control panel leaves bottom alignment while the playlist is shown or hidden and then returns
// to it, so its place among the bottom panels is worked out again. The window is only refitted
// while the playback timer runs, that is after a movie has completed loading.
void TfrmNimbra::mmiPlayListShowClick(TComponent*) {
  pnlNimbra->SetAlign(TAlign::alNone);
  pnlPlayList->SetVisible(mmiPlayListShow->Checked());
  pnlNimbra->SetAlign(TAlign::alBottom);
  if (tmrNimbra->Enabled()) FitWindowToMovie();
}

// Goes through the menu item so that its check mark, which mmiPlayListShowClick reads, and the
// panel stay in step.
void TfrmNimbra::sbPlayListCloseClick(TComponent*) { mmiPlayListShow->Click(); }

void TfrmNimbra::btnPlayListUpClick(TComponent*) { plvNimbra.MoveUp(); }

void TfrmNimbra::btnPlayListDownClick(TComponent*) { plvNimbra.MoveDown(); }

// GetWindowRect gives screen coordinates, so the menu opens at the button's top-left corner.
void TfrmNimbra::btnPlayListAddClick(TComponent*) {
  RECT r{};
  GetWindowRect(btnPlayListAdd->Handle(), &r);
  pmPlayListAdd->Popup(r.left, r.top);
}

void TfrmNimbra::btnPlayListRemoveClick(TComponent*) { plvNimbra.DeleteSelected(); }

void TfrmNimbra::btnPlayListFileClick(TComponent*) {
  RECT r{};
  GetWindowRect(btnPlayListFile->Handle(), &r);
  pmPlayListFile->Popup(r.left, r.top);
}

// Adds the files the user picked in the action's own open dialog.
void TfrmNimbra::actPlayListAddFilesAccept(TComponent*) { plvNimbra.AddFiles(actPlayListAddFiles->Dialog.Files); }

void TfrmNimbra::mmiPlayListAddFolderClick(TComponent*) {
  std::wstring folder;
  // The test hook answers when it is set; otherwise the shell folder browser opens, owned by this
  // window.
  bool chosen = Hooks.SelectFolder ? Hooks.SelectFolder(L"选择查找路径", folder)
                                   : SelectDirectory(L"选择查找路径", folder, Handle());
  if (chosen) plvNimbra.AddFolder(folder);
}

void TfrmNimbra::mmiPlayListAddURLClick(TComponent*) {
  std::wstring url;
  if (Input(L"添加 URL(例如：http://www.veldrin.cn/movies/demo.swf)", url) && !url.empty()) plvNimbra.AddFile(url);
}

void TfrmNimbra::mmiPlayListFileClearClick(TComponent*) { plvNimbra.Clear(); }

void TfrmNimbra::mmiPlayListFileLoadClick(TComponent*) {
  // RunFileDialog lets the test hook answer in place of the real dialog.
  TOpenDialog dlg(TOpenDialogArgs{.Title = L"装载播放列表", .Filter = kPlayListFilter});
  if (RunFileDialog(dlg)) plvNimbra.LoadFromFile(dlg.FileName);
}

void TfrmNimbra::mmiPlayListFileSaveClick(TComponent*) {
  TSaveDialog dlg(TOpenDialogArgs{.Title = L"保存播放列表", .Filter = kPlayListFilter});
  if (RunFileDialog(dlg)) plvNimbra.SaveToFile(dlg.FileName);
}

// Focus is moved before the movie opens, so the next Previous or Next steps from this entry and it
// is visible in the list.
void TfrmNimbra::OpenPlayListEntry(int Index) {
  FocusPlayListEntry(Index);
  OpenMovie(plvNimbra.EntryFileName(Index));
}

// Start enables Next only when there is a second entry to step to.
void TfrmNimbra::actPlayListStartExecute(TComponent*) {
  int count = plvNimbra.Count();
  if (count == 0) return;
  actPlayListNext->SetEnabled(count > 1);
  actPlayListPrevious->SetEnabled(false);
  OpenPlayListEntry(0);
}

void TfrmNimbra::actPlayListPreviousExecute(TComponent*) {
  int count = plvNimbra.Count();
  if (count == 0) return;
  // The focus may have been moved by a click since the states were set: never step off the list.
  int index = std::clamp(PlayListFocused() - 1, 0, count - 1);
  actPlayListNext->SetEnabled(index < count - 1);
  actPlayListPrevious->SetEnabled(index > 0);
  OpenPlayListEntry(index);
}

void TfrmNimbra::actPlayListNextExecute(TComponent*) {
  int count = plvNimbra.Count();
  if (count == 0) return;
  int focused = PlayListFocused();
  // Example: with no focus the first entry opens. With 3 entries and focus on 2, min(3, 2) gives
  // 2, so the last entry is opened again.
  int index = focused < 0 ? 0 : std::min(focused + 1, count - 1);
  actPlayListPrevious->SetEnabled(index > 0);
  actPlayListNext->SetEnabled(index < count - 1);
  OpenPlayListEntry(index);
}

// End enables Previous only when the list has more than one entry.
void TfrmNimbra::actPlayListEndExecute(TComponent*) {
  int count = plvNimbra.Count();
  if (count == 0) return;
  actPlayListPrevious->SetEnabled(count > 1);
  actPlayListNext->SetEnabled(false);
  OpenPlayListEntry(count - 1);
}

// Uses the entry that holds the focus after the double click; nothing opens if no entry has focus.
void TfrmNimbra::lvPlayListDblClick(TComponent*) {
  int focused = PlayListFocused();
  if (focused >= 0) OpenMovie(plvNimbra.EntryFileName(focused));
}
