// TfrmNimbra: the player's main window. The movie area with the Flash control and the logo,
// the control panel (position, transport, volume, status lines), the playlist panel, the
// menus and the action list, the one-second playback timer and the application message
// filter. The free edition builds the same window with a reduced TNimbraConfig.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MRUfiles.h"
#include "PlayListView.h"
#include "SWFlash.h"
#include "XXTrackBar.h"
#include "WaveControl.h"
#include "swf/SWFFile.h"
#include "ui/Actions.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/Menus.h"
#include "ui/StdActions.h"
#include "ui/StdCtrls.h"
#include "ui/ToolBar.h"

// What the window holds: the full player has everything, the free edition leaves parts out.
struct TNimbraConfig {
  std::wstring Caption = L"Veldrin播放器";
  bool PlayList = true;        // playlist panel, its menu, actions and tool buttons
  bool Clip = true;            // "自选片段" and its dialog
  bool OptionsCommand = true;  // "选项" and the options object
  // Load and save the playlist ("vd.vdl") and the recent files with the window.
  bool PersistState = true;
};

// Everything that would stop and wait for the user or touch the system as a whole goes
// through here, so tests can answer dialogs and watch the system switches.
struct TNimbraHooks {
  // MessageBox with the application's title; returns IDOK, IDYES or IDNO.
  std::function<int(const std::wstring& Text, UINT Flags)> Message;
  // One-line prompt; true for OK with non-empty text (InputDialog).
  std::function<bool(const std::wstring& Prompt, std::wstring& Value)> Input;
  // Modal dialogs made on demand (clip range, movie properties); returns the modal result.
  std::function<int(ui::TForm& Dialog)> ShowModal;
  // Open and save dialogs of the playlist and of "另存为".
  std::function<bool(ui::TOpenDialog& Dialog)> FileDialog;
  // The shell's folder browser.
  std::function<bool(const std::wstring& Caption, std::wstring& Folder)> SelectFolder;
  // SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, Active, nullptr, Flags).
  std::function<void(bool Active, UINT Flags)> ScreenSaverActive;
  // The shell's "open" verb on a web address a movie asked for.
  std::function<void(const std::wstring& Url)> OpenURL;
  // The shell's "open" verb on what a movie's "exec" command names.
  std::function<void(const std::wstring& Target)> ShellOpen;
  // CreateProcess of `Program` with `CommandLine`, shown normally, not waited for.
  std::function<void(const std::wstring& Program, const std::wstring& CommandLine)> StartProcess;
};

class TfrmNimbra : public ui::TForm {
 public:
  explicit TfrmNimbra(const TNimbraConfig& config = {}, const TNimbraHooks& hooks = {});
  ~TfrmNimbra() override;

  // Commands other parts of the program call.
  void OpenSWFFile(const std::wstring& FileName);
  void OpenProjectorFile(const std::wstring& ExeName);
  void OpenMovie(const std::wstring& Name);
  void CloseMovie();
  void FitWindowToMovie();
  void SetCursorShown(bool Shown);

  // Form events.
  void FormCreate() override;
  void FormShow() override;
  void FormDestroy() override;

  // Control events.
  void SWFlashReadyStateChange(int NewState);
  void SWFlashGetURL(const std::wstring& Url, const std::wstring& Target);
  void tmrNimbraTimer(ui::TComponent* Sender);
  void aeNimbraMessage(MSG& Msg, bool& Handled);
  void pnlFlashResize(ui::TComponent* Sender);
  void imgLogoClick(ui::TComponent* Sender);
  void lblWebClick(ui::TComponent* Sender);
  void actFileOpenLocalAccept(ui::TComponent* Sender);
  void actFileOpenURLExecute(ui::TComponent* Sender);
  void mmiFileCloseClick(ui::TComponent* Sender);
  void MRUFilesClick(vd::TMRUFiles* Sender, const std::wstring& FileName);
  void mmiFileMRUClearClick(ui::TComponent* Sender);
  void actHelpAboutExecute(ui::TComponent* Sender);
  void actHelpTopicBeforeBrowse(ui::TComponent* Sender);

  // A movie's fscommand, snapshots and the hand-offs to the other programs
  // (formNimbraTools.cpp).
  void SWFlashFSCommand(ui::TComponent* ASender, const std::wstring& command, const std::wstring& args);
  void mmiToolsSnapShotClick(ui::TComponent* Sender);
  void mmiToolsScrSaverClick(ui::TComponent* Sender);
  void LaunchTools(const std::wstring& MoviePath, const std::wstring& Switch);
  void mmiToolsKovaltSWF2EXEClick(ui::TComponent* Sender);
  void mmiToolsKovaltCompressClick(ui::TComponent* Sender);
  // Drops on the movie area: files (only the first one counts) and a URL.
  void DropFileTargetDrop(const std::vector<std::wstring>& Files);
  void DropURLTargetDrop(const std::wstring& Url);

  // Playback and view commands.
  void actPlaybackPlayPauseExecute(ui::TComponent* Sender);
  void actPlaybackStopExecute(ui::TComponent* Sender);
  void actPlaybackRewindExecute(ui::TComponent* Sender);
  void actPlaybackGotoEndExecute(ui::TComponent* Sender);
  void actPlaybackBackExecute(ui::TComponent* Sender);
  void actPlaybackForwardExecute(ui::TComponent* Sender);
  void tbtnPlaybackBackMouseDown(ui::TComponent* Sender);
  void tbtnPlaybackBackMouseUp(ui::TComponent* Sender);
  void tbtnPlaybackForwardMouseDown(ui::TComponent* Sender);
  void tbtnPlaybackForwardMouseUp(ui::TComponent* Sender);
  void xxtbNimbraScroll(ui::TComponent* Sender);
  void mmiPlaybackGotoClick(ui::TComponent* Sender);
  void mmiPlaybackClipClick(ui::TComponent* Sender);
  void actPlaybackModeExecute(ui::TComponent* Sender);
  void actViewQualityExecute(ui::TComponent* Sender);
  void actViewZoomExecute(ui::TComponent* Sender);
  void actViewFullScreenExecute(ui::TComponent* Sender);
  void mmiViewAlwaysOnTopClick(ui::TComponent* Sender);
  void mmiFileSaveAsClick(ui::TComponent* Sender);
  void actFilePropertiesExecute(ui::TComponent* Sender);

  // Playlist panel.
  void plvNimbraChange(vd::TPlayListView* Sender);
  void mmiPlayListShowClick(ui::TComponent* Sender);
  void sbPlayListCloseClick(ui::TComponent* Sender);
  void btnPlayListUpClick(ui::TComponent* Sender);
  void btnPlayListDownClick(ui::TComponent* Sender);
  void btnPlayListAddClick(ui::TComponent* Sender);
  void btnPlayListRemoveClick(ui::TComponent* Sender);
  void btnPlayListFileClick(ui::TComponent* Sender);
  void actPlayListAddFilesAccept(ui::TComponent* Sender);
  void mmiPlayListAddFolderClick(ui::TComponent* Sender);
  void mmiPlayListAddURLClick(ui::TComponent* Sender);
  void mmiPlayListFileClearClick(ui::TComponent* Sender);
  void mmiPlayListFileLoadClick(ui::TComponent* Sender);
  void mmiPlayListFileSaveClick(ui::TComponent* Sender);
  void actPlayListStartExecute(ui::TComponent* Sender);
  void actPlayListPreviousExecute(ui::TComponent* Sender);
  void actPlayListNextExecute(ui::TComponent* Sender);
  void actPlayListEndExecute(ui::TComponent* Sender);
  void lvPlayListDblClick(ui::TComponent* Sender);

  // The entry with the focus rectangle, -1 for none.
  int PlayListFocused() const;
  void FocusPlayListEntry(int Index);

  const TNimbraConfig& Config() const { return FConfig; }
  TNimbraHooks Hooks;
  // Command-line parameters after the program name (FormShow opens the first one).
  std::vector<std::wstring> Params;

  // Read by tests and by the later parts of the window.
  int IdleTicks() const { return FIdleTicks; }
  uint32_t SnapShotNo() const { return FSnapShotNo; }
  bool BackHeld() const { return FBackHeld; }
  bool ForwardHeld() const { return FForwardHeld; }
  uint8_t PlayMode() const { return FPlayMode; }
  const vd::TSWFHeader& Header() const { return FHeader; }
  // The window plays the movie attached to its own executable: no other movie can be
  // opened, and nothing about the movie goes to the recent files, favorites or tools.
  bool ProjectorMode() const { return FProjectorMode; }

  static const std::array<const wchar_t*, 3> QualityNames;
  static const std::array<const wchar_t*, 3> SnapShotExts;

  // Movie area.
  ui::TPanel* pnlFlash = nullptr;
  ui::TPanel* pnlLogo = nullptr;
  ui::TImage* imgLogo = nullptr;
  ui::TLabel* lblWeb = nullptr;
  TSWFlash* SWFlash = nullptr;
  // Control panel.
  ui::TPanel* pnlNimbra = nullptr;
  TXXTrackBar* xxtbNimbra = nullptr;
  ui::TToolBar* tlbPlayback = nullptr;
  ui::TToolButton* tbtnPlaybackBack = nullptr;
  ui::TToolButton* tbtnPlaybackForward = nullptr;
  ui::TImage* imgVolume = nullptr;
  TWaveVolume* WaveVolume = nullptr;
  ui::TPanel* pnlStatus = nullptr;
  ui::TLabel* lblSWFFile = nullptr;
  ui::TLabel* lblSWFFile1 = nullptr;
  ui::TLabel* lblPlayProgress = nullptr;
  ui::TLabel* lblPlayProgress1 = nullptr;
  // Playlist panel (absent without TNimbraConfig::PlayList).
  ui::TPanel* pnlPlayList = nullptr;
  ui::TListView* lvPlayList = nullptr;
  ui::TButton* sbPlayListClose = nullptr;
  ui::TButton* btnPlayListUp = nullptr;
  ui::TButton* btnPlayListDown = nullptr;
  ui::TButton* btnPlayListAdd = nullptr;
  ui::TButton* btnPlayListRemove = nullptr;
  ui::TButton* btnPlayListFile = nullptr;
  ui::TPopupMenu* pmPlayListAdd = nullptr;
  ui::TPopupMenu* pmPlayListFile = nullptr;
  ui::TMenuItem* mmiPlayListAddFiles = nullptr;
  ui::TMenuItem* mmiPlayListAddFolder = nullptr;
  ui::TMenuItem* mmiPlayListAddURL = nullptr;
  ui::TMenuItem* mmiPlayListFileClear = nullptr;
  ui::TMenuItem* mmiPlayListFileLoad = nullptr;
  ui::TMenuItem* mmiPlayListFileSave = nullptr;

  // Non-visual parts.
  ui::TImageList* ilNimbra = nullptr;
  ui::TActionList* alNimbra = nullptr;
  ui::TTimer* tmrNimbra = nullptr;
  vd::TMRUFiles MRUFiles;
  vd::TPlayListView plvNimbra;

  // Actions.
  ui::TBrowseURL* actHelpTopic = nullptr;
  ui::TFileOpen* actFileOpenLocal = nullptr;
  ui::TAction* actFileOpenURL = nullptr;
  ui::TAction* actFileProperties = nullptr;
  ui::TFileExit* actFileExit = nullptr;
  ui::TAction* actPlaybackPlayPause = nullptr;
  ui::TAction* actPlaybackStop = nullptr;
  ui::TAction* actPlaybackRewind = nullptr;
  ui::TAction* actPlaybackGotoEnd = nullptr;
  ui::TAction* actPlaybackBack = nullptr;
  ui::TAction* actPlaybackForward = nullptr;
  ui::TAction* actPlaybackMode = nullptr;
  ui::TAction* actViewFullScreen = nullptr;
  ui::TAction* actViewZoom = nullptr;
  ui::TAction* actViewQuality = nullptr;
  ui::TAction* actPlayListStart = nullptr;
  ui::TAction* actPlayListPrevious = nullptr;
  ui::TAction* actPlayListNext = nullptr;
  ui::TAction* actPlayListEnd = nullptr;
  ui::TFileOpen* actPlayListAddFiles = nullptr;
  ui::TAction* actFavoritesAdd = nullptr;
  ui::TAction* actToolsOptions = nullptr;
  ui::TAction* actHelpAbout = nullptr;
  ui::TBrowseURL* actHelpHomePage = nullptr;
  ui::TAction* actSaveSnapShot = nullptr;

  // Main menu.
  ui::TMainMenu* mmNimbra = nullptr;
  ui::TMenuItem* mmiFile = nullptr;
  ui::TMenuItem* mmiFileMRU = nullptr;
  ui::TMenuItem* mmiFileMRUClear = nullptr;
  ui::TMenuItem* mmiFileSaveAs = nullptr;
  ui::TMenuItem* mmiFileClose = nullptr;
  ui::TMenuItem* mmiView = nullptr;
  ui::TMenuItem* mmiViewQuality = nullptr;
  ui::TMenuItem* mmiViewQualityHigh = nullptr;
  ui::TMenuItem* mmiViewQualityMedium = nullptr;
  ui::TMenuItem* mmiViewQualityLow = nullptr;
  ui::TMenuItem* mmiViewZoomIn = nullptr;
  ui::TMenuItem* mmiViewZoomOut = nullptr;
  ui::TMenuItem* mmiViewShowAll = nullptr;
  ui::TMenuItem* mmiViewAlwaysOnTop = nullptr;
  ui::TMenuItem* mmiPlayback = nullptr;
  ui::TMenuItem* mmiPlaybackGoto = nullptr;
  ui::TMenuItem* mmiPlaybackClip = nullptr;
  ui::TMenuItem* mmiPlaybackNormalMode = nullptr;
  ui::TMenuItem* mmiPlaybackMovieMode = nullptr;
  ui::TMenuItem* mmiPlayList = nullptr;
  ui::TMenuItem* mmiPlayListShow = nullptr;
  ui::TMenuItem* mmiFavorites = nullptr;
  ui::TMenuItem* mmiFavoritesOrg = nullptr;
  ui::TMenuItem* mmiTools = nullptr;
  ui::TMenuItem* mmiToolsSnapShot = nullptr;
  ui::TMenuItem* mmiToolsScrSaver = nullptr;
  ui::TMenuItem* mmiToolsKovalt = nullptr;
  ui::TMenuItem* mmiToolsKovaltSWF2EXE = nullptr;
  ui::TMenuItem* mmiToolsKovaltCompress = nullptr;
  ui::TMenuItem* mmiHelp = nullptr;

  // Context menu.
  ui::TPopupMenu* pmNimbra = nullptr;
  ui::TMenuItem* mmiPlaybackNormalMode2 = nullptr;
  ui::TMenuItem* mmiPlaybackMovieMode2 = nullptr;

 protected:
  // Decided by the free edition before FormCreate runs; never changed afterwards.
  void SetProjectorMode(bool Mode) { FProjectorMode = Mode; }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // Construction, one part of the window each (formNimbra.cpp).
  void CreateActions();
  void CreateMainMenu();
  void CreateContextMenu();
  void CreateMovieArea();
  void CreateControlPanel();
  void CreatePlayListPanel();  // formNimbraPlayList.cpp
  void ApplyStartOptions();
  // Enabled state of the movie commands for a ready state (formNimbraPlayback.cpp).
  void UpdateMovieCommands(int NewState);
  // The same navigation step for the four playlist commands.
  void OpenPlayListEntry(int Index);

  int ShowMessageBox(const std::wstring& Text, UINT Flags);
  void ErrorBox(const std::wstring& Text) { ShowMessageBox(Text, MB_ICONERROR | MB_OK); }
  bool Input(const std::wstring& Prompt, std::wstring& Value);
  int ShowDialog(ui::TForm& Dialog);
  bool RunFileDialog(ui::TOpenDialog& Dialog);
  void ScreenSaverActive(bool Active, UINT Flags);
  void StartProcess(const std::wstring& Program, const std::wstring& CommandLine);
  // The movie area's drop target, attached by FormCreate and detached by FormDestroy.
  void AttachDropTargets();
  void DetachDropTargets();

  TNimbraConfig FConfig;
  bool FProjectorMode = false;
  int32_t FIdleTicks = 0;
  uint32_t FSnapShotNo = 1;
  bool FBackHeld = false;
  bool FForwardHeld = false;
  uint8_t FPlayMode = 0;
  vd::TSWFHeader FHeader{};
  // Stage size the movie area is fitted to: the header of a local movie, or the area a
  // movie opened by URL came up in (no header is read for those).
  int FStageWidth = 0, FStageHeight = 0;
  // Window style before full screen, put back when leaving it.
  LONG FWindowedStyle = 0;
  class TMovieDropTarget* FDropTarget = nullptr;
};

// The window the program runs; set while it exists (the About box and later parts use it).
extern TfrmNimbra* frmNimbra;
