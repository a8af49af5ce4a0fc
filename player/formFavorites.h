// TfrmFavorites: the favorites window. It holds the favorites tree from start to exit
// (loaded from the favorites file when created, written back when destroyed), lets the user
// add the current movie, make, rename, delete and move categories and favorites, and shows
// the details of the selected favorite.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <string>

#include "Favorites.h"
#include "ui/ComCtrls.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"

// The tree view of the window: a system tree view reporting selection, label editing and
// dragging of the selected node with the left mouse button.
class TFavTreeView : public ui::TControl {
 public:
  using ui::TControl::TControl;
  std::function<void(HTREEITEM Item)> OnChange;
  std::function<bool(HTREEITEM Item)> OnEditing;
  // True when the window took the new caption (it sets the item's text itself).
  std::function<bool(HTREEITEM Item, const std::wstring& Text)> OnEdited;
  std::function<bool(HTREEITEM Target)> OnDragOver;
  std::function<void(HTREEITEM Target, UINT HitFlags)> OnDragDrop;
  bool Dragging() const { return FDragging; }

 protected:
  void CreateParams(ui::TCreateParams& p) override;
  void CreateWnd() override;
  bool CNNotify(NMHDR* nm, LRESULT& result) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void EndDrag();
  bool FDragging = false;
};

class TfrmFavorites : public ui::TForm {
 public:
  // FavFile: the favorites file, read when created and written when destroyed; empty for
  // none (projector mode).
  TfrmFavorites(HWND Owner, std::wstring FavFile);

  void FormCreate() override;
  void FormDestroy() override;

  void tvFavoritesChange(vd::TFavNode* Node);
  void btnNewCategoryClick(ui::TComponent* Sender);
  void btnRenameClick(ui::TComponent* Sender);
  void btnDeleteClick(ui::TComponent* Sender);
  void btnAddFavClick(ui::TComponent* Sender);
  bool tvFavoritesEditing(vd::TFavNode* Node);
  // True when the new caption was taken.
  bool tvFavoritesEdited(vd::TFavNode* Node, const std::wstring& S);
  // The selected node is the one dragged.
  bool tvFavoritesDragOver(vd::TFavNode* Target);
  // HitFlags: TVHT_ONITEMLABEL or TVHT_ONITEMICON make the selected node Target's last
  // child, TVHT_ONITEMINDENT puts it just before Target.
  void tvFavoritesDragDrop(vd::TFavNode* Target, UINT HitFlags);

  // Opens the window to add (Movie is what the add button stores) or only to organise.
  void PrepareToAdd(const std::wstring& Movie, const std::wstring& Name);
  void PrepareToOrganise();

  vd::TFavNode& Root() { return FRoot; }
  vd::TFavNode* Selected() const { return FSelected; }
  void Select(vd::TFavNode* Node);
  // Shows the tree again after the nodes changed behind the window's back.
  void RefreshTree();
  const std::wstring& FavFile() const { return FFavFile; }
  // The caption a tree item shows (tests read it back).
  std::wstring ItemText(const vd::TFavNode* Node) const;
  int ItemImage(const vd::TFavNode* Node, bool Selected) const;

  // Message boxes (text, flags) with the product name as caption; replaced by tests.
  std::function<int(const std::wstring& Text, UINT Flags)> Message;

  ui::TGroupBox* gbAddFav = nullptr;
  ui::TLabeledEdit* ledName = nullptr;
  ui::TButton* btnAddFav = nullptr;
  ui::TGroupBox* gbFavorites = nullptr;
  TFavTreeView* tvFavorites = nullptr;
  ui::TGroupBox* gbFavItem = nullptr;
  ui::TLabel* lblSWFFile = nullptr;
  ui::TLabel* lblEnjoyCount = nullptr;
  ui::TStaticText* stxEnjoyCount = nullptr;
  ui::TLabel* lblLastEnjoy = nullptr;
  ui::TStaticText* stxLastEnjoy = nullptr;
  ui::TButton* btnNewCategory = nullptr;
  ui::TButton* btnRename = nullptr;
  ui::TButton* btnDelete = nullptr;
  ui::TButton* btnClose = nullptr;
  ui::TImageList* ilFavorites = nullptr;

 private:
  int ShowMessageBox(const std::wstring& Text, UINT Flags);
  void AddItems(HTREEITEM Parent, vd::TFavNode& Node);
  vd::TFavNode* NodeOf(HTREEITEM Item) const;
  void SetItemText(HTREEITEM Item, const std::wstring& Text);
  void EditSelected();
  void SetAddEnabled(bool Enabled);

  std::wstring FFavFile;
  vd::TFavNode FRoot{vd::kFavRootCaption};
  vd::TFavNode* FRootNode = &FRoot;
  vd::TFavNode* FSelected = nullptr;
  std::wstring FMovie;
  // Set when the file could not be read: it is then never replaced at exit.
  bool FLoadFailed = false;
  bool FUpdating = false;
  std::map<const vd::TFavNode*, HTREEITEM> FItems;
};
