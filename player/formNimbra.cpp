// The player window: its parts, menus and actions, start-up and shut-down, the message
// filter and the movie area's layout. Opening, the playback loop and the commands live in
// formNimbraPlayback.cpp, the view commands in formNimbraView.cpp and the playlist panel in
// formNimbraPlayList.cpp.
#include "formNimbra.h"

#include <shellapi.h>

#include <algorithm>

#include "Init.h"
#include "NimbraImages.h"
#include "OptionsUnit.h"
#include "formAbout.h"
#include "formInput.h"
#include "formOptions.h"
#include "platform/File.h"
#include "ui/Application.h"
#include "ui/Text.h"

using namespace ui;

// Set to the window as soon as its construction starts. The destructor clears it only while it
// still points to this window, so destroying an older window never clears a newer one.
TfrmNimbra* frmNimbra = nullptr;

// Indexed like the Tag values of the quality menu items: 0 low, 1 medium, 2 high.
const std::array<const wchar_t*, 3> TfrmNimbra::QualityNames = {L"Low", L"Medium", L"High"};
// Indexed by the options' snapshot format, which ApplyStartOptions clamps to 0..2 before use.
const std::array<const wchar_t*, 3> TfrmNimbra::SnapShotExts = {L".bmp", L".gif", L".jpg"};

namespace {

// Client size of the movie area alone; the constructor adds the heights of the bottom panels to
// it.
constexpr int kMovieAreaWidth = 480, kMovieAreaHeight = 320;
// Size of the logo panel that pnlFlashResize keeps centred in the movie area.
constexpr int kLogoWidth = 320, kLogoHeight = 200;

// Returns the command-line arguments without the program path, or an empty list when the command
// line cannot be split. The array CommandLineToArgvW returns is freed with LocalFree, as that call
// requires. FormShow treats the first entry as a file to open.
std::vector<std::wstring> CommandLineParams() {
  std::vector<std::wstring> params;
  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
    LocalFree(argv);
  }
  return params;
}

}  // namespace

// Build order matters here. The image list comes first because actions, menus and the toolbar take
// it as Images. Actions come before the menus that point at them. The context menu must exist
// before the panels, which take it as their PopupMenu.
TfrmNimbra::TfrmNimbra(const TNimbraConfig& config, const TNimbraHooks& hooks)
    : TForm({.Caption = config.Caption, .ClientWidth = kMovieAreaWidth, .ClientHeight = kMovieAreaHeight}),
      Hooks(hooks),
      Params(CommandLineParams()),
      FConfig(config) {
  frmNimbra = this;
  ilNimbra = Make<TImageList>(this);
  AddNimbraImages(*ilNimbra);
  CreateActions();
  CreateMainMenu();
  CreateContextMenu();
  // Bottom panels first: the first one created takes the lowest place.
  if (FConfig.PlayList) CreatePlayListPanel();
  CreateControlPanel();
  // Created after the bottom panels so its client-aligned panel fills whatever space they leave.
  CreateMovieArea();
  SetMenu(mmNimbra);
  // The control panel is 24 + 28 + 36 = 88 pixels tall, so without a playlist the client area
  // becomes 480 by 320 + 88 = 408.
  SetClientSize(kMovieAreaWidth, kMovieAreaHeight + pnlNimbra->Height() +
                                     (pnlPlayList ? pnlPlayList->Height() : 0));

  tmrNimbra = Make<TTimer>(this, 1000u, false);
  tmrNimbra->OnTimer = Event(this, &TfrmNimbra::tmrNimbraTimer);
  // Every application message passes through aeNimbraMessage until FormDestroy removes this
  // handler.
  Application().OnMessage = [this](MSG& msg, bool& handled) { aeNimbraMessage(msg, handled); };

  // The recent-files list fills this submenu and is given the Clear item's command; WndProc passes
  // it menu commands first.
  MRUFiles.SetMenuItem(mmiFileMRU->Handle(), mmiFileMRUClear->Command());
  // Only the starting value; ApplyStartOptions replaces it from the options when options exist.
  MRUFiles.SetFullPath(false);
  MRUFiles.RegKey = L"Software\\Veldrin\\MRU";
  MRUFiles.OnClick = [this](vd::TMRUFiles* sender, const std::wstring& name) { MRUFilesClick(sender, name); };
  // Without PersistState the stored list is never read, so the menu starts empty.
  if (FConfig.PersistState) {
    // A damaged stored list must not keep the player from starting: report it and go on.
    try {
      MRUFiles.Loaded();
    } catch (...) {
      Application().HandleCurrentException();
    }
  }
  // The list view exists only when CreatePlayListPanel ran, and that call depends on the same
  // flag.
  if (FConfig.PlayList) {
    plvNimbra.SetListView(lvPlayList->Handle());
    plvNimbra.SetColTitle(L"标题");
    plvNimbra.SetColFileName(L"文件名");
    // A file name is set only with PersistState. Loaded is still called either way, and its
    // failures are reported like those of the recent-files list.
    if (FConfig.PersistState) plvNimbra.SetFileName(L"vd.vdl");
    plvNimbra.OnChange = [this](vd::TPlayListView* sender) { plvNimbraChange(sender); };
    try {
      plvNimbra.Loaded();
    } catch (...) {
      Application().HandleCurrentException();
    }
  }
}

TfrmNimbra::~TfrmNimbra() {
  if (frmNimbra == this) frmNimbra = nullptr;
}

// Each action is kept in a member that the menus, context menu and toolbar later refer to. Actions
// created with Enabled false start unusable.
void TfrmNimbra::CreateActions() {
  alNimbra = Make<TActionList>(this);
  alNimbra->Images = ilNimbra;
  // Its URL is not fixed here; actHelpTopicBeforeBrowse sets it before each browse.
  actHelpTopic = alNimbra->Add<TBrowseURL>(
      TActionArgs{.Name = L"actHelpTopic", .Caption = L"帮助主题(&H)", .Category = L"Help", .ShortCut = L"F1",
                  .ImageIndex = niHelp});
  actHelpTopic->BeforeBrowse = Event(this, &TfrmNimbra::actHelpTopicBeforeBrowse);
  // Opens .swf and .exe files, and the dialog accepts only existing files; the chosen file goes to
  // actFileOpenLocalAccept.
  actFileOpenLocal = alNimbra->Add<TFileOpen>(
      TActionArgs{.Name = L"actFileOpenLocal", .Caption = L"打开(&O)...", .Category = L"File",
                  .ShortCut = L"Ctrl+O", .ImageIndex = niOpen},
      TOpenDialogArgs{.Filter = L"所有格式文件(*.swf;*.exe)|*.swf;*.exe|Flash动画(*.swf)|*.swf|"
                                L"可执行Flash动画(*.exe)|*.exe",
                      .FileMustExist = true});
  actFileOpenLocal->OnAccept = Event(this, &TfrmNimbra::actFileOpenLocalAccept);
  actFileOpenURL = alNimbra->Add({.Name = L"actFileOpenURL", .Caption = L"打开 &URL...", .Category = L"File",
                                  .ShortCut = L"Ctrl+U", .ImageIndex = niOpenURL,
                                  .OnExecute = Event(this, &TfrmNimbra::actFileOpenURLExecute)});
  actFileProperties = alNimbra->Add({.Name = L"actFileProperties", .Caption = L"属性(&R)", .Category = L"File",
                                     .Enabled = false, .ImageIndex = niProperties,
                                     .OnExecute = Event(this, &TfrmNimbra::actFilePropertiesExecute)});
  actFileExit = alNimbra->Add<TFileExit>(TActionArgs{.Name = L"actFileExit", .Caption = L"退出(&X)", .Category = L"File"});

  // Builds one playback action. All of them share the Playback category, start disabled and bind
  // the given member function as OnExecute.
  auto playback = [this](const wchar_t* name, const wchar_t* caption, const wchar_t* shortCut, const wchar_t* hint,
                         int image, void (TfrmNimbra::*handler)(TComponent*)) {
    return alNimbra->Add({.Name = name, .Caption = caption, .Category = L"Playback", .Hint = hint,
                          .ShortCut = shortCut, .Enabled = false, .ImageIndex = image,
                          .OnExecute = Event(this, handler)});
  };
  actPlaybackPlayPause = playback(L"actPlaybackPlayPause", L"播放/暂停(&P)", L"Ctrl+P", L"播放/暂停", niPlayPause,
                                  &TfrmNimbra::actPlaybackPlayPauseExecute);
  actPlaybackStop = playback(L"actPlaybackStop", L"停止(&S)", L"Ctrl+S", L"停止", niStop,
                             &TfrmNimbra::actPlaybackStopExecute);
  actPlaybackRewind = playback(L"actPlaybackRewind", L"重播(&R)", L"Ctrl+R", L"重播", niRewind,
                               &TfrmNimbra::actPlaybackRewindExecute);
  actPlaybackGotoEnd = playback(L"actPlaybackGotoEnd", L"末帧(&E)", L"Ctrl+E", L"末帧", niGotoEnd,
                                &TfrmNimbra::actPlaybackGotoEndExecute);
  actPlaybackBack = playback(L"actPlaybackBack", L"后退(&B)", L"Ctrl+Shift+B", L"后退", niBack,
                             &TfrmNimbra::actPlaybackBackExecute);
  actPlaybackForward = playback(L"actPlaybackForward", L"前进(&F)", L"Ctrl+Shift+F", L"前进", niForward,
                                &TfrmNimbra::actPlaybackForwardExecute);
  // Has no caption or image of its own. The menu items that carry it supply those, and their Tag
  // (0 normal, 1 movie mode) tells them apart.
  actPlaybackMode = playback(L"actPlaybackMode", L"", L"", L"", -1, &TfrmNimbra::actPlaybackModeExecute);

  actViewFullScreen = alNimbra->Add({.Name = L"actViewFullScreen", .Caption = L"全屏(&F)", .Category = L"View",
                                     .ShortCut = L"Alt+Enter", .Enabled = false, .AutoCheck = true,
                                     .ImageIndex = niFullScreen,
                                     .OnExecute = Event(this, &TfrmNimbra::actViewFullScreenExecute)});
  // One action serves three menu entries; their Tags 50, 200 and 0 are what tell zoom in, zoom out
  // and normal size apart.
  actViewZoom = alNimbra->Add({.Name = L"actViewZoom", .Category = L"View", .Enabled = false,
                               .OnExecute = Event(this, &TfrmNimbra::actViewZoomExecute)});
  // Shared by the three quality items in the same way, through their Tags 0..2.
  actViewQuality = alNimbra->Add({.Name = L"actViewQuality", .Category = L"View",
                                  .OnExecute = Event(this, &TfrmNimbra::actViewQualityExecute)});

  // These exist only with a playlist. The menu, context menu and toolbar add them under the same
  // condition, so no unset pointer is used.
  if (FConfig.PlayList) {
    actPlayListStart = alNimbra->Add({.Name = L"actPlayListStart", .Caption = L"第一个(&T)", .Category = L"PlayList",
                                      .OnExecute = Event(this, &TfrmNimbra::actPlayListStartExecute)});
    actPlayListPrevious = alNimbra->Add({.Name = L"actPlayListPrevious", .Caption = L"上一个(&V)",
                                         .Category = L"PlayList", .Hint = L"上一个", .ShortCut = L"Ctrl+B",
                                         .ImageIndex = niPrevious,
                                         .OnExecute = Event(this, &TfrmNimbra::actPlayListPreviousExecute)});
    actPlayListNext = alNimbra->Add({.Name = L"actPlayListNext", .Caption = L"下一个(&X)", .Category = L"PlayList",
                                     .Hint = L"下一个", .ShortCut = L"Ctrl+F", .ImageIndex = niNext,
                                     .OnExecute = Event(this, &TfrmNimbra::actPlayListNextExecute)});
    actPlayListEnd = alNimbra->Add({.Name = L"actPlayListEnd", .Caption = L"最后一个(&E)", .Category = L"PlayList",
                                    .OnExecute = Event(this, &TfrmNimbra::actPlayListEndExecute)});
    actPlayListAddFiles = alNimbra->Add<TFileOpen>(
        TActionArgs{.Name = L"actPlayListAddFiles", .Caption = L"添加文件(&A)...", .Category = L"PlayList"},
        TOpenDialogArgs{.Title = L"添加文件", .Filter = L"Flash动画(*.swf)|*.swf", .MultiSelect = true,
                        .FileMustExist = true, .DontAddToRecent = true});
    actPlayListAddFiles->OnAccept = Event(this, &TfrmNimbra::actPlayListAddFilesAccept);
  }
  // Favorites come with their own window; the command waits for it.
  actFavoritesAdd = alNimbra->Add({.Name = L"actFavoritesAdd", .Caption = L"添加到收藏夹(&D)...", .Enabled = false,
                                   .ImageIndex = niFavorites});
  // CreateMainMenu and CreateContextMenu test this pointer rather than the config flag.
  if (FConfig.OptionsCommand) {
    actToolsOptions = alNimbra->Add({.Name = L"actToolsOptions", .Caption = L"选项(&O)...", .ImageIndex = niOptions,
                                     .OnExecute = [this](TComponent*) {
                                       // Nothing opens when no options object exists.
                                       if (!vd::Options) return;
                                       auto dlg = ui::CreateForm<TfrmOptions>(*vd::Options, &MRUFiles, Handle());
                                       // Only an OK result reapplies the options: recent-file
                                       // settings, playlist visibility and snapshot numbering.
                                       if (ShowDialog(*dlg) == mrOk) ApplyStartOptions();
                                     }});
  }
  actHelpAbout = alNimbra->Add({.Name = L"actHelpAbout", .Caption = L"关于(&B)", .Category = L"Help",
                                .OnExecute = Event(this, &TfrmNimbra::actHelpAboutExecute)});
  actHelpHomePage = alNimbra->Add<TBrowseURL>(
      TActionArgs{.Name = L"actHelpHomePage", .Caption = L"访问主页(&W)", .Category = L"Help"}, kVeldrinHomePage);
  // The picture-save dialog of snapshots; the snapshot command drives it.
  actSaveSnapShot = alNimbra->Add({.Name = L"actSaveSnapShot", .Category = L"Dialog"});
}

void TfrmNimbra::CreateMainMenu() {
  mmNimbra = Make<TMainMenu>(this);
  mmNimbra->Images = ilNimbra;
  // A caption of "-" makes the item a separator.
  const TMenuItemArgs separator{.Caption = L"-"};

  mmiFile = mmNimbra->Add({.Caption = L"文件(&F)", .Name = L"mmiFile"});
  mmiFile->Add({.Action = actFileOpenLocal});
  mmiFile->Add({.Action = actFileOpenURL});
  mmiFileMRU = mmiFile->Add({.Caption = L"最近的文件列表(&M)", .Name = L"mmiFileMRU"});
  mmiFileMRUClear = mmiFileMRU->Add({.Caption = L"清除(&C)", .Name = L"mmiFileMRUClear",
                                     .OnClick = Event(this, &TfrmNimbra::mmiFileMRUClearClick)});
  mmiFile->Add(separator);
  mmiFileSaveAs = mmiFile->Add({.Caption = L"另存为(&A)...", .Name = L"mmiFileSaveAs",
                                .OnClick = Event(this, &TfrmNimbra::mmiFileSaveAsClick), .Enabled = false});
  mmiFileClose = mmiFile->Add({.Caption = L"关闭(&C)", .Name = L"mmiFileClose", .ShortCut = L"Ctrl+W",
                               .OnClick = Event(this, &TfrmNimbra::mmiFileCloseClick), .Enabled = false});
  mmiFile->Add(separator);
  mmiFile->Add({.Action = actFileProperties});
  mmiFile->Add(separator);
  mmiFile->Add({.Action = actFileExit});

  mmiView = mmNimbra->Add({.Caption = L"查看(&V)", .Name = L"mmiView"});
  // The quality submenu starts disabled.
  mmiViewQuality = mmiView->Add({.Caption = L"质量(&Q)", .Name = L"mmiViewQuality", .Enabled = false});
  // Radio group 1 holds the three quality items; High starts checked, and its Tag 2 matches
  // QualityNames[2].
  mmiViewQualityHigh = mmiViewQuality->Add({.Caption = L"高(&H)", .Name = L"mmiViewQualityHigh",
                                            .Action = actViewQuality, .Tag = 2, .Checked = true,
                                            .RadioItem = true, .GroupIndex = 1});
  mmiViewQualityMedium = mmiViewQuality->Add({.Caption = L"中(&M)", .Name = L"mmiViewQualityMedium",
                                              .Action = actViewQuality, .Tag = 1, .RadioItem = true, .GroupIndex = 1});
  mmiViewQualityLow = mmiViewQuality->Add({.Caption = L"低(&L)", .Name = L"mmiViewQualityLow",
                                           .Action = actViewQuality, .Tag = 0, .RadioItem = true, .GroupIndex = 1});
  mmiView->Add(separator);
  // These three items share actViewZoom; their Tags 50, 200 and 0 are the only difference the
  // shared handler can see.
  mmiViewZoomIn = mmiView->Add({.Caption = L"放大(&I)", .Name = L"mmiViewZoomIn", .ShortCut = L"Alt+1",
                                .Action = actViewZoom, .Tag = 50});
  mmiViewZoomOut = mmiView->Add({.Caption = L"缩小(&U)", .Name = L"mmiViewZoomOut", .ShortCut = L"Alt+2",
                                 .Action = actViewZoom, .Tag = 200});
  mmiViewShowAll = mmiView->Add({.Caption = L"正常大小(&A)", .Name = L"mmiViewShowAll", .ShortCut = L"Alt+3",
                                 .Action = actViewZoom, .Tag = 0});
  mmiView->Add({.Action = actViewFullScreen});
  mmiView->Add(separator);
  mmiViewAlwaysOnTop = mmiView->Add({.Caption = L"总在最前(&T)", .Name = L"mmiViewAlwaysOnTop",
                                     .OnClick = Event(this, &TfrmNimbra::mmiViewAlwaysOnTopClick),
                                     .AutoCheck = true});

  mmiPlayback = mmNimbra->Add({.Caption = L"播放(&P)", .Name = L"mmiPlayback"});
  mmiPlayback->Add({.Action = actPlaybackPlayPause});
  mmiPlayback->Add({.Action = actPlaybackStop});
  mmiPlayback->Add(separator);
  mmiPlayback->Add({.Action = actPlaybackRewind});
  mmiPlayback->Add({.Action = actPlaybackGotoEnd});
  mmiPlayback->Add({.Action = actPlaybackBack});
  mmiPlayback->Add({.Action = actPlaybackForward});
  mmiPlayback->Add(separator);
  mmiPlaybackGoto = mmiPlayback->Add({.Caption = L"跳转(&G)...", .Name = L"mmiPlaybackGoto", .ShortCut = L"Ctrl+G",
                                      .OnClick = Event(this, &TfrmNimbra::mmiPlaybackGotoClick), .Enabled = false});
  // Added only with Clip; otherwise mmiPlaybackClip is never assigned here.
  if (FConfig.Clip)
    mmiPlaybackClip = mmiPlayback->Add({.Caption = L"自选片段(&C)", .Name = L"mmiPlaybackClip", .ShortCut = L"Ctrl+I",
                                        .OnClick = Event(this, &TfrmNimbra::mmiPlaybackClipClick), .Enabled = false,
                                        .AutoCheck = true});
  mmiPlayback->Add(separator);
  // Radio group 2 holds normal and movie mode, with Tags 0 and 1; the context menu has its own
  // pair with the same tags and group.
  mmiPlaybackNormalMode = mmiPlayback->Add({.Caption = L"正常模式(&N)", .Name = L"mmiPlaybackNormalMode",
                                            .Action = actPlaybackMode, .Tag = 0, .Checked = true,
                                            .RadioItem = true, .GroupIndex = 2});
  mmiPlaybackMovieMode = mmiPlayback->Add({.Caption = L"影片&&MTV模式(&M)", .Name = L"mmiPlaybackMovieMode",
                                           .Action = actPlaybackMode, .Tag = 1, .RadioItem = true, .GroupIndex = 2});

  if (FConfig.PlayList) {
    mmiPlayList = mmNimbra->Add({.Caption = L"播放列表(&L)", .Name = L"mmiPlayList"});
    // Starts checked. ApplyStartOptions clicks it to hide the list when the options ask for that.
    mmiPlayListShow = mmiPlayList->Add({.Caption = L"显示播放列表(&P)", .Name = L"mmiPlayListShow",
                                        .ShortCut = L"Ctrl+L",
                                        .OnClick = Event(this, &TfrmNimbra::mmiPlayListShowClick), .Checked = true,
                                        .AutoCheck = true});
    mmiPlayList->Add(separator);
    mmiPlayList->Add({.Action = actPlayListStart});
    mmiPlayList->Add({.Action = actPlayListPrevious});
    mmiPlayList->Add({.Action = actPlayListNext});
    mmiPlayList->Add({.Action = actPlayListEnd});
    mmiPlayList->Add(separator);
  }

  // The organise item gets no click handler here, and a separator ends the submenu.
  mmiFavorites = mmNimbra->Add({.Caption = L"收藏(&A)", .Name = L"mmiFavorites"});
  mmiFavorites->Add({.Action = actFavoritesAdd});
  mmiFavoritesOrg = mmiFavorites->Add({.Caption = L"整理收藏夹(&O)...", .Name = L"mmiFavoritesOrg"});
  mmiFavorites->Add(separator);

  mmiTools = mmNimbra->Add({.Caption = L"工具(&T)", .Name = L"mmiTools"});
  // Tools items start disabled; their click handlers are attached after all of them exist.
  mmiToolsSnapShot = mmiTools->Add({.Caption = L"动画快照(&S)", .Name = L"mmiToolsSnapShot", .ShortCut = L"F12",
                                    .Enabled = false, .ImageIndex = niSnapShot});
  mmiToolsScrSaver = mmiTools->Add({.Caption = L"设为屏保(&C)", .Name = L"mmiToolsScrSaver", .Enabled = false});
  mmiTools->Add(separator);
  // Options appear only when actToolsOptions was created, that is, with OptionsCommand.
  if (actToolsOptions) {
    mmiTools->Add({.Action = actToolsOptions});
    mmiTools->Add(separator);
  }
  mmiToolsKovalt = mmiTools->Add({.Caption = L"&Kovalt", .Name = L"mmiToolsKovalt", .Enabled = false});
  mmiToolsKovaltSWF2EXE = mmiToolsKovalt->Add({.Caption = L"SWF2EXE", .Name = L"mmiToolsKovaltSWF2EXE"});
  mmiToolsKovaltCompress = mmiToolsKovalt->Add({.Caption = L"压缩(&C)", .Name = L"mmiToolsKovaltCompress"});
  mmiToolsSnapShot->OnClick = Event(this, &TfrmNimbra::mmiToolsSnapShotClick);
  mmiToolsScrSaver->OnClick = Event(this, &TfrmNimbra::mmiToolsScrSaverClick);
  mmiToolsKovaltSWF2EXE->OnClick = Event(this, &TfrmNimbra::mmiToolsKovaltSWF2EXEClick);
  mmiToolsKovaltCompress->OnClick = Event(this, &TfrmNimbra::mmiToolsKovaltCompressClick);

  mmiHelp = mmNimbra->Add({.Caption = L"帮助(&H)", .Name = L"mmiHelp"});
  mmiHelp->Add({.Action = actHelpTopic});
  mmiHelp->Add({.Action = actHelpAbout});
  mmiHelp->Add(separator);
  mmiHelp->Add({.Action = actHelpHomePage});
}

// Shares its actions with the main menu, so the enabled and checked state set on an action applies
// to both menus.
void TfrmNimbra::CreateContextMenu() {
  pmNimbra = Make<TPopupMenu>(this);
  pmNimbra->Images = ilNimbra;
  const TMenuItemArgs separator{.Caption = L"-"};
  pmNimbra->Add({.Action = actPlaybackPlayPause});
  pmNimbra->Add({.Action = actPlaybackStop});
  mmiPlaybackNormalMode2 = pmNimbra->Add({.Caption = L"正常模式(&N)", .Name = L"mmiPlaybackNormalMode2",
                                          .Action = actPlaybackMode, .Tag = 0, .Checked = true,
                                          .RadioItem = true, .GroupIndex = 2});
  mmiPlaybackMovieMode2 = pmNimbra->Add({.Caption = L"影片&&MTV模式(&M)", .Name = L"mmiPlaybackMovieMode2",
                                         .Action = actPlaybackMode, .Tag = 1, .RadioItem = true, .GroupIndex = 2});
  pmNimbra->Add(separator);
  pmNimbra->Add({.Caption = L"放大(&I)", .ShortCut = L"Alt+1", .Action = actViewZoom, .Tag = 50});
  pmNimbra->Add({.Caption = L"缩小(&U)", .ShortCut = L"Alt+2", .Action = actViewZoom, .Tag = 200});
  pmNimbra->Add({.Caption = L"正常大小(&A)", .ShortCut = L"Alt+3", .Action = actViewZoom, .Tag = 0});
  pmNimbra->Add({.Action = actViewFullScreen});
  pmNimbra->Add(separator);
  pmNimbra->Add({.Action = actFileProperties});
  pmNimbra->Add(separator);
  if (FConfig.PlayList) {
    pmNimbra->Add({.Action = actPlayListStart});
    pmNimbra->Add({.Action = actPlayListPrevious});
    pmNimbra->Add({.Action = actPlayListNext});
    pmNimbra->Add({.Action = actPlayListEnd});
    pmNimbra->Add(separator);
  }
  pmNimbra->Add({.Action = actFavoritesAdd});
  pmNimbra->Add(separator);
  if (actToolsOptions) {
    pmNimbra->Add({.Action = actToolsOptions});
    pmNimbra->Add(separator);
  }
  // This entry carries no Action: it has its own caption and a click handler that executes the
  // help action.
  pmNimbra->Add({.Caption = L"帮助主题(&H)", .OnClick = [this](TComponent*) { actHelpTopic->Execute(); }});
  pmNimbra->Add({.Action = actHelpAbout});
}

void TfrmNimbra::CreateMovieArea() {
  TPanelArgs flash;
  flash.Align = TAlign::alClient;
  flash.Bevel = TBevel::bvNone;
  flash.Color = clBlack;
  // A black, client-aligned panel that holds both the logo and the movie control and shows the
  // context menu.
  pnlFlash = Make<TPanel>(this, flash);
  pnlFlash->Name = L"pnlFlash";
  pnlFlash->PopupMenu = pmNimbra;

  TPanelArgs logo;
  logo.Width = kLogoWidth;
  logo.Height = kLogoHeight;
  logo.Bevel = TBevel::bvNone;
  logo.Color = clBlack;
  // Not aligned, so pnlFlashResize must centre it by hand.
  pnlLogo = Make<TPanel>(pnlFlash, logo);
  TControlArgs img;
  img.Width = kLogoWidth;
  // The image takes 160 pixels and the label sits at 168 with height 18; together they end at 186,
  // inside the 200-pixel logo panel.
  img.Height = 160;
  img.Hint = L"打开...";
  imgLogo = Make<TImage>(pnlLogo, img);
  imgLogo->SetBitmap(CreateLogoBitmap(kLogoWidth, 160));
  imgLogo->SetCursor(TCursor::crHandPoint);
  // Clicking the logo runs the open-file action with the image as sender; the web label does the
  // same with the open-URL action.
  imgLogo->OnClick = Event(this, &TfrmNimbra::imgLogoClick);
  TLabelArgs web;
  web.Top = 168;
  web.Width = kLogoWidth;
  web.Height = 18;
  web.Alignment = TAlignment::taCenter;
  web.Caption = kVeldrinHomePage;
  web.Hint = L"打开 URL...";
  lblWeb = Make<TLabel>(pnlLogo, web);
  lblWeb->SetFontStyle(fsBold | fsItalic);
  lblWeb->SetColor(clBlack);
  lblWeb->SetFontColor(RGB(120, 190, 255));
  lblWeb->SetCursor(TCursor::crHandPoint);
  lblWeb->OnClick = Event(this, &TfrmNimbra::lblWebClick);

  TSWFlashArgs sw;
  sw.Align = TAlign::alClient;
  sw.Visible = false;
  // Client-aligned over the logo; it starts hidden, so the logo is what shows at first.
  SWFlash = Make<TSWFlash>(pnlFlash, sw);
  SWFlash->Name = L"SWFlash";
  SWFlash->OnReadyStateChange = [this](int state) { SWFlashReadyStateChange(state); };
  SWFlash->OnGetURL = [this](const std::wstring& Url, const std::wstring& Target) {
    SWFlashGetURL(Url, Target);
  };
  SWFlash->OnFSCommand = [this](const std::wstring& command, const std::wstring& args) {
    // The movie control itself is passed as the sender.
    SWFlashFSCommand(SWFlash, command, args);
  };
  pnlFlash->OnResize = Event(this, &TfrmNimbra::pnlFlashResize);
  // Called once by hand so the logo is centred before the first real resize.
  pnlFlashResize(pnlFlash);
}

void TfrmNimbra::CreateControlPanel() {
  TPanelArgs panel;
  panel.Align = TAlign::alBottom;
  panel.Bevel = TBevel::bvNone;
  // Three stacked parts: a 24-pixel track bar, a 28-pixel toolbar and a 36-pixel status area.
  panel.Height = 24 + 28 + 36;
  pnlNimbra = Make<TPanel>(this, panel);
  pnlNimbra->Name = L"pnlNimbra";
  pnlNimbra->PopupMenu = pmNimbra;

  TXXTrackBarArgs track;
  track.Align = TAlign::alTop;
  track.Height = 24;
  track.Enabled = false;
  // Starts disabled with a maximum of 0.
  track.Max = 0;
  track.SelRange = false;
  track.TickStyle = TTickStyle::tsNone;
  track.ThumbLength = 18;
  xxtbNimbra = Make<TXXTrackBar>(pnlNimbra, track);
  xxtbNimbra->OnScroll = Event(this, &TfrmNimbra::xxtbNimbraScroll);

  TToolBarArgs bar;
  bar.Images = ilNimbra;
  bar.Height = 28;
  tlbPlayback = Make<TToolBar>(pnlNimbra, bar);
  tlbPlayback->AddButton({.Action = actPlaybackPlayPause});
  tlbPlayback->AddButton({.Action = actPlaybackStop});
  tlbPlayback->AddSeparator();
  tlbPlayback->AddButton({.Action = actPlaybackRewind});
  tlbPlayback->AddButton({.Action = actPlaybackGotoEnd});
  // Back and forward get mouse-down and mouse-up handlers as well as their actions.
  tbtnPlaybackBack = tlbPlayback->AddButton({.Name = L"tbtnPlaybackBack", .Action = actPlaybackBack});
  tbtnPlaybackBack->OnMouseDown = Event(this, &TfrmNimbra::tbtnPlaybackBackMouseDown);
  tbtnPlaybackBack->OnMouseUp = Event(this, &TfrmNimbra::tbtnPlaybackBackMouseUp);
  tbtnPlaybackForward = tlbPlayback->AddButton({.Name = L"tbtnPlaybackForward", .Action = actPlaybackForward});
  tbtnPlaybackForward->OnMouseDown = Event(this, &TfrmNimbra::tbtnPlaybackForwardMouseDown);
  tbtnPlaybackForward->OnMouseUp = Event(this, &TfrmNimbra::tbtnPlaybackForwardMouseUp);
  tlbPlayback->AddSeparator();
  if (FConfig.PlayList) {
    tlbPlayback->AddButton({.Action = actPlayListPrevious});
    tlbPlayback->AddButton({.Action = actPlayListNext});
    tlbPlayback->AddSeparator();
  }
  TControlArgs speaker;
  speaker.Width = 20;
  speaker.Height = 22;
  speaker.Hint = L"音量";
  imgVolume = Make<TImage>(tlbPlayback, speaker);
  // Drawn on the button-face colour so it matches the toolbar.
  imgVolume->SetBitmap(CreateVolumeBitmap(20, 22, GetSysColor(COLOR_BTNFACE)));
  tlbPlayback->AddControl(imgVolume, 20);
  TTrackBarArgs volume;
  volume.Width = 100;
  volume.Height = 22;
  volume.Min = 0;
  volume.Max = 100;
  volume.PageSize = 5;
  volume.Position = 100;
  volume.TickStyle = TTickStyle::tsNone;
  volume.Hint = L"音量";
  // Range 0..100, starting at 100 and moving 5 per page.
  WaveVolume = Make<TWaveVolume>(tlbPlayback, volume);
  tlbPlayback->AddControl(WaveVolume, 100);

  TPanelArgs status;
  status.Align = TAlign::alClient;
  status.Bevel = TBevel::bvSingle;
  status.Color = clBlack;
  // Fills what is left below the toolbar: 88 - 24 - 28 = 36 pixels.
  pnlStatus = Make<TPanel>(pnlNimbra, status);
  // Makes one 14-pixel white-on-black label in the status area.
  auto line = [this](int left, int top, int width, const wchar_t* caption) {
    TLabelArgs a;
    a.Left = left;
    a.Top = top;
    a.Width = width;
    a.Height = 14;
    a.Caption = caption;
    TLabel* l = Make<TLabel>(pnlStatus, a);
    l->SetColor(clBlack);
    l->SetFontColor(clWhite);
    return l;
  };
  // Two rows at tops 3 and 18, each with a fixed caption on the left and a value label after it.
  lblSWFFile = line(4, 3, 40, L"动画：");
  lblSWFFile1 = line(44, 3, 400, L"");
  lblPlayProgress = line(4, 18, 64, L"播放进度：");
  lblPlayProgress1 = line(68, 18, 376, L"");
  // Keeps each value label ending 4 pixels from the right edge. With a client width of 480, the
  // file label gets 480 - 44 - 4 = 432 and the progress label 480 - 68 - 4 = 408. max(0, …) stops
  // a narrow panel from giving a negative width.
  pnlStatus->OnResize = [this](TComponent*) {
    int w = std::max(0, pnlStatus->ClientWidth() - lblSWFFile1->Left() - 4);
    lblSWFFile1->SetWidth(w);
    lblPlayProgress1->SetWidth(std::max(0, pnlStatus->ClientWidth() - lblPlayProgress1->Left() - 4));
  };
}

void TfrmNimbra::FormCreate() {
  // Runs the change handler once so the window reflects the list loaded in the constructor.
  if (FConfig.PlayList) plvNimbraChange(&plvNimbra);
  // The application's icon joins the image list last; favorites entries show it.
  if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"))
    ilNimbra->AddIcon(icon);
  else
    ilNimbra->AddIcon(LoadIconW(nullptr, IDI_APPLICATION));
  ApplyStartOptions();
  // Drop targets are attached only outside projector mode.
  if (!FProjectorMode) AttachDropTargets();
}

// Without OptionsCommand it only sets the snapshot counter. With it, it applies the recent-file
// settings, the playlist visibility and the counter for the chosen folder and format.
void TfrmNimbra::ApplyStartOptions() {
  if (!FConfig.OptionsCommand) {
    // Without options snapshots are bitmaps in the program folder.
    FSnapShotNo = 1;
    // Finds the first unused number: if vdp1.bmp and vdp2.bmp exist, FSnapShotNo ends as 3. The
    // bound stops the counter before it would wrap.
    while (vd::FileExists(FormatW(L"%lsvdp%u.bmp", vd::AppDir.c_str(), FSnapShotNo)) && FSnapShotNo < UINT32_MAX)
      ++FSnapShotNo;
    return;
  }
  // Without an options object nothing changes, not even the snapshot counter.
  if (!vd::Options) return;
  const vd::TOptions& o = *vd::Options;
  // Only the low byte is kept: 300 becomes 300 & 0xFF = 44.
  MRUFiles.SetMaxEntries(static_cast<uint8_t>(o.MRUMax & 0xFF));
  MRUFiles.SetFullPath(o.MRUFullPath);
  MRUFiles.SetNumbered(o.MRUNumbered);
  // Clicks only while the item is checked, so calling this again after OK never shows a hidden
  // list again.
  if (!o.ShowPlayListAtStartup && mmiPlayListShow && mmiPlayListShow->Checked()) mmiPlayListShow->Click();
  // Out-of-range formats are clamped: 5 picks index 2 and -1 picks index 0.
  const wchar_t* ext = SnapShotExts[static_cast<size_t>(std::clamp(o.SnapShotFormat, 0, 2))];
  FSnapShotNo = 1;
  // SnapShotPath is joined straight to the file name, so it has to end with a path separator to
  // name files inside that folder.
  while (vd::FileExists(FormatW(L"%lsvdp%u%ls", o.SnapShotPath.c_str(), FSnapShotNo, ext)) && FSnapShotNo < UINT32_MAX)
    ++FSnapShotNo;
}

// Opens only the first argument, and only when it names an existing file; other arguments are
// ignored.
void TfrmNimbra::FormShow() {
  if (!Params.empty() && !Params[0].empty() && vd::FileExists(Params[0])) OpenSWFFile(Params[0]);
}

void TfrmNimbra::FormDestroy() {
  // The timer is stopped first so no tick runs during shut-down.
  tmrNimbra->SetEnabled(false);
  // The screen saver is switched on again, and the setting is saved and broadcast, whether or not
  // it was switched off.
  ScreenSaverActive(true, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  Application().OnMessage = nullptr;
  DetachDropTargets();
  // Without PersistState nothing is written back.
  if (!FConfig.PersistState) return;
  // Each store is written even when the other one fails; failures are reported.
  if (FConfig.PlayList) {
    try {
      plvNimbra.OwnerFormDestroy();
    } catch (...) {
      Application().HandleCurrentException();
    }
  }
  // Unlike the playlist, an exception here is not caught in this method.
  MRUFiles.OwnerFormDestroy();
}

LRESULT TfrmNimbra::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Menu commands (high word 0) and accelerator commands (high word 1) without a control handle go
  // to the recent-files list first. A command it takes returns 0 without default processing.
  if (msg == WM_COMMAND && lParam == 0 && HIWORD(wParam) <= 1 && MRUFiles.HandleCommand(LOWORD(wParam))) return 0;
  return TForm::WndProc(msg, wParam, lParam);
}

// Acts only on messages sent to windows whose class name matches kSWFlashWindowClass; the
// 64-character buffer holds the name read back.
void TfrmNimbra::aeNimbraMessage(MSG& Msg, bool& Handled) {
  wchar_t cls[64] = {};
  if (Msg.hwnd && GetClassNameW(Msg.hwnd, cls, 64) && lstrcmpW(cls, kSWFlashWindowClass) == 0) {
    switch (Msg.message) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        // In full screen any mouse move or button release shows the cursor again.
        if (actViewFullScreen->Checked()) SetCursorShown(true);
        if (Msg.message == WM_RBUTTONUP) {
          // The client coordinates are read as signed shorts so negative values stay negative,
          // then converted to screen coordinates for the popup.
          POINT pt{static_cast<short>(LOWORD(Msg.lParam)), static_cast<short>(HIWORD(Msg.lParam))};
          ClientToScreen(Msg.hwnd, &pt);
          pmNimbra->Popup(pt.x, pt.y);
        }
        break;
      case WM_RBUTTONDOWN:
        // Right button down is marked handled and does not reach the movie window; the matching
        // button up opens this window's context menu.
        Handled = true;
        break;
    }
  }
  // In full screen the screen saver command is swallowed. The low four bits of wParam are masked
  // off before comparing, as Win32 requires for system commands.
  if (actViewFullScreen->Checked() && Msg.message == WM_SYSCOMMAND && (Msg.wParam & 0xFFF0) == SC_SCREENSAVE)
    Handled = true;
}

// When the movie is shown it is hidden, shown again and given focus. The logo is then centred: in
// a 480 by 320 area it goes to (80, 60).
void TfrmNimbra::pnlFlashResize(TComponent*) {
  if (SWFlash && SWFlash->Visible()) {
    SWFlash->SetVisible(false);
    SWFlash->SetVisible(true);
    SWFlash->SetFocus();
  }
  pnlLogo->SetBounds((pnlFlash->ClientWidth() - pnlLogo->Width()) / 2,
                     (pnlFlash->ClientHeight() - pnlLogo->Height()) / 2, pnlLogo->Width(), pnlLogo->Height());
}

void TfrmNimbra::imgLogoClick(TComponent*) { actFileOpenLocal->Execute(imgLogo); }

void TfrmNimbra::lblWebClick(TComponent*) { actFileOpenURL->Execute(lblWeb); }

void TfrmNimbra::actHelpAboutExecute(TComponent*) {
  // Does nothing when no About window exists.
  if (frmAbout) frmAbout->ShowModal();
}

// Rebuilt before each browse from the program folder.
void TfrmNimbra::actHelpTopicBeforeBrowse(TComponent*) { actHelpTopic->URL = vd::AppDir + L"Help.chm"; }

// Each of these helpers uses its hook when one is set and otherwise shows the real dialog or
// message box.
int TfrmNimbra::ShowMessageBox(const std::wstring& Text, UINT Flags) {
  if (Hooks.Message) return Hooks.Message(Text, Flags);
  return MessageDlg(Text, Flags);
}

bool TfrmNimbra::Input(const std::wstring& Prompt, std::wstring& Value) {
  if (Hooks.Input) return Hooks.Input(Prompt, Value);
  return InputDialog(Prompt, Value);
}

int TfrmNimbra::ShowDialog(TForm& Dialog) {
  if (Hooks.ShowModal) return Hooks.ShowModal(Dialog);
  return Dialog.ShowModal();
}

bool TfrmNimbra::RunFileDialog(TOpenDialog& Dialog) {
  if (Hooks.FileDialog) return Hooks.FileDialog(Dialog);
  return Dialog.Execute(Handle());
}

static bool IsWebAddress(const std::wstring& Url) {
  auto starts = [&](const wchar_t* prefix) {
    size_t n = wcslen(prefix);
    return Url.size() > n && _wcsnicmp(Url.c_str(), prefix, n) == 0;
  };
  return starts(L"http://") || starts(L"https://") || starts(L"mailto:");
}

// The target frame is ignored, and addresses that fail IsWebAddress are dropped silently.
void TfrmNimbra::SWFlashGetURL(const std::wstring& Url, const std::wstring&) {
  // The address comes from the movie: the shell would also run programs and open local
  // files for it, so only web and mail addresses go there.
  if (!IsWebAddress(Url)) return;
  if (Hooks.OpenURL) {
    Hooks.OpenURL(Url);
    return;
  }
  // The shell opens the address with its default handler.
  ShellExecuteW(Handle(), L"open", Url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TfrmNimbra::ScreenSaverActive(bool Active, UINT Flags) {
  if (Hooks.ScreenSaverActive) {
    Hooks.ScreenSaverActive(Active, Flags);
    return;
  }
  // Without a hook the system setting is changed directly, with the caller's flags deciding
  // whether it is saved and broadcast.
  SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, Active ? TRUE : FALSE, nullptr, Flags);
}
