// The browser window: construction, modes, preview, view styles and the search.
#include "formBrowser.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "Init.h"
#include "formAboutFree.h"
#include "formProperties.h"
#include "platform/File.h"
#include "swf/SWFFile.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Text.h"

using namespace ui;

// Set by wWinMain once the browser exists; ShowAbout does nothing while it is still null.
TfrmAboutFree* frmAbout = nullptr;

namespace {

// Posted to this window by TFolderSearch from its thread and handled in WndProc; WM_APP + 40 keeps
// it clear of system messages.
constexpr UINT WM_SEARCHRESULTS = WM_APP + 40;
// SearchFolder compares the search tree's path with this display name and with the parsing name
// below; either one means the Internet cache folder, not a directory.
constexpr wchar_t kInternetExplorer[] = L"Internet Explorer";
// The parsing name the shell gives the Internet Explorer item on the Desktop.
constexpr wchar_t kInternetExplorerItem[] = L"::{871C5380-42A0-1069-A2EA-08002B30309D}";

// An empty path is false without a disk lookup; otherwise the path must exist and be a directory,
// so a file or a failed lookup gives false.
bool DirectoryExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The Flash control as the properties dialog asks for its version.
class TFlashVersion : public IFlashVersionSource {
 public:
  explicit TFlashVersion(TSWFlash* flash) : FFlash(flash) {}
  // A null control reports version 0.
  int FlashVersion() override { return FFlash ? FFlash->FlashVersion() : 0; }

 private:
  TSWFlash* FFlash;
};

}  // namespace

// Runs one context menu verb on one child item of Parent. A null parent or item, or a folder that
// yields no context menu, does nothing.
void InvokeContextMenuVerb(IShellFolder* Parent, PCUITEMID_CHILD Item, const std::string& Verb) {
  if (!Parent || !Item) return;
  IContextMenu* menu = nullptr;
  if (FAILED(Parent->GetUIObjectOf(nullptr, 1, &Item, IID_IContextMenu, nullptr,
                                   reinterpret_cast<void**>(&menu))) ||
      !menu)
    return;
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  // CMIC_MASK_ASYNCOK lets the shell finish the command after InvokeCommand returns; with no hwnd,
  // whatever the shell shows has no owner window.
  info.fMask = CMIC_MASK_ASYNCOK;
  info.hwnd = nullptr;
  info.lpVerb = Verb.c_str();
  info.nShow = SW_SHOWNORMAL;
  // The shell shows its own confirmations, progress and errors; nothing is read back.
  menu->InvokeCommand(&info);
  // The reference GetUIObjectOf handed out is released on every path that obtained one.
  menu->Release();
}

// Fills every member with its real implementation. The form's wrappers shown here check a member
// before calling it: without Message a box answers IDOK, without StartProcess nothing starts,
// without ShowModal the dialog shows itself, and without InternetCacheFolder the cache counts as
// empty.
TQuarrowServices TQuarrowServices::Defaults() {
  TQuarrowServices s;
  s.InvokeVerb = InvokeContextMenuVerb;
  s.StartProcess = [](const std::wstring& program, const std::wstring& commandLine) {
    // CreateProcessW may write into its command-line buffer, so a writable copy is passed instead
    // of the caller's string.
    std::wstring line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    // The other programs are optional: a start that fails shows nothing.
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &si, &pi)) {
      // The child is never waited on, so both handles are closed at once.
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  };
  s.Message = [](const std::wstring& text, UINT flags) {
    // Owned by the active window and titled with the application title set in wWinMain.
    return MessageBoxW(GetActiveWindow(), text.c_str(), Application().Title.c_str(), flags);
  };
  s.ShowModal = [](TForm& dialog) { return dialog.ShowModal(); };
  s.ShowAbout = [] {
    if (frmAbout) frmAbout->ShowModal();
  };
  // Resolves the shell's Internet cache location to a file system path. An empty result, when the
  // shell gives no location or the location has no path, makes SearchFolder report nothing to
  // search.
  s.InternetCacheFolder = [](HWND owner) {
    wchar_t path[MAX_PATH] = {};
    PIDLIST_ABSOLUTE id = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_INTERNET_CACHE, &id)) || !id)
      return std::wstring();
    const bool ok = SHGetPathFromIDListW(id, path);
    // The ID list is freed whether or not the path conversion worked.
    CoTaskMemFree(id);
    return ok ? std::wstring(path) : std::wstring();
  };
  return s;
}

TfrmQuarrow::TfrmQuarrow(TQuarrowServices services)
    : TForm({.Caption = L"Veldrin浏览器",
             .Width = 600,
             .Height = 450,
             .Position = TPosition::poDefault}),
      Services(std::move(services)) {
  Name = L"frmQuarrow";
  // Actions come first: the menu and toolbar are built from the action pointers CreateActions
  // sets.
  CreateActions();
  CreateMenuAndToolBar();
  CreatePanes();
}

// Stops and joins the search thread before the window and controls it reports to are destroyed;
// FormDestroy does the same, and a second reset of an empty pointer does nothing.
TfrmQuarrow::~TfrmQuarrow() { FSearch.reset(); }

void TfrmQuarrow::CreateActions() {
  amQuarrow = Make<TActionList>(this);
  auto add = [this](TActionArgs args) { return amQuarrow->Add(args); };
  // Wraps a member function of this form as an event handler.
  auto on = [this](void (TfrmQuarrow::*m)(TComponent*)) { return Event(this, m); };

  actFileNewFolder = add({.Name = L"actFileNewFolder",
                          .Caption = L"新建文件夹(&N)",
                          .Category = L"File",
                          .OnExecute = on(&TfrmQuarrow::actFileNewFolderExecute)});
  actFileOpen = add({.Name = L"actFileOpen",
                     .Caption = L"打开(&O)",
                     .Category = L"File",
                     .ShortCut = L"Ctrl+O",
                     .OnExecute = on(&TfrmQuarrow::actFileOpenExecute)});
  actFileDelete = add({.Name = L"actFileDelete",
                       .Caption = L"删除(&D)",
                       .Category = L"File",
                       .Hint = L"删除所选项目",
                       .ShortCut = L"Del",
                       .OnExecute = on(&TfrmQuarrow::actFileDeleteExecute)});
  actFileRename = add({.Name = L"actFileRename",
                       .Caption = L"重命名(&M)",
                       .Category = L"File",
                       .Hint = L"重命名所选项目",
                       .OnExecute = on(&TfrmQuarrow::actFileRenameExecute)});
  actFileProperties = add({.Name = L"actFileProperties",
                           .Caption = L"属性(&R)",
                           .Category = L"File",
                           .Hint = L"显示所选项目的属性",
                           .OnExecute = on(&TfrmQuarrow::actFilePropertiesExecute)});
  actFileExit = amQuarrow->Add<TFileExit>(TActionArgs{.Name = L"actFileExit",
                                                      .Caption = L"退出(&X)",
                                                      .Category = L"File",
                                                      .Hint = L"退出|退出 Veldrin"});

  actEditCut =
      add({.Name = L"actEditCut",
           .Caption = L"剪切(&T)",
           .Category = L"Edit",
           .Hint = L"将所选项目复制到剪贴板，使用“粘贴”可以删除所选项目，并同时把它们放到新位置",
           .ShortCut = L"Ctrl+X",
           .OnExecute = on(&TfrmQuarrow::actEditCutExecute)});
  actEditCopy = add({.Name = L"actEditCopy",
                     .Caption = L"复制(&C)",
                     .Category = L"Edit",
                     .Hint = L"将所选项目复制到剪贴板，使用“粘贴”可以把它们放到新位置",
                     .ShortCut = L"Ctrl+C",
                     .OnExecute = on(&TfrmQuarrow::actEditCopyExecute)});
  actEditPaste = add({.Name = L"actEditPaste",
                      .Caption = L"粘贴(&P)",
                      .Category = L"Edit",
                      .Hint = L"将复制或剪切的项目插入到所选位置",
                      .ShortCut = L"Ctrl+V",
                      .OnExecute = on(&TfrmQuarrow::actEditPasteExecute)});
  actEditSelAll = add({.Name = L"actEditSelAll",
                       .Caption = L"全部选定(&A)",
                       .Category = L"Edit",
                       .Hint = L"选定所有项目",
                       .ShortCut = L"Ctrl+A",
                       .OnExecute = on(&TfrmQuarrow::actEditSelAllExecute)});
  actEditSelInv = add({.Name = L"actEditSelInv",
                       .Caption = L"反向选定(&I)",
                       .Category = L"Edit",
                       .Hint = L"将选定的项目转变为未选，反之将未选的项目转变为选定",
                       .OnExecute = on(&TfrmQuarrow::actEditSelInvExecute)});

  // Explorer starts checked, matching the explorer pages CreatePanes makes active.
  actViewExplorer = add({.Name = L"actViewExplorer",
                         .Caption = L"管理器(&E)",
                         .Category = L"View",
                         .Hint = L"显示或隐藏管理器栏",
                         .Checked = true,
                         .OnExecute = on(&TfrmQuarrow::actViewExplorerExecute)});
  // actViewExplorerExecute and actViewSearchExecute uncheck each other by hand, so exactly one of
  // the two modes is checked.
  actViewSearch = add({.Name = L"actViewSearch",
                       .Caption = L"搜索(&S)",
                       .Category = L"View",
                       .Hint = L"显示或隐藏搜索栏",
                       .ShortCut = L"Ctrl+E",
                       .OnExecute = on(&TfrmQuarrow::actViewSearchExecute)});
  // The only action with AutoCheck; actViewPreviewExecute never toggles Checked itself and only
  // reads it.
  actViewPreview = add({.Name = L"actViewPreview",
                        .Caption = L"预览(&P)",
                        .Category = L"View",
                        .Hint = L"显示或隐藏预览栏",
                        .Checked = true,
                        .AutoCheck = true,
                        .OnExecute = on(&TfrmQuarrow::actViewPreviewExecute)});
  // No checked state of its own: the toolbar button steps through the four styles, and its arrow
  // lists them through pmViewStyle.
  actViewStyle = add({.Name = L"actViewStyle",
                      .Caption = L"查看风格",
                      .Category = L"View",
                      .Hint = L"切换查看风格",
                      .OnExecute = on(&TfrmQuarrow::actViewStyleExecute)});
  // Large icons start checked, matching the vsIcon style both list views get in CreatePanes.
  actViewLargeIcon = add({.Name = L"actViewLargeIcon",
                          .Caption = L"大图标(&G)",
                          .Category = L"View",
                          .Hint = L"用大图标显示",
                          .Checked = true,
                          .GroupIndex = 1,
                          .OnExecute = on(&TfrmQuarrow::actViewLargeIconExecute)});
  actViewSmallIcon = add({.Name = L"actViewSmallIcon",
                          .Caption = L"小图标(&M)",
                          .Category = L"View",
                          .Hint = L"用小图标显示",
                          .GroupIndex = 1,
                          .OnExecute = on(&TfrmQuarrow::actViewSmallIconExecute)});
  actViewList = add({.Name = L"actViewList",
                     .Caption = L"列表(&L)",
                     .Category = L"View",
                     .Hint = L"显示项目列表",
                     .GroupIndex = 1,
                     .OnExecute = on(&TfrmQuarrow::actViewListExecute)});
  actViewDetails = add({.Name = L"actViewDetails",
                        .Caption = L"详细资料(&D)",
                        .Category = L"View",
                        .Hint = L"显示每一项的信息",
                        .GroupIndex = 1,
                        .OnExecute = on(&TfrmQuarrow::actViewDetailsExecute)});
  actViewRefresh = add({.Name = L"actViewRefresh",
                        .Caption = L"刷新(&R)",
                        .Category = L"View",
                        .Hint = L"刷新当前内容",
                        .ShortCut = L"F5",
                        .OnExecute = on(&TfrmQuarrow::actViewRefreshExecute)});
  // Esc stops a running search; the command is enabled only while one runs, so the key
  // means nothing else the rest of the time.
  actSearchCancel = add({.Name = L"actSearchCancel",
                         .Caption = L"停止搜索",
                         .Category = L"View",
                         .ShortCut = L"Esc",
                         .Enabled = false,
                         .OnExecute = on(&TfrmQuarrow::actSearchCancelExecute)});

  actToolsScrSaver = add({.Name = L"actToolsScrSaver",
                          .Caption = L"设为屏保(&S)",
                          .Category = L"Tools",
                          .OnExecute = on(&TfrmQuarrow::actToolsScrSaverExecute)});
  actToolsSWF2EXE = add({.Name = L"actToolsSWF2EXE",
                         .Caption = L"SWF&2EXE",
                         .Category = L"Tools",
                         .OnExecute = on(&TfrmQuarrow::actToolsSWF2EXEExecute)});
  actToolsCompress = add({.Name = L"actToolsCompress",
                          .Caption = L"压缩(&C)",
                          .Category = L"Tools",
                          .OnExecute = on(&TfrmQuarrow::actToolsCompressExecute)});

  actHelpTopic = amQuarrow->Add<TBrowseURL>(TActionArgs{.Name = L"actHelpTopic",
                                                        .Caption = L"帮助主题(&T)",
                                                        .Category = L"Help",
                                                        .Hint = L"打开帮助",
                                                        .ShortCut = L"F1"});
  actHelpTopic->BeforeBrowse = on(&TfrmQuarrow::actHelpTopicBeforeBrowse);
  actHelpAbout = add({.Name = L"actHelpAbout",
                      .Caption = L"关于(&A)",
                      .Category = L"Help",
                      .Hint = L"显示产品信息、版本号和版权信息",
                      .OnExecute = on(&TfrmQuarrow::actHelpAboutExecute)});
  // Unlike actHelpTopic, this action is given its address, kAboutHomePage, when it is made.
  actHelpHomepage = amQuarrow->Add<TBrowseURL>(TActionArgs{.Name = L"actHelpHomepage",
                                                           .Caption = L"访问主页(&H)",
                                                           .Category = L"Help",
                                                           .Hint = L"访问主页了解最新产品信息"},
                                               kAboutHomePage);
}

void TfrmQuarrow::CreateMenuAndToolBar() {
  ammbQuarrow = Make<TMainMenu>(this);
  ammbQuarrow->Name = L"ammbQuarrow";
  TMenuItem* file = ammbQuarrow->Add({.Caption = L"文件(&F)", .Name = L"mmiFile"});
  // Every item here is made from an action, so CreateActions must have run.
  for (TAction* a : {actFileNewFolder, actFileOpen}) file->Add({.Action = a});
  file->Add({.Caption = L"-"});
  for (TAction* a : {actFileDelete, actFileRename, actFileProperties}) file->Add({.Action = a});
  file->Add({.Caption = L"-"});
  file->Add({.Action = actFileExit});
  TMenuItem* edit = ammbQuarrow->Add({.Caption = L"编辑(&E)", .Name = L"mmiEdit"});
  for (TAction* a : {actEditCut, actEditCopy, actEditPaste}) edit->Add({.Action = a});
  edit->Add({.Caption = L"-"});
  for (TAction* a : {actEditSelAll, actEditSelInv}) edit->Add({.Action = a});
  TMenuItem* view = ammbQuarrow->Add({.Caption = L"查看(&V)", .Name = L"mmiView"});
  for (TAction* a : {actViewExplorer, actViewSearch, actViewPreview}) view->Add({.Action = a});
  view->Add({.Caption = L"-"});
  // The same four actions appear as radio items on pmViewStyle, also in group 1.
  for (TAction* a : {actViewLargeIcon, actViewSmallIcon, actViewList, actViewDetails})
    view->Add({.Action = a, .RadioItem = true, .GroupIndex = 1});
  view->Add({.Caption = L"-"});
  view->Add({.Action = actViewRefresh});
  TMenuItem* tools = ammbQuarrow->Add({.Caption = L"工具(&T)", .Name = L"mmiTools"});
  tools->Add({.Action = actToolsScrSaver});
  TMenuItem* kovalt = tools->Add({.Caption = L"K&ovalt", .Name = L"mmiToolsKovalt"});
  kovalt->Add({.Action = actToolsSWF2EXE});
  kovalt->Add({.Action = actToolsCompress});
  TMenuItem* help = ammbQuarrow->Add({.Caption = L"帮助(&H)", .Name = L"mmiHelp"});
  help->Add({.Action = actHelpTopic});
  help->Add({.Action = actHelpAbout});
  help->Add({.Caption = L"-"});
  help->Add({.Action = actHelpHomepage});
  SetMenu(ammbQuarrow);

  TToolBarArgs tb;
  tb.Flat = true;
  tb.ShowCaptions = true;
  tb.List = true;
  tb.Height = 24;
  atbQuarrow = Make<quarrow::TDropDownToolBar>(this, tb);
  atbQuarrow->Name = L"atbQuarrow";
  // The bar's pictures are the system's standard ones for these commands.
  const int standard = atbQuarrow->LoadSystemImages(IDB_STD_SMALL_COLOR);
  const int views = atbQuarrow->LoadSystemImages(IDB_VIEW_SMALL_COLOR);
  actEditCut->SetImageIndex(standard + STD_CUT);
  actEditCopy->SetImageIndex(standard + STD_COPY);
  actEditPaste->SetImageIndex(standard + STD_PASTE);
  actFileDelete->SetImageIndex(standard + STD_DELETE);
  actFileProperties->SetImageIndex(standard + STD_PROPERTIES);
  // The view-style button keeps the large-icon picture whatever style is current.
  actViewStyle->SetImageIndex(views + VIEW_LARGEICONS);
  for (TAction* a : {actEditCut, actEditCopy, actEditPaste}) atbQuarrow->AddButton({.Action = a});
  atbQuarrow->AddSeparator();
  for (TAction* a : {actFileDelete, actFileProperties}) atbQuarrow->AddButton({.Action = a});
  atbQuarrow->AddSeparator();
  // Kept so SetDropDown can attach the popup to this one button.
  tbtnViewStyle = atbQuarrow->AddButton({.Name = L"tbtnViewStyle", .Action = actViewStyle});
  pmViewStyle = Make<TPopupMenu>(this);
  for (TAction* a : {actViewLargeIcon, actViewSmallIcon, actViewList, actViewDetails})
    pmViewStyle->Add({.Action = a, .RadioItem = true, .GroupIndex = 1});
  atbQuarrow->SetDropDown(tbtnViewStyle, pmViewStyle);
  // Runs last, once every button exists with its caption.
  atbQuarrow->FitButtons();
}

void TfrmQuarrow::CreatePanes() {
  TStatusBarArgs sb;
  sb.AutoHint = true;
  sb.SimplePanel = false;
  // Panel 0 shows the search's result count and panel 1 the folder being read or the final status;
  // only the first width is fixed.
  sb.PanelWidths = {100};
  stbQuarrow = Make<TStatusBar>(this, sb);

  TPanelArgs left;
  left.Align = TAlign::alLeft;
  left.Width = 225;
  left.Bevel = TBevel::bvNone;
  pnlLeft = Make<TPanel>(this, left);

  TSWFlashArgs flash;
  flash.Align = TAlign::alBottom;
  flash.Height = 165;
  // The preview sits at the bottom of the left panel, under the page control that fills the rest
  // of it.
  SWFlash = Make<TSWFlash>(pnlLeft, flash);
  SWFlash->Name = L"SWFlash";
  SWFlash->OnReadyStateChange = [this](int state) { SWFlashReadyStateChange(state); };

  TPageControlArgs pl;
  pl.Align = TAlign::alClient;
  pl.FlatButtons = true;
  pgcLeft = Make<TPageControl>(pnlLeft, pl);
  tbsLeftExplorer = pgcLeft->AddPage(L"管理器");
  // These tabs are the user's way to switch modes; pgcLeftChange turns a tab change into the
  // matching mode command.
  tbsLeftSearch = pgcLeft->AddPage(L"搜索");

  TShellTreeViewArgs tree;
  tree.Align = TAlign::alClient;
  stvFolder = Make<TShellTreeView>(tbsLeftExplorer, tree);
  stvFolder->Name = L"stvFolder";

  TPanelArgs bottom;
  bottom.Align = TAlign::alBottom;
  bottom.Height = 33;
  bottom.Bevel = TBevel::bvNone;
  pnlSearch = Make<TPanel>(tbsLeftSearch, bottom);
  TButtonArgs search;
  search.Top = 4;
  search.Width = 75;
  search.Height = 25;
  search.Caption = L"搜索(&S)";
  search.Enabled = false;
  btnSearch = Make<TButton>(pnlSearch, search);
  btnSearch->Name = L"btnSearch";
  // The button keeps to the bottom right corner of its page.
  pnlSearch->OnResize = [this](TComponent*) {
    // Width 75 and height 25, 4 pixels from the top and right edges; with a panel 60 pixels wide,
    // 60 - 75 - 4 is negative and std::max pins the button at 0.
    btnSearch->SetBounds(std::max(0, pnlSearch->Width() - 75 - 4), 4, 75, 25);
  };
  // A page that is not shown yet has no size, and aligning squeezes the panel to nothing;
  // it gets its height back once the page is laid out.
  tbsLeftSearch->OnResize = [this](TComponent*) {
    // The panel is set back to 33 only when the page is taller than that, and a panel already at
    // 33 is left alone.
    if (pnlSearch->Height() != 33 && tbsLeftSearch->Height() > 33) pnlSearch->SetHeight(33);
  };
  // Same arguments as stvFolder but no list view is linked; its selection only feeds SearchFolder
  // and stvSearchChange.
  stvSearch = Make<TShellTreeView>(tbsLeftSearch, tree);
  stvSearch->Name = L"stvSearch";

  TControlArgs split;
  split.Align = TAlign::alLeft;
  split.Width = 3;
  splQuarrow = Make<TSplitter>(this, split);

  TPageControlArgs pc;
  pc.Align = TAlign::alClient;
  pc.FlatButtons = true;
  // No tabs: these pages change only when a mode command or a left tab switches them, which keeps
  // both page controls on the same mode.
  pc.ShowTabs = false;
  pgcClient = Make<TPageControl>(this, pc);
  tbsClientExplorer = pgcClient->AddPage(L"管理器");
  tbsClientSearch = pgcClient->AddPage(L"搜索");

  TShellListViewArgs list;
  list.Align = TAlign::alClient;
  list.ViewStyle = TViewStyle::vsIcon;
  slvVeldrin = Make<TShellListView>(tbsClientExplorer, list);
  slvVeldrin->Name = L"slvVeldrin";
  // The tree feeds this list; FormCreate depends on it when it only selects a tree node.
  stvFolder->ShellListView = slvVeldrin;

  TListViewArgs results;
  results.Align = TAlign::alClient;
  results.ViewStyle = TViewStyle::vsIcon;
  results.SortType = true;
  results.MultiSelect = true;
  lvSearch = Make<TListView>(tbsClientSearch, results);
  lvSearch->Name = L"lvSearch";
  ilSearchLarge = Make<TImageList>(this, 32, 32);
  ilSearchSmall = Make<TImageList>(this, 16, 16);
  // Every result is a movie: it shows the icon the shell gives movie files.
  for (auto [list, flag] :
       {std::pair{ilSearchLarge, SHGFI_LARGEICON}, std::pair{ilSearchSmall, SHGFI_SMALLICON}}) {
    SHFILEINFOW info{};
    // SHGFI_USEFILEATTRIBUTES makes the shell answer from the .swf name alone, so no file called
    // movie.swf has to exist.
    if (SHGetFileInfoW(L"movie.swf", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | flag) &&
        info.hIcon) {
      list->AddIcon(info.hIcon);
      // The icon SHGetFileInfoW returns belongs to the caller and is destroyed once added.
      DestroyIcon(info.hIcon);
    }
  }
  lvSearch->SetImages(ilSearchLarge, ilSearchSmall);
  // plvSearch works on the list view's window handle; its column titles are set before Loaded.
  plvSearch.SetListView(lvSearch->Handle());
  plvSearch.SetColTitle(L"");
  plvSearch.SetColFileName(L"文件名");
  plvSearch.Loaded();

  // Both page controls start in explorer mode, matching actViewExplorer's initial check.
  pgcLeft->SetActivePage(tbsLeftExplorer);
  pgcClient->SetActivePage(tbsClientExplorer);
}

void TfrmQuarrow::FormCreate() {
  // Connects the events of the panes CreatePanes built, then picks the folder shown at start.
  pnlLeft->OnResize = Event(this, &TfrmQuarrow::pnlLeftResize);
  pgcLeft->OnChange = Event(this, &TfrmQuarrow::pgcLeftChange);
  pgcClient->OnChange = Event(this, &TfrmQuarrow::pgcClientChange);
  stvSearch->OnChange = Event(this, &TfrmQuarrow::stvSearchChange);
  btnSearch->OnClick = Event(this, &TfrmQuarrow::btnSearchClick);
  // OnAddFolder has its own signature, so it gets a lambda rather than Event.
  slvVeldrin->OnAddFolder = [this](TShellListView* sender, TShellFolder* folder, bool& canAdd) {
    slvVeldrinAddFolder(sender, folder, canAdd);
  };
  slvVeldrin->OnClick = Event(this, &TfrmQuarrow::slvVeldrinClick);
  slvVeldrin->OnDblClick = Event(this, &TfrmQuarrow::slvVeldrinDblClick);
  lvSearch->OnClick = Event(this, &TfrmQuarrow::lvSearchClick);
  lvSearch->OnDblClick = Event(this, &TfrmQuarrow::lvSearchDblClick);
  // The first folder of the tree is the one shown at start (the list reads it with the
  // filter in place).
  if (!stvFolder->Selected())
    stvFolder->Select(stvFolder->FirstChild(nullptr));
  else if (TShellFolder* first = stvFolder->SelectedFolder())
    slvVeldrin->SetRoot(*first);
}

void TfrmQuarrow::FormDestroy() {
  // The search is stopped and joined before plvSearch is told its owner form is going away, so no
  // results arrive after that.
  FSearch.reset();
  plvSearch.OwnerFormDestroy();
}

int TfrmQuarrow::ShowMessageBox(const std::wstring& Text, UINT Flags) {
  // Without a Message service no box appears and the answer reads as IDOK.
  return Services.Message ? Services.Message(Text, Flags) : IDOK;
}

void TfrmQuarrow::StartProcess(const std::wstring& Program, const std::wstring& CommandLine) {
  if (Services.StartProcess) Services.StartProcess(Program, CommandLine);
}

// ---- modes

void TfrmQuarrow::EnableFileCommands(bool Enabled) {
  // The commands that work on the explorer list are switched off in search mode; Open, Properties
  // and Exit keep their state.
  for (TAction* a :
       {actFileNewFolder, actFileDelete, actFileRename, actEditCut, actEditCopy, actEditPaste,
        actEditSelAll, actEditSelInv, actToolsScrSaver, actToolsSWF2EXE, actToolsCompress})
    a->SetEnabled(Enabled);
}

void TfrmQuarrow::actViewExplorerExecute(TComponent*) {
  actViewExplorer->SetChecked(true);
  actViewSearch->SetChecked(false);
  // Both page controls switch together so the tree and list shown belong to one mode.
  pgcLeft->SetActivePage(tbsLeftExplorer);
  pgcClient->SetActivePage(tbsClientExplorer);
  EnableFileCommands(true);
}

void TfrmQuarrow::actViewSearchExecute(TComponent*) {
  actViewSearch->SetChecked(true);
  actViewExplorer->SetChecked(false);
  pgcLeft->SetActivePage(tbsLeftSearch);
  pgcClient->SetActivePage(tbsClientSearch);
  EnableFileCommands(false);
}

void TfrmQuarrow::pgcLeftChange(TComponent*) {
  // A tab the user picks becomes the matching mode command, which also updates checks, the client
  // page and the file commands.
  if (pgcLeft->ActivePage() == tbsLeftExplorer)
    actViewExplorer->Execute();
  else if (pgcLeft->ActivePage() == tbsLeftSearch)
    actViewSearch->Execute();
}

void TfrmQuarrow::pgcClientChange(TComponent*) {
  // The client pages have no tabs, so this follows page changes made in code.
  if (pgcClient->ActivePage() == tbsClientExplorer)
    actViewExplorer->Execute();
  else if (pgcClient->ActivePage() == tbsClientSearch)
    actViewSearch->Execute();
}

// ---- preview

void TfrmQuarrow::slvVeldrinAddFolder(TShellListView*, TShellFolder* AFolder, bool& CanAdd) {
  const std::wstring path = AFolder->PathName();
  // The mask first: only folders cost a look at the disk.
  CanAdd = PathMatchSpecW(path.c_str(), L"*.swf") || (AFolder->IsFolder() && DirectoryExists(path));
}

std::wstring TfrmQuarrow::SelectedMovie() const {
  TShellFolder* item = slvVeldrin->SelectedFolder();
  // Empty when nothing is selected or the selection is a folder; callers take that as no movie.
  if (!item || item->IsFolder()) return {};
  return item->PathName();
}

void TfrmQuarrow::slvVeldrinClick(TComponent*) {
  const std::wstring movie = SelectedMovie();
  // With preview off a click loads nothing.
  if (!movie.empty() && actViewPreview->Checked()) SWFlash->SetMovie(movie);
}

void TfrmQuarrow::lvSearchClick(TComponent*) {
  const int index = lvSearch->ItemIndex();
  // ItemIndex is negative when nothing is selected.
  if (index >= 0 && actViewPreview->Checked()) SWFlash->SetMovie(lvSearch->ItemCaption(index));
}

void TfrmQuarrow::actViewPreviewExecute(TComponent*) {
  const bool on = actViewPreview->Checked();
  SWFlash->SetVisible(on);
  if (!on) SWFlash->SetMovie(L"http://");
}

void TfrmQuarrow::SWFlashReadyStateChange(int NewState) {
  if (NewState == TSWFlash::rsLoading) SWFlash->SetBGColor(L"");
}

void TfrmQuarrow::pnlLeftResize(TComponent*) {
  if (!SWFlash || !actViewPreview) return;
  // The control is hidden and, with preview on, shown again; focus moves to it only while the
  // form's window is visible.
  SWFlash->SetVisible(false);
  if (actViewPreview->Checked()) {
    SWFlash->SetVisible(true);
    if (IsWindowVisible(Handle())) SWFlash->SetFocus();
  }
}

// ---- view styles

void TfrmQuarrow::SetViewStyle(TAction* Checked, TViewStyle Style) {
  // The other three are unchecked by hand so only the chosen style stays checked; both list views
  // take the style, so switching modes keeps it.
  Checked->SetChecked(true);
  for (TAction* a : {actViewLargeIcon, actViewSmallIcon, actViewList, actViewDetails})
    if (a != Checked) a->SetChecked(false);
  slvVeldrin->SetViewStyle(Style);
  lvSearch->SetViewStyle(Style);
}

void TfrmQuarrow::actViewLargeIconExecute(TComponent*) {
  SetViewStyle(actViewLargeIcon, TViewStyle::vsIcon);
}
void TfrmQuarrow::actViewSmallIconExecute(TComponent*) {
  SetViewStyle(actViewSmallIcon, TViewStyle::vsSmallIcon);
}
void TfrmQuarrow::actViewListExecute(TComponent*) { SetViewStyle(actViewList, TViewStyle::vsList); }
void TfrmQuarrow::actViewDetailsExecute(TComponent*) {
  SetViewStyle(actViewDetails, TViewStyle::vsReport);
}

void TfrmQuarrow::actViewStyleExecute(TComponent*) {
  // Steps large, small, list, details, then back to large. With actViewList checked, i is 2 and (2
  // + 1) % 4 = 3 runs actViewDetails; with details checked, (3 + 1) % 4 = 0 runs actViewLargeIcon.
  TAction* const order[] = {actViewLargeIcon, actViewSmallIcon, actViewList, actViewDetails};
  for (size_t i = 0; i < 4; ++i)
    if (order[i]->Checked()) {
      order[(i + 1) % 4]->Execute();
      return;
    }
  // With none checked, starts over at large icons.
  actViewLargeIcon->Execute();
}

void TfrmQuarrow::actViewRefreshExecute(TComponent*) {
  // Refreshes both trees and the explorer list; search results are left as they are.
  stvFolder->RefreshSelected();
  slvVeldrin->Reload();
  stvSearch->RefreshSelected();
}

// ---- search

std::wstring TfrmQuarrow::SearchFolder() const {
  // Empty means nothing to search. The Internet Explorer entry, by display name or by parsing name
  // compared without regard to case, maps to the cache folder, or to empty without that service;
  // any other path counts only if it is an existing directory.
  const std::wstring path = stvSearch->Path();
  if (path == kInternetExplorer || lstrcmpiW(path.c_str(), kInternetExplorerItem) == 0)
    return Services.InternetCacheFolder ? Services.InternetCacheFolder(Handle()) : L"";
  return DirectoryExists(path) ? path : std::wstring();
}

void TfrmQuarrow::stvSearchChange(TComponent*) {
  // A running search keeps its button: it is the way to stop it.
  if (Searching()) return;
  // "Internet Explorer" counts only when the shell reports a cache folder for it, so the
  // button never starts a search of nothing.
  btnSearch->SetEnabled(!SearchFolder().empty());
}

void TfrmQuarrow::btnSearchClick(TComponent*) {
  // While a search runs the button acts as stop.
  if (Searching()) {
    actSearchCancelExecute(nullptr);
    return;
  }
  // Old results are cleared even when the chosen folder turns out empty and no search starts.
  plvSearch.Clear();
  const std::wstring folder = SearchFolder();
  if (folder.empty()) return;
  // The thread starts in the constructor and posts WM_SEARCHRESULTS to this window; releasing
  // FSearch cancels and joins it.
  FSearch = std::make_unique<vd::TFolderSearch>(folder, Handle(), WM_SEARCHRESULTS);
  btnSearch->SetCaption(L"停止(&S)");
  actSearchCancel->SetEnabled(true);
  // The count starts at 0, and panel 1 shows the starting folder until the first results message
  // shows the folder being read.
  stbQuarrow->SetPanelText(0, L"0");
  stbQuarrow->SetPanelText(1, folder);
}

void TfrmQuarrow::actSearchCancelExecute(TComponent*) {
  // Results found before the stop are still taken and shown, then the search is released.
  if (!FSearch) return;
  FSearch->Cancel();
  TakeSearchResults();
  EndSearch(L"搜索已取消");
}

void TfrmQuarrow::TakeSearchResults() {
  if (!FSearch) return;
  // Take empties the pending batch under the search's lock, so each path is added once.
  for (const std::wstring& path : FSearch->Take()) plvSearch.AddEntry(L"", path);
  // The count shown is the list's total, not the size of this batch.
  stbQuarrow->SetPanelText(0, std::to_wstring(plvSearch.Count()));
  // Once the search has finished, panel 1 is left for the status EndSearch writes.
  if (!FSearch->Finished()) stbQuarrow->SetPanelText(1, FSearch->CurrentFolder());
}

void TfrmQuarrow::EndSearch(const std::wstring& Status) {
  // Releasing the search joins its thread, so a message still queued afterwards finds FSearch null
  // and is ignored.
  FSearch.reset();
  btnSearch->SetCaption(L"搜索(&S)");
  actSearchCancel->SetEnabled(false);
  stbQuarrow->SetPanelText(1, Status);
  // Runs after FSearch is released so the button's enabled state is worked out again for the
  // current tree selection.
  stvSearchChange(nullptr);
}

LRESULT TfrmQuarrow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SEARCHRESULTS) {
    // A message left over from a search that was stopped finds nothing to take.
    if (FSearch) {
      // Whether the search had ended is read before the results are taken: read after, the
      // thread could add its last results and end in between, and they would be lost.
      const bool finished = FSearch->Finished();
      TakeSearchResults();
      if (finished) EndSearch(L"搜索完成");
    }
    // The message is consumed here and never reaches the base window procedure.
    return 0;
  }
  return TForm::WndProc(msg, wParam, lParam);
}

// ---- properties

void TfrmQuarrow::ShowMovieProperties(const std::wstring& FileName) {
  // Zeroed first, so any field the reader leaves unfilled shows as zero.
  vd::TSWFHeader header{};
  // Whatever the reader could fill is shown; a file it cannot open throws.
  vd::ReadSWFHeader(vd::Path(FileName), header);
  // The dialog is made only after the read, so a file that throws opens no dialog.
  auto dialog = CreateForm<TfrmProperties>();
  // Lets the dialog ask the preview control for its Flash version; a null control reports 0.
  TFlashVersion flash(SWFlash);
  dialog->Fill(FileName, header, flash);
  // Without a ShowModal service the dialog shows itself.
  if (Services.ShowModal)
    Services.ShowModal(*dialog);
  else
    dialog->ShowModal();
}
