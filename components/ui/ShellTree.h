// TShellTreeView: the shell namespace below the Desktop as a tree of folders, with the
// shell's icons and display names. A node's children are read when it first opens; the
// Desktop itself is not shown, its folders are the top nodes. A linked shell list shows the
// folder selected here.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>

#include "ui/Control.h"
#include "ui/ShellFolder.h"

namespace ui {

class TShellListView;

struct TShellTreeViewArgs : TControlArgs {
  bool RightClickSelect = true;
  TShellTreeViewArgs() { TabStop = true; }
};

class TShellTreeView : public TControl {
 public:
  TShellTreeView(TComponent* Owner, const TShellTreeViewArgs& args);
  ~TShellTreeView() override;

  // The list that shows the selected folder (optional).
  TShellListView* ShellListView = nullptr;

  // The selected folder; nullptr when nothing is selected.
  TShellFolder* SelectedFolder() const;
  // Full parsing path of the selected folder ("" for none).
  std::wstring Path() const;
  // Selects the folder a parsing path names, opening the nodes above it; false when the
  // shell does not know the path or it is not in the tree.
  bool SetPath(const std::wstring& Path);
  // Reads the children of the selected node again (it keeps its place in the tree).
  void RefreshSelected();

  HTREEITEM Selected() const;
  void Select(HTREEITEM Node);
  std::wstring NodeText(HTREEITEM Node) const;
  TShellFolder* NodeFolder(HTREEITEM Node) const;
  // Top nodes (children of the hidden Desktop) or children of a node, read if needed.
  HTREEITEM FirstChild(HTREEITEM Node);
  HTREEITEM NextSibling(HTREEITEM Node) const;
  void Expand(HTREEITEM Node);

  TNotifyEvent OnChange{};

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNNotify(NMHDR* nm, LRESULT& result) override;

 private:
  void FillChildren(HTREEITEM Parent, const TShellFolder& Folder);
  void DeleteChildren(HTREEITEM Parent);
  void Forget(HTREEITEM Node);
  void SelectionChanged();

  TShellTreeViewArgs FArgs;
  std::unique_ptr<TShellFolder> FDesktop;
  struct TNode {
    std::unique_ptr<TShellFolder> Folder;
    bool Filled = false;
  };
  std::map<HTREEITEM, TNode> FNodes;
};

}  // namespace ui
