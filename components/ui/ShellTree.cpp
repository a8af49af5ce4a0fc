// The shell folder tree.
#include "ui/ShellTree.h"

#include <algorithm>
#include <vector>

#include "ui/ShellList.h"

namespace ui {

// FDesktop is the hidden root: its folders become the top nodes of the tree.
TShellTreeView::TShellTreeView(TComponent* Owner, const TShellTreeViewArgs& args)
    : TControl(Owner, args), FArgs(args), FDesktop(TShellFolder::Desktop()) {}

TShellTreeView::~TShellTreeView() = default;

void TShellTreeView::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = WC_TREEVIEWW;
  p.OwnClass = false;
  p.ExStyle = WS_EX_CLIENTEDGE;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
            TVS_SHOWSELALWAYS;
}

// The handles in FNodes belong to a previous window, so the map is emptied before the top level is
// filled.
void TShellTreeView::CreateWnd() {
  TreeView_SetImageList(Handle(), SystemImageList(false), TVSIL_NORMAL);
  FNodes.clear();
  if (FDesktop) FillChildren(TVI_ROOT, *FDesktop);
}

// The node is marked as filled before anything is read, so a folder that fails to bind is not
// tried again on each expand. TVI_ROOT never gets an entry in FNodes.
void TShellTreeView::FillChildren(HTREEITEM Parent, const TShellFolder& Folder) {
  if (Parent != TVI_ROOT) FNodes[Parent].Filled = true;
  IShellFolder* folder = Folder.BindAsFolder();
  if (!folder) return;
  std::vector<std::unique_ptr<TShellFolder>> children;
  IEnumIDList* list = nullptr;
  // No window: a drive without a disk opens empty instead of asking for one.
  if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS, &list) == S_OK && list) {
    PITEMID_CHILD child = nullptr;
    ULONG fetched = 0;
    while (list->Next(1, &child, &fetched) == S_OK && fetched == 1) {
      PIDLIST_ABSOLUTE absolute = ILCombine(Folder.AbsoluteID(), child);
      CoTaskMemFree(child);
      if (!absolute) continue;
      auto node = std::make_unique<TShellFolder>(absolute, folder);
      if (node->IsNavigableFolder()) children.push_back(std::move(node));
    }
    list->Release();
  }
  // A compare that fails counts as not-less, so stable_sort leaves such pairs in enumeration
  // order. The folder interface is released only after the sort because the comparator calls it.
  std::stable_sort(children.begin(), children.end(), [folder](const auto& a, const auto& b) {
    HRESULT hr = folder->CompareIDs(0, a->RelativeID(), b->RelativeID());
    return SUCCEEDED(hr) && static_cast<short>(HRESULT_CODE(hr)) < 0;
  });
  folder->Release();
  for (auto& child : children) {
    std::wstring name = child->DisplayName();
    TVINSERTSTRUCTW ins{};
    ins.hParent = Parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    ins.item.pszText = name.data();
    // Icons are asked for when a node is first drawn.
    ins.item.iImage = I_IMAGECALLBACK;
    ins.item.iSelectedImage = I_IMAGECALLBACK;
    // The expand button comes from the cached attribute, so children are not read until the node
    // opens.
    ins.item.cChildren = child->HasSubFolder() ? 1 : 0;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    // FNodes keyed by the new handle owns the child's folder, which NodeFolder and the display
    // callbacks look up later.
    if (item) FNodes[item].Folder = std::move(child);
  }
  // A node announced as having children that turns out to have none loses its button, unless the
  // tree already holds a child under it.
  if (Parent != TVI_ROOT && children.empty()) {
    TVITEMW it{};
    it.mask = TVIF_CHILDREN;
    it.hItem = Parent;
    it.cChildren = TreeView_GetChild(Handle(), Parent) ? 1 : 0;
    TreeView_SetItem(Handle(), &it);
  }
}

// Erases the map entries of a node and all its descendants, depth first. Only the map is touched;
// the tree items stay.
void TShellTreeView::Forget(HTREEITEM Node) {
  for (HTREEITEM c = TreeView_GetChild(Handle(), Node); c; c = TreeView_GetNextSibling(Handle(), c))
    Forget(c);
  FNodes.erase(Node);
}

// The map entries go first, while the children can still be walked. Erasing a key that
// TVN_DELETEITEMW already removed does nothing.
void TShellTreeView::DeleteChildren(HTREEITEM Parent) {
  for (HTREEITEM c = TreeView_GetChild(Handle(), Parent); c;
       c = TreeView_GetNextSibling(Handle(), c))
    Forget(c);
  TreeView_Expand(Handle(), Parent, TVE_COLLAPSE | TVE_COLLAPSERESET);
  // Whatever TVE_COLLAPSERESET left (it only removes children of expanded nodes) goes too.
  while (HTREEITEM c = TreeView_GetChild(Handle(), Parent)) TreeView_DeleteItem(Handle(), c);
}

HTREEITEM TShellTreeView::Selected() const {
  return Handle() ? TreeView_GetSelection(Handle()) : nullptr;
}

void TShellTreeView::Select(HTREEITEM Node) {
  if (Handle()) TreeView_SelectItem(Handle(), Node);
}

TShellFolder* TShellTreeView::NodeFolder(HTREEITEM Node) const {
  auto it = FNodes.find(Node);
  return it == FNodes.end() ? nullptr : it->second.Folder.get();
}

TShellFolder* TShellTreeView::SelectedFolder() const { return NodeFolder(Selected()); }

// Returns an empty string when nothing is selected or the selected node has no folder.
std::wstring TShellTreeView::Path() const {
  TShellFolder* f = SelectedFolder();
  return f ? f->PathName() : std::wstring();
}

// The buffer starts zeroed, so a failed request returns an empty string; longer texts are cut to
// MAX_PATH - 1 characters.
std::wstring TShellTreeView::NodeText(HTREEITEM Node) const {
  wchar_t text[MAX_PATH] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = Node;
  it.pszText = text;
  it.cchTextMax = MAX_PATH;
  SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return text;
}

void TShellTreeView::Expand(HTREEITEM Node) {
  // Expanding sends TVN_ITEMEXPANDINGW, which fills an unread node through FirstChild.
  if (Node && Handle()) TreeView_Expand(Handle(), Node, TVE_EXPAND);
}

// Both nullptr and TVI_ROOT return the first top node. A node without a folder entry returns
// whatever children the tree already has.
HTREEITEM TShellTreeView::FirstChild(HTREEITEM Node) {
  if (!Handle()) return nullptr;
  if (Node == nullptr || Node == TVI_ROOT) return TreeView_GetRoot(Handle());
  auto it = FNodes.find(Node);
  if (it != FNodes.end() && !it->second.Filled && it->second.Folder) {
    // Kept alive across the fill: FNodes may rehash while children are added.
    std::unique_ptr<TShellFolder> folder = TShellFolder::FromID(it->second.Folder->AbsoluteID());
    if (folder) FillChildren(Node, *folder);
  }
  return TreeView_GetChild(Handle(), Node);
}

HTREEITEM TShellTreeView::NextSibling(HTREEITEM Node) const {
  return Handle() && Node ? TreeView_GetNextSibling(Handle(), Node) : nullptr;
}

// Walks down from the top nodes. On an ancestor of the target (at any depth) it fills and
// descends; otherwise it moves to the next sibling. For C:\A\B that means the drive's container,
// the drive, A, then B is selected, and its TVN_SELCHANGEDW updates the linked list. The search
// ends false when a sibling chain runs out.
bool TShellTreeView::SetPath(const std::wstring& Path) {
  std::unique_ptr<TShellFolder> target = TShellFolder::FromPath(Path);
  if (!target) return false;
  HTREEITEM node = FirstChild(TVI_ROOT);
  while (node) {
    TShellFolder* folder = NodeFolder(node);
    if (folder && ILIsEqual(folder->AbsoluteID(), target->AbsoluteID())) {
      HTREEITEM parent = TreeView_GetParent(Handle(), node);
      if (parent) TreeView_EnsureVisible(Handle(), node);
      Select(node);
      return true;
    }
    if (folder && ILIsParent(folder->AbsoluteID(), target->AbsoluteID(), FALSE)) {
      node = FirstChild(node);
      continue;
    }
    node = NextSibling(node);
  }
  return false;
}

// The expanded state is read before DeleteChildren collapses the node. Expanding again afterwards
// refills it through TVN_ITEMEXPANDINGW. If the folder can no longer be built, the node loses its
// button and FirstChild will not fill it.
void TShellTreeView::RefreshSelected() {
  HTREEITEM node = Selected();
  if (!node) return;
  auto it = FNodes.find(node);
  if (it == FNodes.end() || !it->second.Folder) return;
  const bool expanded = TreeView_GetItemState(Handle(), node, TVIS_EXPANDED) & TVIS_EXPANDED;
  DeleteChildren(node);
  // A fresh object: the cached attributes (has it subfolders?) may be stale as well.
  it->second.Folder = TShellFolder::FromID(it->second.Folder->AbsoluteID());
  it->second.Filled = false;
  TVITEMW item{};
  item.mask = TVIF_CHILDREN;
  item.hItem = node;
  item.cChildren = it->second.Folder && it->second.Folder->HasSubFolder() ? 1 : 0;
  TreeView_SetItem(Handle(), &item);
  if (expanded) Expand(node);
}

// The list changes only when the new node has a folder; OnChange fires for every selection change.
void TShellTreeView::SelectionChanged() {
  if (ShellListView) {
    if (TShellFolder* folder = SelectedFolder()) ShellListView->SetRoot(*folder);
  }
  if (OnChange) OnChange(this);
}

bool TShellTreeView::CNNotify(NMHDR* nm, LRESULT& result) {
  switch (nm->code) {
    // The selected image uses the folder's open icon, falling back to the closed one when that is
    // negative. Nodes without a folder get image 0 and are asked again on the next draw.
    case TVN_GETDISPINFOW: {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(nm);
      if (di->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        TShellFolder* folder = NodeFolder(di->item.hItem);
        const int closed = folder ? folder->IconIndex(false) : 0;
        if (di->item.mask & TVIF_IMAGE) di->item.iImage = closed;
        if (di->item.mask & TVIF_SELECTEDIMAGE) {
          const int open = folder ? folder->IconIndex(true) : closed;
          di->item.iSelectedImage = open >= 0 ? open : closed;
        }
        // Asked once: the tree keeps the answer.
        if (folder) di->item.mask |= TVIF_DI_SETITEM;
      }
      return true;
    }
    case TVN_ITEMEXPANDINGW: {
      auto* tv = reinterpret_cast<NMTREEVIEWW*>(nm);
      // Children are read before the control expands, and a FALSE result lets the expansion go
      // ahead.
      if (tv->action & TVE_EXPAND) FirstChild(tv->itemNew.hItem);
      result = FALSE;
      return true;
    }
    case TVN_SELCHANGEDW:
      SelectionChanged();
      return true;
    case TVN_DELETEITEMW:
      // This keeps FNodes in step when the control deletes items itself, including the DeleteItem
      // calls in DeleteChildren.
      FNodes.erase(reinterpret_cast<NMTREEVIEWW*>(nm)->itemOld.hItem);
      return true;
    // NM_RCLICK carries no point, so the cursor position is read and made client-relative.
    // Returning false leaves the right click to default handling.
    case NM_RCLICK:
      if (FArgs.RightClickSelect) {
        TVHITTESTINFO hit{};
        GetCursorPos(&hit.pt);
        ScreenToClient(Handle(), &hit.pt);
        if (HTREEITEM item = TreeView_HitTest(Handle(), &hit); item && (hit.flags & TVHT_ONITEM))
          Select(item);
      }
      result = 0;
      return false;
  }
  return false;
}

}  // namespace ui
