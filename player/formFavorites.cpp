// The favorites window and its tree view.
#include "formFavorites.h"

#include <shellapi.h>
#include <windowsx.h>

#include <exception>
#include <utility>

#include "Init.h"
#include "ProfileFile.h"
#include "platform/File.h"
#include "ui/Application.h"

using namespace ui;
using vd::TFavNode;

// ---- tree view

void TFavTreeView::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = WC_TREEVIEWW;
  p.OwnClass = false;
  p.ExStyle = WS_EX_CLIENTEDGE;
  // No buttons and no lines; row select, hot tracking, captions edited in place.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_EDITLABELS | TVS_FULLROWSELECT |
            TVS_TRACKSELECT;
}

void TFavTreeView::CreateWnd() { SendMessageW(Handle(), TVM_SETINDENT, 19, 0); }

// Turns the tree's reflected notifications into the On... callbacks. Returning true means the
// notification was handled, and `result` is the value the window gets back.
bool TFavTreeView::CNNotify(NMHDR* nm, LRESULT& result) {
  switch (nm->code) {
    case TVN_SELCHANGEDW:
      if (OnChange) OnChange(reinterpret_cast<NMTREEVIEWW*>(nm)->itemNew.hItem);
      return true;
    case TVN_BEGINLABELEDITW:
      // Nonzero refuses the edit.
      result = OnEditing && !OnEditing(reinterpret_cast<NMTVDISPINFOW*>(nm)->item.hItem);
      return true;
    case TVN_ENDLABELEDITW: {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(nm);
      // The window sets the item's text itself, cleaned as stored.
      if (di->item.pszText && OnEdited) OnEdited(di->item.hItem, di->item.pszText);
      // FALSE discards the typed text, so the item keeps whatever OnEdited set: the stored caption
      // when the edit was taken, the old text when it was refused.
      result = FALSE;
      return true;
    }
    // Starting a drag selects the dragged item, so the form's FSelected is the dragged node. The
    // mouse is then captured so that moves and the release outside the control still arrive here.
    case TVN_BEGINDRAGW: {
      HTREEITEM item = reinterpret_cast<NMTREEVIEWW*>(nm)->itemNew.hItem;
      SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      FDragging = true;
      SetCapture(Handle());
      return true;
    }
    default:
      return false;
  }
}

// Clears the drop highlight and restores the arrow cursor. Releasing capture is left to the
// caller, or capture is already gone when WM_CAPTURECHANGED led here.
void TFavTreeView::EndDrag() {
  FDragging = false;
  SendMessageW(Handle(), TVM_SELECTITEM, TVGN_DROPHILITE, 0);
  ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

LRESULT TFavTreeView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // During a drag, each move and the release hit-test the point under the mouse and ask OnDragOver
  // whether that item may take the dragged node.
  if (FDragging && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP)) {
    TVHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HTREEITEM target = reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    const bool accepted = target && OnDragOver && OnDragOver(target);
    // A move only updates the highlight and the cursor; the drop waits for the button release.
    if (msg == WM_MOUSEMOVE) {
      SendMessageW(Handle(), TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(accepted ? target : nullptr));
      ::SetCursor(LoadCursorW(nullptr, accepted ? IDC_ARROW : IDC_NO));
      return 0;
    }
    // EndDrag clears FDragging before ReleaseCapture, so the WM_CAPTURECHANGED that the release
    // sends does not end the drag a second time.
    EndDrag();
    ReleaseCapture();
    // The hit flags go along so the form can tell a drop on the item itself from one on its
    // indent.
    if (accepted && OnDragDrop) OnDragDrop(target, hit.flags);
    return 0;
  }
  // Losing capture any other way cancels the drag without a drop.
  if (msg == WM_CAPTURECHANGED && FDragging) EndDrag();
  return TControl::WndProc(msg, wParam, lParam);
}

// ---- window

namespace {

// Extracts one small shell32 icon by index. When that fails, a copy of the standard application
// icon stands in, so the caller owns and destroys whatever it gets.
HICON ShellIcon(int index) {
  HICON icon = nullptr;
  if (ExtractIconExW(L"shell32.dll", index, nullptr, &icon, 1) == 1 && icon) return icon;
  return CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
}

TButton* MakeButton(TComponent* owner, int left, int top, int width, const wchar_t* caption) {
  TButtonArgs a;
  a.Left = left;
  a.Top = top;
  a.Width = width;
  a.Height = 25;
  a.Caption = caption;
  return Make<TButton>(owner, a);
}

TLabel* MakeLabel(TComponent* owner, int left, int top, int width, int height, const wchar_t* caption) {
  TLabelArgs a;
  a.Left = left;
  a.Top = top;
  a.Width = width;
  a.Height = height;
  a.Caption = caption;
  return Make<TLabel>(owner, a);
}

}  // namespace

// Builds the whole window in code. The image list first gets three shell icons in a fixed order,
// matching the indices ItemImage returns; FormCreate later adds the program icon last, for
// favorites.
TfrmFavorites::TfrmFavorites(HWND Owner, std::wstring FavFile)
    : TForm({.Caption = L"收藏",
             .ClientWidth = 420,
             .ClientHeight = 404,
             .BorderStyle = TBorderStyle::bsSingle,
             .Position = TPosition::poOwnerFormCenter,
             .MinimizeBox = false,
             .MaximizeBox = false,
             .OwnerWindow = Owner}),
      FFavFile(std::move(FavFile)) {
  ilFavorites = Make<TImageList>(this);
  for (int index : {3, 4, 15}) {  // category, selected category, root
    HICON icon = ShellIcon(index);
    ilFavorites->AddIcon(icon);
    DestroyIcon(icon);
  }

  gbAddFav = Make<TGroupBox>(this, TControlArgs{.Left = 8, .Top = 8, .Width = 404, .Height = 56, .Caption = L"添加到收藏夹"});
  TLabeledEditArgs e;
  e.Left = 70;
  e.Top = 22;
  e.Width = 160;
  e.Height = 21;
  e.LabelCaption = L"名称(&N)";
  e.LabelPosition = TLabelPosition::lpLeft;
  ledName = Make<TLabeledEdit>(gbAddFav, e);
  btnAddFav = MakeButton(gbAddFav, 240, 20, 156, L"添加到选择的分类(&A)");
  btnAddFav->OnClick = Event(this, &TfrmFavorites::btnAddFavClick);

  gbFavorites = Make<TGroupBox>(this, TControlArgs{.Left = 8, .Top = 72, .Width = 250, .Height = 324, .Caption = L"收藏夹"});
  tvFavorites = Make<TFavTreeView>(gbFavorites, TControlArgs{.Left = 8, .Top = 18, .Width = 234, .Height = 298, .TabStop = true});
  // Selection changes made by the form itself, inside RefreshTree and Select, set FUpdating and
  // are not forwarded; Select calls tvFavoritesChange once directly instead.
  tvFavorites->OnChange = [this](HTREEITEM item) {
    if (!FUpdating) tvFavoritesChange(NodeOf(item));
  };
  tvFavorites->OnEditing = [this](HTREEITEM item) { return tvFavoritesEditing(NodeOf(item)); };
  // When the caption is taken, the item shows the node's stored caption rather than the typed
  // text.
  tvFavorites->OnEdited = [this](HTREEITEM item, const std::wstring& text) {
    TFavNode* node = NodeOf(item);
    const bool taken = tvFavoritesEdited(node, text);
    if (taken) SetItemText(item, node->Caption());
    return taken;
  };
  tvFavorites->OnDragOver = [this](HTREEITEM item) { return tvFavoritesDragOver(NodeOf(item)); };
  tvFavorites->OnDragDrop = [this](HTREEITEM item, UINT flags) { tvFavoritesDragDrop(NodeOf(item), flags); };

  gbFavItem = Make<TGroupBox>(this, TControlArgs{.Left = 266, .Top = 72, .Width = 146, .Height = 196});
  TLabelArgs file;
  file.Left = 8;
  file.Top = 18;
  file.Width = 130;
  file.Height = 64;
  file.WordWrap = true;
  lblSWFFile = Make<TLabel>(gbFavItem, file);
  lblEnjoyCount = MakeLabel(gbFavItem, 8, 88, 130, 16, L"欣赏次数：");
  TLabelArgs s;
  s.Left = 8;
  s.Top = 106;
  s.Width = 130;
  s.Height = 18;
  s.Caption = L"0";
  stxEnjoyCount = Make<TStaticText>(gbFavItem, s);
  lblLastEnjoy = MakeLabel(gbFavItem, 8, 134, 130, 16, L"最后欣赏时间：");
  s.Top = 152;
  stxLastEnjoy = Make<TStaticText>(gbFavItem, s);

  btnNewCategory = MakeButton(this, 266, 276, 146, L"新建分类(&C)");
  btnNewCategory->OnClick = Event(this, &TfrmFavorites::btnNewCategoryClick);
  btnRename = MakeButton(this, 266, 306, 146, L"重命名(&R)");
  btnRename->OnClick = Event(this, &TfrmFavorites::btnRenameClick);
  btnDelete = MakeButton(this, 266, 336, 146, L"删除(&D)");
  btnDelete->OnClick = Event(this, &TfrmFavorites::btnDeleteClick);
  TButtonArgs close;
  close.Left = 266;
  close.Top = 370;
  close.Width = 146;
  close.Height = 25;
  close.Caption = L"关闭(&L)";
  close.Cancel = true;
  close.ModalResult = mrOk;
  btnClose = Make<TButton>(this, close);
  CancelButton = btnClose;
}

void TfrmFavorites::FormCreate() {
  // Once the handles exist, the program icon is added as the last image and the image list is
  // attached to the tree.
  HICON appIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  ilFavorites->AddIcon(appIcon ? appIcon : LoadIconW(nullptr, IDI_APPLICATION));
  SendMessageW(tvFavorites->Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(ilFavorites->Handle()));
  // With no file name or no file, the tree starts empty. A file that fails to load is reported
  // through the application's exception handler and leaves an empty tree.
  if (!FFavFile.empty() && vd::FileExists(FFavFile)) {
    try {
      vd::LoadFavoritesFile(FRoot, FFavFile);
    } catch (const std::exception&) {
      // The user's file stays as it is: what could not be read is not written over at exit.
      FLoadFailed = true;
      FRoot.Clear();
      Application().HandleCurrentException();
    }
  }
  // The add box stays disabled until PrepareToAdd supplies a movie.
  SetAddEnabled(false);
  RefreshTree();
  Select(FRootNode);
}

// Saves the tree when the form is destroyed, unless there is no file name or the load failed. A
// save error is reported through the application rather than thrown from here.
void TfrmFavorites::FormDestroy() {
  if (FFavFile.empty() || FLoadFailed) return;
  try {
    vd::SaveFavoritesFile(FRoot, FFavFile);
  } catch (const std::exception&) {
    Application().HandleCurrentException();
  }
}

// Message, when set, replaces the box; otherwise a standard message box titled with the product
// name is shown.
int TfrmFavorites::ShowMessageBox(const std::wstring& Text, UINT Flags) {
  if (Message) return Message(Text, Flags);
  return MessageBoxW(Handle(), Text.c_str(), vd::AppProductName.c_str(), Flags);
}

// Each tree item carries its TFavNode pointer in lParam, set by AddItems. A null item, or one the
// tree cannot read, gives null.
TFavNode* TfrmFavorites::NodeOf(HTREEITEM Item) const {
  if (!Item) return nullptr;
  TVITEMW it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = Item;
  if (!SendMessageW(tvFavorites->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
  return reinterpret_cast<TFavNode*>(it.lParam);
}

// Favorites use the last image, the one FormCreate adds. The root uses index 2, and categories use
// 0, or 1 while selected.
int TfrmFavorites::ItemImage(const TFavNode* Node, bool Selected) const {
  if (Node->IsFavorite()) return ilFavorites->Count() - 1;
  if (Node == FRootNode) return 2;
  return Selected ? 1 : 0;
}

// Inserts Node and then, depth first, all its children, recording each node's item in FItems so
// lookups go from node to item. The caption is copied because the insert structure takes a
// writable buffer.
void TfrmFavorites::AddItems(HTREEITEM Parent, TFavNode& Node) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = Parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  std::wstring text = Node.Caption();
  ins.item.pszText = text.data();
  ins.item.lParam = reinterpret_cast<LPARAM>(&Node);
  ins.item.iImage = ItemImage(&Node, false);
  ins.item.iSelectedImage = ItemImage(&Node, true);
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tvFavorites->Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  FItems[&Node] = item;
  for (int i = 0; i < Node.Count(); ++i) AddItems(item, *Node.Item(i));
  // Without buttons a node cannot be opened by hand: every node shows its children.
  SendMessageW(tvFavorites->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// Rebuilds the tree from FRoot: every item is deleted and FItems is cleared, then both are filled
// again. The node selected before is selected again if it is still in FItems, else the root.
void TfrmFavorites::RefreshTree() {
  TFavNode* keep = FSelected;
  FUpdating = true;
  // FUpdating keeps the selection notifications fired by the deletion from reaching
  // tvFavoritesChange with stale nodes.
  SendMessageW(tvFavorites->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  FItems.clear();
  AddItems(TVI_ROOT, FRoot);
  FUpdating = false;
  Select(keep && FItems.count(keep) ? keep : FRootNode);
}

void TfrmFavorites::SetItemText(HTREEITEM Item, const std::wstring& Text) {
  // The item structure takes a non-const text pointer, hence the local copy.
  std::wstring copy = Text;
  TVITEMW it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = Item;
  it.pszText = copy.data();
  SendMessageW(tvFavorites->Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
}

// Returns the text the tree shows, at most 1023 characters, or an empty string for a node that has
// no item.
std::wstring TfrmFavorites::ItemText(const TFavNode* Node) const {
  auto found = FItems.find(Node);
  if (found == FItems.end()) return {};
  wchar_t buf[1024] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = found->second;
  it.pszText = buf;
  it.cchTextMax = 1024;
  SendMessageW(tvFavorites->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return buf;
}

// A node without an item is ignored. The tree's own notification is suppressed and
// tvFavoritesChange is called once directly, so the panel and buttons update even when the node
// was already selected.
void TfrmFavorites::Select(TFavNode* Node) {
  auto found = FItems.find(Node);
  if (found == FItems.end()) return;
  FUpdating = true;
  SendMessageW(tvFavorites->Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found->second));
  FUpdating = false;
  tvFavoritesChange(Node);
}

// FSelected is the node the buttons act on, and neither the root nor an empty selection can be
// renamed or deleted. Only favorites fill the file, count and last-time fields; other nodes clear
// them.
void TfrmFavorites::tvFavoritesChange(TFavNode* Node) {
  FSelected = Node;
  const bool editable = Node && Node != FRootNode;
  btnRename->SetEnabled(editable);
  btnDelete->SetEnabled(editable);
  if (Node && Node->IsFavorite()) {
    lblSWFFile->SetCaption(Node->Data()->FileName);
    stxEnjoyCount->SetCaption(std::to_wstring(Node->Data()->EnjoyCount));
    stxLastEnjoy->SetCaption(vd::FavDateTimeToStr(Node->Data()->LastEnjoy));
  } else {
    lblSWFFile->SetCaption(L"");
    stxEnjoyCount->SetCaption(L"");
    stxLastEnjoy->SetCaption(L"");
  }
}

// Opens the tree's in-place editor on the selected item; the end of the edit comes back through
// OnEdited.
void TfrmFavorites::EditSelected() {
  auto found = FItems.find(FSelected);
  if (found == FItems.end()) return;
  tvFavorites->SetFocus();
  SendMessageW(tvFavorites->Handle(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(found->second));
}

// The new category goes beside the selected node, or beside the root when nothing is selected. It
// becomes FSelected before RefreshTree so the rebuild selects it, and its caption is opened for
// editing only when the window is visible.
void TfrmFavorites::btnNewCategoryClick(TComponent*) {
  TFavNode* added = vd::AddBeside(FSelected ? FSelected : FRootNode, L"新类别");
  FSelected = added;
  RefreshTree();
  if (Visible()) EditSelected();
}

void TfrmFavorites::btnRenameClick(TComponent*) {
  if (FSelected && FSelected != FRootNode) EditSelected();
}

bool TfrmFavorites::tvFavoritesEditing(TFavNode* Node) { return Node && Node != FRootNode; }

// Refuses the root, and any caption that cleans to nothing. Otherwise S goes to the node, and the
// tree then shows whatever Caption() returns.
bool TfrmFavorites::tvFavoritesEdited(TFavNode* Node, const std::wstring& S) {
  if (!Node || Node == FRootNode) return false;
  // A caption of blanks and TABs alone would be an empty field in the file.
  if (vd::CleanFavText(S).empty()) {
    ShowMessageBox(L"不能为空", MB_OK);
    return false;
  }
  Node->SetCaption(S);
  return true;
}

// After confirmation, the node is removed from its parent and the parent becomes FSelected, so
// RefreshTree has a node still in the tree to select.
void TfrmFavorites::btnDeleteClick(TComponent*) {
  if (!FSelected || FSelected == FRootNode) return;
  if (ShowMessageBox(L"删除此结点？", MB_ICONQUESTION | MB_OKCANCEL) != IDOK) return;
  TFavNode* parent = FSelected->Parent();
  parent->Delete(FSelected);
  FSelected = parent;
  RefreshTree();
}

void TfrmFavorites::SetAddEnabled(bool Enabled) {
  gbAddFav->SetEnabled(Enabled);
  ledName->SetEnabled(Enabled);
  btnAddFav->SetEnabled(Enabled);
}

// Readies the add box for a movie under the suggested name; an empty movie leaves the box
// disabled.
void TfrmFavorites::PrepareToAdd(const std::wstring& Movie, const std::wstring& Name) {
  FMovie = Movie;
  ledName->SetText(Name);
  SetAddEnabled(!Movie.empty());
}

// Sets the window up for organising only: no movie, and the add box cleared and disabled.
void TfrmFavorites::PrepareToOrganise() {
  FMovie.clear();
  SetAddEnabled(false);
  ledName->SetText(L"");
}

void TfrmFavorites::btnAddFavClick(TComponent*) {
  // A favorite without a file would read back as a category; one without a name as nothing.
  if (FMovie.empty() || !btnAddFav->Enabled()) return;
  const std::wstring name = vd::CleanFavText(ledName->Text());
  if (name.empty()) {
    ShowMessageBox(L"不能为空", MB_OK);
    return;
  }
  // Disabling the button ends further adds through the check above, so one PrepareToAdd adds the
  // movie at most once.
  btnAddFav->SetEnabled(false);
  ledName->SetEnabled(false);
  auto fav = std::make_unique<vd::TSWFFav>();
  // The file is ANSI text: a local path the code page cannot spell is kept by its short
  // form (AnsiFileName throws, and nothing is added, when there is none).
  const bool ansi = vd::FromAnsi(vd::ToAnsi(FMovie)) == FMovie;
  // A path that survives the ANSI round trip, or names no existing file, is stored as given.
  fav->FileName = ansi || !vd::FileExists(FMovie) ? FMovie : vd::FromAnsi(vd::AnsiFileName(FMovie));
  // A new favorite counts the current viewing: count 1, last time now.
  fav->EnjoyCount = 1;
  fav->LastEnjoy = vd::FavNow();
  // The favorite goes beside the selected node, or the root, and becomes the selection, so the
  // rebuilt tree shows it selected.
  FSelected = vd::AddBeside(FSelected ? FSelected : FRootNode, name, std::move(fav));
  RefreshTree();
}

// The dragged node is the selection, since the tree selects it when the drag starts. A drop is
// refused on no item, on the node itself, on a favorite, or when the root is dragged. Otherwise
// the target's Level() must not exceed the dragged node's, and the target must not lie within the
// dragged node.
bool TfrmFavorites::tvFavoritesDragOver(TFavNode* Target) {
  const TFavNode* dragged = FSelected;
  if (!Target || !dragged || Target == dragged || Target->IsFavorite() || dragged == FRootNode) return false;
  return Target->Level() <= dragged->Level() && !Target->IsWithin(dragged);
}

// A drop on the label or icon calls MoveFavNode with false, and one on the indent with true; a
// drop anywhere else on the row moves nothing. The tree is rebuilt only when a move happened.
void TfrmFavorites::tvFavoritesDragDrop(TFavNode* Target, UINT HitFlags) {
  if (!FSelected || !Target) return;
  bool moved = false;
  if (HitFlags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))
    moved = vd::MoveFavNode(FSelected, Target, false);
  else if (HitFlags & TVHT_ONITEMINDENT)
    moved = vd::MoveFavNode(FSelected, Target, true);
  if (moved) RefreshTree();
}
