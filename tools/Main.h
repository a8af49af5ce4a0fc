// TfrmKovalt: the tools window. A column of large tool buttons chooses one of four pages:
// conversion between movies and projectors, compression, movie properties with a preview,
// and the playlist editor with its HTML export.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "KovaltControls.h"
#include "PlayListView.h"
#include "SWFlash.h"
#include "ui/Actions.h"
#include "ui/ColorBox.h"
#include "ui/ComCtrls.h"
#include "ui/Form.h"
#include "ui/Menus.h"
#include "ui/StdActions.h"
#include "ui/StdCtrls.h"
#include "ui/ToolBar.h"

// What the window asks of the system outside itself. The defaults use the shell, the
// common dialogs and real pop-up menus; tests put in fakes so nothing blocks.
struct TKovaltServices {
  // Verb "" is the file type's default verb.
  std::function<void(HWND Owner, const std::wstring& Verb, const std::wstring& File)> ShellOpen;
  // Folder is passed in and out. The result is true only when a folder was chosen, and only then
  // should Folder be used.
  std::function<bool(const std::wstring& Caption, std::wstring& Folder)> SelectFolder;
  // Value holds the initial text and receives the entered text. The result is true when the user
  // confirmed.
  std::function<bool(const std::wstring& Prompt, std::wstring& Value)> InputQuery;
  // True when the user accepted the dialog. The compression page's add button calls its action's
  // OnAccept only in that case.
  std::function<bool(ui::TOpenDialog& Dialog)> ExecuteDialog;
  // X and Y are where the menu opens.
  std::function<void(ui::TPopupMenu* Menu, int X, int Y)> PopupMenu;
  // Called by the About button; the default blocks until the box closes.
  std::function<void()> ShowAbout;
  // Each member is filled with a lambda that reaches the shell, the common dialogs, menus or the
  // About form.
  static TKovaltServices Defaults();
};

// Construction builds every control, in the order frame first, then pages. Command-line handling
// and page-button wiring wait for FormCreate, and FormDestroy hands the three playlist helpers
// their shutdown call.
class TfrmKovalt : public ui::TForm {
 public:
  // Params: the command line without the program name.
  explicit TfrmKovalt(std::vector<std::wstring> Params, TKovaltServices Services = TKovaltServices::Defaults());
  // Uses the process's command line without the program name, and the default services.
  TfrmKovalt();

  // Wires the page buttons and applies the command-line switches kept in FParams.
  void FormCreate() override;
  // Calls OwnerFormDestroy on the playlist, compression and conversion helpers.
  void FormDestroy() override;

  // Window frame.
  ui::TImageList* ilKovalt;
  // Created in BuildFrame and shared by the pages. For example, the compression page adds
  // actAddCompress to it, so it must exist before the page builders run.
  ui::TActionList* alKovalt;
  ui::TAction* actHelp;
  ui::TFileExit* actExit;
  ui::TToolBar* tlbKovalt;
  // The first four buttons' indices match the page indices of tbsConversion to tbsPlayList. Help,
  // About and Exit have their own handlers.
  ui::TToolButton *tbtnConversion, *tbtnCompress, *tbtnProperties, *tbtnPlayList, *tbtnHelp, *tbtnAbout,
      *tbtnExit;
  // Tabs are hidden, and the first page is active after construction.
  ui::TPageControl* pgcKovalt;
  ui::TTabSheet *tbsConversion, *tbsCompress, *tbsProperties, *tbsPlayList;

  // Conversion page.
  ui::TLabel* lblEXE2SWF;
  ui::TGroupBox* gbConversion;
  ui::TListView* lvConversion;
  // FormCreate adds a /swf2exe movie here.
  vd::TPlayListView plvConversion;
  // FormCreate sets item 1 for /swf2exe, the SWF to EXE direction.
  ui::TRadioGroup* rgConversion;
  ui::TFileOpen *actAddEXE2SWF, *actAddSWF2EXE;
  ui::TButton* btnAddConversion;
  ui::TButton* btnDelConversion;
  ui::TLabeledEdit* ledConversionPath;
  ui::TButton* btnConversionPath;
  ui::TCheckBox* chkConvToOrig;
  ui::TCheckBox* chkDeleteOrig;
  // Its range is one step per listed entry.
  kovalt::TSmoothProgressBar* prbConversion;
  ui::TButton* btnConversion;

  // Compression page.
  ui::TLabel* lblCompress;
  ui::TGroupBox* gbCompress;
  ui::TListView* lvCompress;
  // An object member rather than a child control. BuildCompressPage binds it to lvCompress's
  // window handle. A TBatchStep on it deletes list item 0 directly, so the helper and the list
  // view must refer to the same window.
  vd::TPlayListView plvCompress;
  ui::TFileOpen* actAddCompress;
  ui::TButton *btnAddCompress, *btnDelCompress;
  // Range 0 to Count - 1 during a batch, and back at 0 afterwards.
  kovalt::TSmoothProgressBar* prbCompress;
  ui::TButton* btnCompress;

  // Properties page.
  ui::TLabel* lblProperty;
  ui::TFileOpen* actOpenSWF;
  ui::TButton *btnOpenSWF, *btnCloseSWF, *btnRefreshSWF;
  // The Flash control that previews the movie on the properties page.
  TSWFlash* SWFlash;
  ui::TGroupBox* gbProperty;
  ui::TLabel* lblSWFFile;
  ui::TLabel *lblFileSize, *lblFileVer, *lblFrameCount, *lblDimensions, *lblIsCompressed, *lblBGColor;
  ui::TStaticText *stxFileSize, *stxFileVer, *stxFrameCount, *stxDimensions, *stxIsCompressed;
  ui::TLabeledEdit* ledFrameRate;
  ui::TColorBox* cbBGColor;
  ui::TButton* btnSetProperties;

  // Playlist page.
  ui::TLabel* lblPlaylist;
  // Accepts in-place caption edits; a cancelled edit leaves the caption unchanged.
  kovalt::TEditableListView* lvPlaylist;
  // FormDestroy calls OwnerFormDestroy on it first, before the compression and conversion helpers.
  vd::TPlayListView plvPlayList;
  ui::TButton *btnUp, *btnDown;
  ui::TButton *btnPlayListAdd, *btnPlayListDelete, *btnPlayListSelect, *btnPlayListSort, *btnPlayListFile;
  ui::TFileOpen* actAddPlayList;
  // Each button on the playlist page has its own menu.
  ui::TPopupMenu *pmPlayListAdd, *pmPlayListDelete, *pmPlayListSelect, *pmPlayListSort, *pmPlayListFile;
  ui::TMenuItem *mmiPlayListAddFiles, *mmiPlayListAddFolder, *mmiPlayListAddURL;
  ui::TMenuItem *mmiPlayListDelSel, *mmiPlayListCrop, *mmiPlayListDelDead;
  ui::TMenuItem *mmiPlayListSelAll, *mmiPlayListSelNone, *mmiPlayListSelInv;
  ui::TMenuItem *mmiPlayListSort, *mmiPlayListReverse, *mmiPlayListRandomize;
  ui::TMenuItem *mmiPlayListFileClear, *mmiPlayListFileLoad, *mmiPlayListFileSave, *mmiExportHTML;

  // Window frame handlers.
  void PageButtonClick(ui::TComponent* Sender);
  void tbtnAboutClick(ui::TComponent* Sender);
  void actHelpExecute(ui::TComponent* Sender);

  // Conversion page handlers.
  void rgConversionClick(ui::TComponent* Sender);
  void btnAddConversionClick(ui::TComponent* Sender);
  void actAddEXE2SWFAccept(ui::TComponent* Sender);
  void actAddSWF2EXEAccept(ui::TComponent* Sender);
  void btnDelConversionClick(ui::TComponent* Sender);
  void btnConversionPathClick(ui::TComponent* Sender);
  void chkConvToOrigClick(ui::TComponent* Sender);
  void btnConversionClick(ui::TComponent* Sender);
  // Where the output of one source goes under the page's current settings.
  std::wstring ConversionOutput(const std::wstring& Src) const;

  // Compression page handlers.
  void actAddCompressAccept(ui::TComponent* Sender);
  void btnDelCompressClick(ui::TComponent* Sender);
  void btnCompressClick(ui::TComponent* Sender);

  // Properties page handlers.
  void actOpenSWFAccept(ui::TComponent* Sender);
  void btnCloseSWFClick(ui::TComponent* Sender);
  void btnRefreshSWFClick(ui::TComponent* Sender);
  void btnSetPropertiesClick(ui::TComponent* Sender);
  void SWFlashReadyStateChange(int NewState);
  void ShowMovieProperties(const std::wstring& FileName);
  void SaveMovieProperties();

  // Playlist page handlers.
  void btnUpClick(ui::TComponent* Sender);
  void btnDownClick(ui::TComponent* Sender);
  void btnPlayListAddClick(ui::TComponent* Sender);
  void btnPlayListDeleteClick(ui::TComponent* Sender);
  void btnPlayListSelectClick(ui::TComponent* Sender);
  void btnPlayListSortClick(ui::TComponent* Sender);
  void btnPlayListFileClick(ui::TComponent* Sender);
  void actAddPlayListAccept(ui::TComponent* Sender);
  void mmiPlayListAddFolderClick(ui::TComponent* Sender);
  void mmiPlayListAddURLClick(ui::TComponent* Sender);
  void mmiPlayListDelSelClick(ui::TComponent* Sender);
  void mmiPlayListCropClick(ui::TComponent* Sender);
  void mmiPlayListDelDeadClick(ui::TComponent* Sender);
  void mmiPlayListSelAllClick(ui::TComponent* Sender);
  void mmiPlayListSelNoneClick(ui::TComponent* Sender);
  void mmiPlayListSelInvClick(ui::TComponent* Sender);
  void mmiPlayListSortClick(ui::TComponent* Sender);
  void mmiPlayListReverseClick(ui::TComponent* Sender);
  void mmiPlayListRandomizeClick(ui::TComponent* Sender);
  void mmiPlayListFileClearClick(ui::TComponent* Sender);
  void mmiPlayListFileLoadClick(ui::TComponent* Sender);
  void mmiPlayListFileSaveClick(ui::TComponent* Sender);
  void mmiExportHTMLClick(ui::TComponent* Sender);
  // Writes AppDir + "playlist.htm" from the entries and has the shell open it.
  void ExportHTMLPlaylist();

  // Copied in at construction, and called by handlers instead of the shell or dialogs. For
  // example, tbtnAboutClick calls ShowAbout, and the compression page's add button calls
  // ExecuteDialog.
  TKovaltServices Services;

 private:
  void BuildFrame();
  void BuildConversionPage();
  void BuildCompressPage();
  void BuildPropertiesPage();
  void BuildPlayListPage();
  // Each pair holds the address of a menu-item field and the arguments for that item.
  ui::TPopupMenu* BuildPopup(std::initializer_list<std::pair<ui::TMenuItem**, ui::TMenuItemArgs>> Items);
  // Opens Menu at a position derived from Button.
  void PopupAtButton(ui::TPopupMenu* Menu, ui::TButton* Button);
  // ToExe chooses the direction for a single source file.
  void ConvertOne(const std::wstring& Src, bool ToExe);

  // Kept from construction until FormCreate parses it; the window reads it nowhere else.
  std::vector<std::wstring> FParams;
  ui::TFileOpen* FAddConversionAction = nullptr;
};
