// The playlist editor page: the list with its five pop-up menus, playlist files and the
// HTML export.
#include "HtmlPlaylist.h"
#include "Init.h"
#include "Main.h"
#include "platform/File.h"

using namespace ui;

void TfrmKovalt::BuildPlayListPage() {
  TLabelArgs desc;
  desc.Left = 8, desc.Top = 8, desc.Width = 518, desc.Height = 40;
  desc.WordWrap = true;
  desc.Caption =
      L"编辑Veldrin播放器的播放列表：添加动画文件、文件夹或网址，删除、选择、排序和移动条目，"
      L"在列表中单击标题即可修改；播放列表可以保存为文件，也可以生成HTML播放列表。";
  lblPlaylist = Make<TLabel>(tbsPlayList, desc);

  TListViewArgs lv;
  lv.Left = 8, lv.Top = 54, lv.Width = 480, lv.Height = 330;
  lv.MultiSelect = true;
  lv.RowSelect = true;
  // Unlike the conversion list, this one is editable, which is what lets a click on a title change
  // it.
  lv.ReadOnly = false;
  lvPlaylist = Make<kovalt::TEditableListView>(tbsPlayList, lv);
  plvPlayList.SetListView(lvPlaylist->Handle());
  plvPlayList.SetColTitle(L"标题");
  plvPlayList.SetColFileName(L"文件名");
  // Column 0 holds titles and column 1 holds file names, in the order the captions were set just
  // above.
  ListView_SetColumnWidth(lvPlaylist->Handle(), 0, 150);
  ListView_SetColumnWidth(lvPlaylist->Handle(), 1, 306);
  plvPlayList.Loaded();

  TButtonArgs up;
  up.Left = 494, up.Top = 54, up.Width = 32, up.Height = 25;
  up.Caption = L"↑";
  btnUp = Make<TButton>(tbsPlayList, up);
  btnUp->OnClick = Event(this, &TfrmKovalt::btnUpClick);
  TButtonArgs down = up;
  down.Top = 84;
  down.Caption = L"↓";
  btnDown = Make<TButton>(tbsPlayList, down);
  btnDown->OnClick = Event(this, &TfrmKovalt::btnDownClick);

  // Each row ties the form field that receives the new button to its caption and click handler, so
  // one loop can build all five buttons.
  struct TPopupButton {
    TButton** Button;
    const wchar_t* Caption;
    void (TfrmKovalt::*Click)(TComponent*);
  };
  const TPopupButton buttons[] = {
      {&btnPlayListAdd, L"添加", &TfrmKovalt::btnPlayListAddClick},
      {&btnPlayListDelete, L"删除", &TfrmKovalt::btnPlayListDeleteClick},
      {&btnPlayListSelect, L"选择", &TfrmKovalt::btnPlayListSelectClick},
      {&btnPlayListSort, L"排序", &TfrmKovalt::btnPlayListSortClick},
      {&btnPlayListFile, L"播放列表", &TfrmKovalt::btnPlayListFileClick},
  };
  // The buttons are 88 pixels wide with a 10-pixel gap, so their left edges fall at 8, 106, 204,
  // 302 and 400.
  int left = 8;
  for (const TPopupButton& b : buttons) {
    TButtonArgs a;
    a.Left = left, a.Top = 392, a.Width = 88, a.Height = 25;
    a.Caption = b.Caption;
    *b.Button = Make<TButton>(tbsPlayList, a);
    (*b.Button)->OnClick = Event(this, b.Click);
    left += 98;
  }

  // The Add menu's first item runs this action's dialog and then calls its OnAccept by hand, the
  // same pattern the other pages use.
  actAddPlayList = alKovalt->Add<TFileOpen>(
      TActionArgs{.Name = L"actAddPlayList", .Caption = L"添加文件(&F)...", .Category = L"PlayList"},
      TOpenDialogArgs{.Title = L"添加到播放列表", .Filter = L"Flash动画(*.swf)|*.swf", .MultiSelect = true});
  actAddPlayList->OnAccept = Event(this, &TfrmKovalt::actAddPlayListAccept);

  // Each popup is owned by the form and shown only from its button through PopupAtButton.
  // BuildPopup also stores every created item in the field named beside it.
  pmPlayListAdd = BuildPopup({
      {&mmiPlayListAddFiles, {.Caption = L"添加文件(&F)...", .Name = L"mmiPlayListAddFiles",
                              .OnClick = [this](TComponent*) {
                                if (Services.ExecuteDialog(actAddPlayList->Dialog))
                                  actAddPlayList->OnAccept(actAddPlayList);
                              }}},
      {&mmiPlayListAddFolder, {.Caption = L"添加文件夹(&D)...", .Name = L"mmiPlayListAddFolder",
                               .OnClick = Event(this, &TfrmKovalt::mmiPlayListAddFolderClick)}},
      {&mmiPlayListAddURL, {.Caption = L"添加 &URL...", .Name = L"mmiPlayListAddURL",
                            .OnClick = Event(this, &TfrmKovalt::mmiPlayListAddURLClick)}},
  });
  pmPlayListDelete = BuildPopup({
      {&mmiPlayListDelSel, {.Caption = L"删除选定的(&S)", .Name = L"mmiPlayListDelSel",
                            .OnClick = Event(this, &TfrmKovalt::mmiPlayListDelSelClick)}},
      {&mmiPlayListCrop, {.Caption = L"删除未选定的(&C)", .Name = L"mmiPlayListCrop",
                          .OnClick = Event(this, &TfrmKovalt::mmiPlayListCropClick)}},
      {&mmiPlayListDelDead, {.Caption = L"删除不存在的文件(&D)", .Name = L"mmiPlayListDelDead",
                             .OnClick = Event(this, &TfrmKovalt::mmiPlayListDelDeadClick)}},
  });
  pmPlayListSelect = BuildPopup({
      {&mmiPlayListSelAll, {.Caption = L"全部选定(&A)", .Name = L"mmiPlayListSelAll",
                            .OnClick = Event(this, &TfrmKovalt::mmiPlayListSelAllClick)}},
      {&mmiPlayListSelNone, {.Caption = L"取消选定(&N)", .Name = L"mmiPlayListSelNone",
                             .OnClick = Event(this, &TfrmKovalt::mmiPlayListSelNoneClick)}},
      {&mmiPlayListSelInv, {.Caption = L"反向选定(&I)", .Name = L"mmiPlayListSelInv",
                            .OnClick = Event(this, &TfrmKovalt::mmiPlayListSelInvClick)}},
  });
  pmPlayListSort = BuildPopup({
      {&mmiPlayListSort, {.Caption = L"顺序排列(&S)", .Name = L"mmiPlayListSort",
                          .OnClick = Event(this, &TfrmKovalt::mmiPlayListSortClick)}},
      {&mmiPlayListReverse, {.Caption = L"反向排列(&E)", .Name = L"mmiPlayListReverse",
                             .OnClick = Event(this, &TfrmKovalt::mmiPlayListReverseClick)}},
      {&mmiPlayListRandomize, {.Caption = L"随机排列(&R)", .Name = L"mmiPlayListRandomize",
                               .OnClick = Event(this, &TfrmKovalt::mmiPlayListRandomizeClick)}},
  });
  pmPlayListFile = BuildPopup({
      {&mmiPlayListFileClear, {.Caption = L"清空播放列表(&C)", .Name = L"mmiPlayListFileClear",
                               .OnClick = Event(this, &TfrmKovalt::mmiPlayListFileClearClick)}},
      {&mmiPlayListFileLoad, {.Caption = L"装载播放列表(&L)...", .Name = L"mmiPlayListFileLoad",
                              .OnClick = Event(this, &TfrmKovalt::mmiPlayListFileLoadClick)}},
      {&mmiPlayListFileSave, {.Caption = L"保存播放列表(&S)...", .Name = L"mmiPlayListFileSave",
                              .OnClick = Event(this, &TfrmKovalt::mmiPlayListFileSaveClick)}},
      {&mmiExportHTML, {.Caption = L"生成&HTML播放列表", .Name = L"mmiExportHTML",
                        .OnClick = Event(this, &TfrmKovalt::mmiExportHTMLClick)}},
  });
}

// Items are added in the order given and each one is written to its field, so the menu order
// matches the initializer list.
TPopupMenu* TfrmKovalt::BuildPopup(std::initializer_list<std::pair<TMenuItem**, TMenuItemArgs>> Items) {
  TPopupMenu* menu = Make<TPopupMenu>(this);
  for (const auto& [field, args] : Items) *field = menu->Add(args);
  return menu;
}

void TfrmKovalt::PopupAtButton(TPopupMenu* Menu, TButton* Button) {
  // Point (0,0) of the button's client area, converted to screen coordinates, is the button's
  // top-left corner, and the menu opens there.
  POINT origin{0, 0};
  ClientToScreen(Button->Handle(), &origin);
  Services.PopupMenu(Menu, origin.x, origin.y);
}

void TfrmKovalt::btnUpClick(TComponent*) { plvPlayList.MoveUp(); }
void TfrmKovalt::btnDownClick(TComponent*) { plvPlayList.MoveDown(); }
void TfrmKovalt::btnPlayListAddClick(TComponent*) { PopupAtButton(pmPlayListAdd, btnPlayListAdd); }
void TfrmKovalt::btnPlayListDeleteClick(TComponent*) { PopupAtButton(pmPlayListDelete, btnPlayListDelete); }
void TfrmKovalt::btnPlayListSelectClick(TComponent*) { PopupAtButton(pmPlayListSelect, btnPlayListSelect); }
void TfrmKovalt::btnPlayListSortClick(TComponent*) { PopupAtButton(pmPlayListSort, btnPlayListSort); }
void TfrmKovalt::btnPlayListFileClick(TComponent*) { PopupAtButton(pmPlayListFile, btnPlayListFile); }

// Also reached from the Add menu, which calls it after a successful dialog.
void TfrmKovalt::actAddPlayListAccept(TComponent*) { plvPlayList.AddFiles(actAddPlayList->Dialog.Files); }

void TfrmKovalt::mmiPlayListAddFolderClick(TComponent*) {
  std::wstring folder;
  // A cancelled folder choice adds nothing.
  if (Services.SelectFolder(L"选择查找路径", folder)) plvPlayList.AddFolder(folder);
}

void TfrmKovalt::mmiPlayListAddURLClick(TComponent*) {
  std::wstring url;
  // A cancelled prompt and an empty answer are both ignored. Any other text is added as a single
  // entry exactly as typed, with no check that it is a URL.
  if (Services.InputQuery(L"添加 URL(例如：http://www.example.com/flash/movie.swf)", url) && !url.empty())
    plvPlayList.AddFile(url);
}

void TfrmKovalt::mmiPlayListDelSelClick(TComponent*) { plvPlayList.DeleteSelected(); }
void TfrmKovalt::mmiPlayListCropClick(TComponent*) { plvPlayList.Crop(); }
void TfrmKovalt::mmiPlayListDelDeadClick(TComponent*) { plvPlayList.DeleteDead(); }
void TfrmKovalt::mmiPlayListSelAllClick(TComponent*) { plvPlayList.SelectAll(); }
void TfrmKovalt::mmiPlayListSelNoneClick(TComponent*) { plvPlayList.SelectNone(); }
void TfrmKovalt::mmiPlayListSelInvClick(TComponent*) { plvPlayList.InvertSelection(); }
void TfrmKovalt::mmiPlayListSortClick(TComponent*) { plvPlayList.Sort(); }
void TfrmKovalt::mmiPlayListReverseClick(TComponent*) { plvPlayList.Reverse(); }
void TfrmKovalt::mmiPlayListRandomizeClick(TComponent*) { plvPlayList.Shuffle(); }
void TfrmKovalt::mmiPlayListFileClearClick(TComponent*) { plvPlayList.Clear(); }

void TfrmKovalt::mmiPlayListFileLoadClick(TComponent*) {
  TOpenDialog dialog({.Title = L"装载播放列表", .Filter = L"Veldrin播放器播放列表(*.vdl)|*.vdl"});
  // Nothing is loaded unless the dialog is accepted.
  if (Services.ExecuteDialog(dialog)) plvPlayList.LoadFromFile(dialog.FileName);
}

void TfrmKovalt::mmiPlayListFileSaveClick(TComponent*) {
  TSaveDialog dialog({.Title = L"保存播放列表", .Filter = L"Veldrin播放器播放列表(*.vdl)|*.vdl"});
  // Nothing is saved unless the dialog is accepted.
  if (Services.ExecuteDialog(dialog)) plvPlayList.SaveToFile(dialog.FileName);
}

void TfrmKovalt::mmiExportHTMLClick(TComponent*) {
  // An empty list produces no page and opens nothing.
  if (plvPlayList.Count() > 0) ExportHTMLPlaylist();
}

void TfrmKovalt::ExportHTMLPlaylist() {
  // The page always goes to playlist.htm in the application directory, replacing any earlier
  // export.
  const std::wstring F = vd::AppDir + L"playlist.htm";
  std::vector<std::wstring> names;
  // File names are collected in the current list order; titles are not passed to the page builder.
  for (int i = 0; i < plvPlayList.Count(); ++i) names.push_back(plvPlayList.EntryFileName(i));
  // The HTML is built as wide text and converted to ANSI bytes before it is written.
  const std::string bytes = kovalt::HTMLToAnsi(kovalt::BuildHTMLPlaylist(F, names));
  // Written beside the page and moved over it when complete: an older page stays whole
  // if writing fails.
  vd::SideFile page(F);
  page.file().write(bytes.data(), bytes.size());
  page.commit();
  // The page is opened with the shell's open verb only after the commit, so it shows the finished
  // page.
  Services.ShellOpen(Handle(), L"open", F);
}
