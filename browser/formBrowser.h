// TfrmQuarrow: the movie browser. A two-pane window in the manner of a file manager: the
// shell's folder tree and, beside it, the movies and subfolders of the selected folder,
// with a small preview of the movie clicked. A second mode searches a folder tree (or the
// temporary Internet files) for movies. Movies are handed to the player, the tools and the
// screen saver; files are managed with the shell's own context-menu verbs.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>

#include "FolderSearch.h"
#include "PlayListView.h"
#include "QuarrowControls.h"
#include "SWFlash.h"
#include "ui/Actions.h"
#include "ui/ComCtrls.h"
#include "ui/Form.h"
#include "ui/Menus.h"
#include "ui/ShellList.h"
#include "ui/ShellTree.h"
#include "ui/StdActions.h"
#include "ui/StdCtrls.h"
#include "ui/ToolBar.h"

// What the window asks of the system outside itself. The defaults call the shell and
// Windows; tests put in fakes, since some shell verbs block on their own dialogs.
struct TQuarrowServices {
  // A context-menu verb of the shell on one object of Parent.
  std::function<void(IShellFolder* Parent, PCUITEMID_CHILD Item, const std::string& Verb)>
      InvokeVerb;
  // Starts Program with CommandLine (its first word the program itself), not waiting.
  std::function<void(const std::wstring& Program, const std::wstring& CommandLine)> StartProcess;
  // A message box captioned with the application title; returns the button pressed.
  std::function<int(const std::wstring& Text, UINT Flags)> Message;
  // Modal dialogs made on demand (movie properties).
  std::function<int(ui::TForm& Dialog)> ShowModal;
  std::function<void()> ShowAbout;
  // The folder of the temporary Internet files, "" when the shell reports none.
  std::function<std::wstring(HWND Owner)> InternetCacheFolder;
  // Where the other programs of the suite are looked for (the program folder when empty).
  std::wstring ProgramDir;
  static TQuarrowServices Defaults();
};

// IContextMenu::InvokeCommand with a verb on one object, as the shell's own menus do.
void InvokeContextMenuVerb(IShellFolder* Parent, PCUITEMID_CHILD Item, const std::string& Verb);

class TfrmQuarrow : public ui::TForm {
 public:
  explicit TfrmQuarrow(TQuarrowServices Services = TQuarrowServices::Defaults());
  ~TfrmQuarrow() override;

  void FormCreate() override;
  void FormDestroy() override;

  // Window-level methods other commands use.
  void EnableFileCommands(bool Enabled);
  void ShowMovieProperties(const std::wstring& FileName);
  void InvokeShellVerb(ui::TShellFolder* Folder, const std::string& Verb);
  void LaunchPlayer(const std::wstring& FileName);
  void LaunchTools(const std::wstring& FileName, const std::wstring& Switch);

  // Control events.
  void pgcLeftChange(ui::TComponent* Sender);
  void pgcClientChange(ui::TComponent* Sender);
  void pnlLeftResize(ui::TComponent* Sender);
  void stvSearchChange(ui::TComponent* Sender);
  void btnSearchClick(ui::TComponent* Sender);
  void SWFlashReadyStateChange(int NewState);
  void slvVeldrinAddFolder(ui::TShellListView* Sender, ui::TShellFolder* AFolder, bool& CanAdd);
  void slvVeldrinClick(ui::TComponent* Sender);
  void slvVeldrinDblClick(ui::TComponent* Sender);
  void lvSearchClick(ui::TComponent* Sender);
  void lvSearchDblClick(ui::TComponent* Sender);

  // View commands.
  void actViewExplorerExecute(ui::TComponent* Sender);
  void actViewSearchExecute(ui::TComponent* Sender);
  void actViewPreviewExecute(ui::TComponent* Sender);
  void actViewStyleExecute(ui::TComponent* Sender);
  void actViewLargeIconExecute(ui::TComponent* Sender);
  void actViewSmallIconExecute(ui::TComponent* Sender);
  void actViewListExecute(ui::TComponent* Sender);
  void actViewDetailsExecute(ui::TComponent* Sender);
  void actViewRefreshExecute(ui::TComponent* Sender);
  void actSearchCancelExecute(ui::TComponent* Sender);

  // File, edit, tools and help commands.
  void actFileNewFolderExecute(ui::TComponent* Sender);
  void actFileOpenExecute(ui::TComponent* Sender);
  void actFileDeleteExecute(ui::TComponent* Sender);
  void actFileRenameExecute(ui::TComponent* Sender);
  void actFilePropertiesExecute(ui::TComponent* Sender);
  void actEditCutExecute(ui::TComponent* Sender);
  void actEditCopyExecute(ui::TComponent* Sender);
  void actEditPasteExecute(ui::TComponent* Sender);
  void actEditSelAllExecute(ui::TComponent* Sender);
  void actEditSelInvExecute(ui::TComponent* Sender);
  void actToolsScrSaverExecute(ui::TComponent* Sender);
  void actToolsSWF2EXEExecute(ui::TComponent* Sender);
  void actToolsCompressExecute(ui::TComponent* Sender);
  void actHelpTopicBeforeBrowse(ui::TComponent* Sender);
  void actHelpAboutExecute(ui::TComponent* Sender);

  // The search runs beside the window; these say where it is.
  bool Searching() const { return FSearch != nullptr; }
  // The folder a search of the selected node covers ("" when the node cannot be searched).
  std::wstring SearchFolder() const;

  TQuarrowServices Services;

  // Window parts.
  ui::TMainMenu* ammbQuarrow;
  quarrow::TDropDownToolBar* atbQuarrow;
  ui::TToolButton* tbtnViewStyle;
  ui::TPopupMenu* pmViewStyle;
  ui::TActionList* amQuarrow;
  ui::TPanel* pnlLeft;
  ui::TPageControl* pgcLeft;
  ui::TTabSheet* tbsLeftExplorer;
  ui::TShellTreeView* stvFolder;
  ui::TTabSheet* tbsLeftSearch;
  ui::TShellTreeView* stvSearch;
  ui::TPanel* pnlSearch;
  ui::TButton* btnSearch;
  TSWFlash* SWFlash;
  ui::TSplitter* splQuarrow;
  ui::TPageControl* pgcClient;
  ui::TTabSheet* tbsClientExplorer;
  ui::TShellListView* slvVeldrin;
  ui::TTabSheet* tbsClientSearch;
  ui::TListView* lvSearch;
  ui::TImageList* ilSearchLarge;
  ui::TImageList* ilSearchSmall;
  vd::TPlayListView plvSearch;
  ui::TStatusBar* stbQuarrow;

  // Actions.
  ui::TAction *actViewExplorer, *actViewSearch, *actViewPreview, *actViewStyle;
  ui::TAction *actViewLargeIcon, *actViewSmallIcon, *actViewList, *actViewDetails, *actViewRefresh;
  ui::TAction* actSearchCancel;
  ui::TAction *actFileNewFolder, *actFileOpen, *actFileDelete, *actFileRename, *actFileProperties;
  ui::TFileExit* actFileExit;
  ui::TAction *actEditCut, *actEditCopy, *actEditPaste, *actEditSelAll, *actEditSelInv;
  ui::TAction *actToolsScrSaver, *actToolsSWF2EXE, *actToolsCompress;
  ui::TBrowseURL* actHelpTopic;
  ui::TAction* actHelpAbout;
  ui::TBrowseURL* actHelpHomepage;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateActions();
  void CreateMenuAndToolBar();
  void CreatePanes();
  void SetViewStyle(ui::TAction* Checked, ui::TViewStyle Style);
  // The movie selected in the explorer list: its path, "" when a folder or nothing is.
  std::wstring SelectedMovie() const;
  void StartProcess(const std::wstring& Program, const std::wstring& CommandLine);
  std::wstring ProgramDir() const;
  // While a caption of the list is being edited, the editing keys (Del, Ctrl+X, C, V, A)
  // belong to the edit box, not to the shell commands that share them: true when the key
  // was passed on.
  bool PassToCaptionEditor(UINT Message, WPARAM wParam = 0, LPARAM lParam = 0);
  int ShowMessageBox(const std::wstring& Text, UINT Flags);
  void TakeSearchResults();
  void EndSearch(const std::wstring& Status);

  std::unique_ptr<vd::TFolderSearch> FSearch;
};

// The About box, created once at program start.
class TfrmAboutFree;
extern TfrmAboutFree* frmAbout;
