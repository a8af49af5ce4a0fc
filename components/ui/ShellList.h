// TShellListView: the contents of one shell folder in a list view, the way a file manager
// shows them: large or small icons, list or details with the shell's own columns, sorted,
// several items selectable, renamed in place through the shell. An owner filter decides
// which objects are shown.
//
// The list is virtual: names, icons and column texts are asked from the shell only for the
// rows Windows draws, so a huge folder costs one enumeration and nothing per hidden row.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/ComCtrls.h"
#include "ui/Control.h"
#include "ui/ShellFolder.h"

namespace ui {

class TShellTreeView;

struct TShellListViewArgs : TControlArgs {
  TViewStyle ViewStyle = TViewStyle::vsIcon;
  bool IncludeNonFolders = true;
  bool MultiSelect = true;
  bool ReadOnly = false;       // captions editable in place (renames the object)
  bool HideSelection = false;  // false: the selection stays visible without the focus
  TShellListViewArgs() { TabStop = true; }
};

class TShellListView : public TControl {
 public:
  TShellListView(TComponent* Owner, const TShellListViewArgs& args);
  ~TShellListView() override;

  // The folder shown; Reload reads it again. An unknown folder shows nothing.
  void SetRoot(const TShellFolder& Folder);
  const TShellFolder* Root() const { return FRoot.get(); }
  void Reload();

  int Count() const { return static_cast<int>(FItems.size()); }
  TShellFolder* Folders(int Index) const;
  std::wstring ItemCaption(int Index) const;
  // The first selected item in the list's order (nullptr for none), and its index.
  TShellFolder* SelectedFolder() const;
  int ItemIndex() const;
  void SetItemIndex(int Index);
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  int SelCount() const;
  void SelectAll();
  // First item whose caption begins with Prefix, searching from Start without wrapping.
  int FindCaption(const std::wstring& Prefix, int Start = 0) const;
  // Opens the caption of one item for editing; the shell renames the object when the
  // edit is accepted.
  void EditCaption(int Index);
  // What an accepted edit does: SetNameOf on the object, false when the shell refused.
  bool RenameItem(int Index, const std::wstring& NewName);

  TViewStyle ViewStyle() const { return FArgs.ViewStyle; }
  void SetViewStyle(TViewStyle Style);
  // Sorts by a column of the details view (0: names, folders first); a second sort by the
  // same column reverses the order.
  void SortByColumn(int Column);

  // Decides for each object whether it is shown (CanAdd starts true).
  std::function<void(TShellListView* Sender, TShellFolder* AFolder, bool& CanAdd)> OnAddFolder;
  TNotifyEvent OnClick, OnDblClick, OnChange;

  // Column headers of the details view as the shell gave them.
  const std::vector<std::wstring>& Columns() const { return FColumnTitles; }
  std::wstring ItemColumn(int Index, int Column) const;

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNNotify(NMHDR* nm, LRESULT& result) override;

 private:
  struct TItem {
    std::unique_ptr<TShellFolder> Folder;
    std::wstring Name;
    bool Container = false;
    int Icon = -2;  // -2: not asked yet
    std::vector<std::wstring> Details;
    bool DetailsRead = false;
  };
  void Enumerate();
  void SetupColumns();
  void Sort();
  void ShowItems(int Focus);
  const TItem& ItemAt(int Index) const;
  void FillDetails(TItem& Item) const;

  TShellListViewArgs FArgs;
  std::unique_ptr<TShellFolder> FRoot;
  IShellFolder* FRootFolder = nullptr;
  std::vector<std::unique_ptr<TItem>> FItems;
  std::vector<std::wstring> FColumnTitles;
  int FSortColumn = 0;
  bool FSortDescending = false;
  int FColumnsShown = 0;
  mutable std::wstring FTextBuffer;
};

}  // namespace ui
