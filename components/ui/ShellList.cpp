// The shell folder list view.
#include "ui/ShellList.h"

#include <shlwapi.h>

#include <algorithm>

#include "ui/Application.h"

namespace ui {

namespace {

// The shell reports more columns than a file manager shows; these are the usual ones.
constexpr int kMaxColumns = 6;

// Copies at most size - 1 characters and a terminator, so a longer text is cut: "Documents" into a
// buffer of 4 becomes "Doc". A null buffer or a size of zero or less is left untouched.
void CopyText(const std::wstring& text, wchar_t* to, int size) {
  if (!to || size <= 0) return;
  lstrcpynW(to, text.c_str(), size);
}

}  // namespace

TShellListView::TShellListView(TComponent* Owner, const TShellListViewArgs& args)
    : TControl(Owner, args), FArgs(args) {
  EnsureComApartment();
}

// The items are destroyed before the root folder interface is released, because each item's
// TShellFolder was built with that interface.
TShellListView::~TShellListView() {
  FItems.clear();
  if (FRootFolder) FRootFolder->Release();
}

// LVS_OWNERDATA makes the control virtual. It stores only the item count and asks CNNotify for
// every text and image, so FItems is the only copy of the contents.
void TShellListView::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = WC_LISTVIEWW;
  p.OwnClass = false;
  p.ExStyle = WS_EX_CLIENTEDGE;
  // The image lists are the system's: the list must never destroy them.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | LVS_SHAREIMAGELISTS | LVS_OWNERDATA | LVS_AUTOARRANGE;
  // Each flag is the inverse of its argument. For example, MultiSelect false adds LVS_SINGLESEL,
  // and ReadOnly false allows label editing.
  if (!FArgs.MultiSelect) p.Style |= LVS_SINGLESEL;
  if (!FArgs.HideSelection) p.Style |= LVS_SHOWSELALWAYS;
  if (!FArgs.ReadOnly) p.Style |= LVS_EDITLABELS;
  // The enum value is used as the index, so this order must follow TViewStyle's order.
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  p.Style |= views[static_cast<int>(FArgs.ViewStyle)];
}

// SetRoot may run before the window exists. In that case SetupColumns and ShowItems return early,
// so the columns and item count are pushed here once a handle exists.
void TShellListView::CreateWnd() {
  ListView_SetImageList(Handle(), SystemImageList(true), LVSIL_NORMAL);
  ListView_SetImageList(Handle(), SystemImageList(false), LVSIL_SMALL);
  ListView_SetExtendedListViewStyle(Handle(), LVS_EX_FULLROWSELECT);
  SetupColumns();
  ShowItems(-1);
}

// The running control switches through LV_VIEW_* constants, not the creation styles. Storing the
// style in FArgs makes a recreated window start in the same view.
void TShellListView::SetViewStyle(TViewStyle Style) {
  static const DWORD views[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS};
  FArgs.ViewStyle = Style;
  if (Handle()) ListView_SetView(Handle(), views[static_cast<int>(Style)]);
}

// The list keeps its own copy of the folder, rebuilt from the absolute ID, so it does not depend
// on the caller's object. The sort is reset to names ascending, and the columns are read again
// because each folder can offer different ones. If FromID or the bind fails, both roots stay null:
// the list shows empty with the single fallback column.
void TShellListView::SetRoot(const TShellFolder& Folder) {
  FItems.clear();
  if (FRootFolder) FRootFolder->Release();
  FRootFolder = nullptr;
  FRoot = TShellFolder::FromID(Folder.AbsoluteID());
  if (FRoot) FRootFolder = FRoot->BindAsFolder();
  FSortColumn = 0;
  FSortDescending = false;
  SetupColumns();
  Enumerate();
  Sort();
  ShowItems(-1);
}

// The focus is remembered by display name, because Enumerate replaces every item and old indexes
// mean nothing afterwards. The selection is not kept: ShowItems clears it.
void TShellListView::Reload() {
  // The focused item stays focused when it still exists.
  std::wstring focused;
  if (Handle()) {
    int f = ListView_GetNextItem(Handle(), -1, LVNI_FOCUSED);
    if (f >= 0 && f < Count()) focused = FItems[static_cast<size_t>(f)]->Name;
  }
  Enumerate();
  Sort();
  int focus = -1;
  // The loop has no break, so when two items share the name, the later one gets the focus.
  for (int i = 0; i < Count() && !focused.empty(); ++i)
    if (FItems[static_cast<size_t>(i)]->Name == focused) focus = i;
  ShowItems(focus);
}

// Rebuilds FItems from the root folder. Each child ID is combined with the root's absolute ID into
// a TShellFolder. OnAddFolder may then reject the item, in which case its unique_ptr frees it.
// Only folders are listed unless IncludeNonFolders is set.
void TShellListView::Enumerate() {
  FItems.clear();
  if (!FRootFolder || !FRoot) return;
  IEnumIDList* list = nullptr;
  const SHCONTF flags = SHCONTF_FOLDERS | (FArgs.IncludeNonFolders ? SHCONTF_NONFOLDERS : 0);
  // No window: a folder that would ask the user something (a drive without a disk) shows
  // empty instead of stopping the program with a prompt.
  if (FRootFolder->EnumObjects(nullptr, flags, &list) != S_OK || !list) return;
  PITEMID_CHILD child = nullptr;
  ULONG fetched = 0;
  // Next returns S_FALSE at the end of the folder; checking fetched also stops on an enumerator
  // that returns nothing.
  while (list->Next(1, &child, &fetched) == S_OK && fetched == 1) {
    PIDLIST_ABSOLUTE absolute = ILCombine(FRoot->AbsoluteID(), child);
    CoTaskMemFree(child);
    if (!absolute) continue;
    auto item = std::make_unique<TItem>();
    item->Folder = std::make_unique<TShellFolder>(absolute, FRootFolder);
    bool canAdd = true;
    if (OnAddFolder) OnAddFolder(this, item->Folder.get(), canAdd);
    if (!canAdd) continue;
    item->Name = item->Folder->DisplayName();
    item->Container = item->Folder->IsNavigableFolder();
    FItems.push_back(std::move(item));
  }
  list->Release();
}

// The comparator puts containers first before the direction is applied, so folders stay above
// other objects in both orders. Other columns ask the shell, and ties fall back to the cached
// names. stable_sort keeps the enumeration order for items that compare equal.
void TShellListView::Sort() {
  IShellFolder* folder = FRootFolder;
  const int column = FSortColumn;
  const bool descending = FSortDescending;
  std::stable_sort(FItems.begin(), FItems.end(), [&](const auto& a, const auto& b) {
    if (a->Container != b->Container) return a->Container;
    int c = 0;
    // Names are compared from the captions already read: asking the shell for each of the
    // n log n comparisons would make a large folder slow to open.
    if (folder && column != 0) {
      // The column index goes in the low bits of lParam. The shell's answer is the low 16 bits of
      // the HRESULT read as a signed short, so a code of 0xFFFF becomes -1 (a before b).
      HRESULT hr = folder->CompareIDs(static_cast<LPARAM>(column & SHCIDS_COLUMNMASK),
                                      a->Folder->RelativeID(), b->Folder->RelativeID());
      if (SUCCEEDED(hr)) c = static_cast<short>(HRESULT_CODE(hr));
    }
    // CompareStringW returns 1, 2 or 3 for less, equal or greater. Subtracting 2 gives -1, 0 or 1.
    if (c == 0)
      c = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a->Name.c_str(), -1, b->Name.c_str(),
                         -1) -
          2;
    return descending ? c > 0 : c < 0;
  });
}

// Clicking column 2 twice gives ascending, then descending. Clicking column 3 after that starts
// ascending again.
void TShellListView::SortByColumn(int Column) {
  if (Column == FSortColumn)
    FSortDescending = !FSortDescending;
  else {
    FSortColumn = Column;
    FSortDescending = false;
  }
  Sort();
  ShowItems(-1);
}

// Clears the selection and focus on every item (index -1), then sets the new count; a count of 0
// is allowed. Without a window nothing happens, including OnChange.
void TShellListView::ShowItems(int Focus) {
  if (!Handle()) return;
  ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemCountEx(Handle(), Count(), 0);
  if (Focus >= 0 && Focus < Count()) {
    ListView_SetItemState(Handle(), Focus, LVIS_FOCUSED, LVIS_FOCUSED);
    ListView_EnsureVisible(Handle(), Focus, FALSE);
  }
  InvalidateRect(Handle(), nullptr, TRUE);
  if (OnChange) OnChange(this);
}

// Reads up to kMaxColumns headers, stopping at the first index the shell refuses. The titles are
// kept even without a window, because ItemColumn and FillDetails size their data by them.
void TShellListView::SetupColumns() {
  FColumnTitles.clear();
  std::vector<int> widths, formats;
  IShellFolder2* details = nullptr;
  if (FRootFolder && SUCCEEDED(FRootFolder->QueryInterface(IID_IShellFolder2,
                                                           reinterpret_cast<void**>(&details)))) {
    for (UINT i = 0; i < kMaxColumns; ++i) {
      SHELLDETAILS sd{};
      if (FAILED(details->GetDetailsOf(nullptr, i, &sd))) break;
      std::wstring title = StrRetToString(sd.str, nullptr);
      FColumnTitles.push_back(title);
      // The width is 7 pixels per character the shell suggests, with a floor of 60. So a cxChar of
      // 20 gives 140, and a cxChar of 5 gives 60.
      widths.push_back(std::max(60, sd.cxChar * 7));
      formats.push_back(sd.fmt);
    }
    details->Release();
  }
  if (FColumnTitles.empty()) {
    FColumnTitles.push_back(L"名称");
    widths.push_back(180);
    formats.push_back(LVCFMT_LEFT);
  }
  if (!Handle()) return;
  while (FColumnsShown > 0) ListView_DeleteColumn(Handle(), --FColumnsShown);
  for (size_t i = 0; i < FColumnTitles.size(); ++i) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    c.fmt = i == 0 ? LVCFMT_LEFT : (formats[i] & LVCFMT_JUSTIFYMASK);
    // The name column is left-aligned and at least 180 pixels wide, whatever the shell suggested.
    c.cx = i == 0 ? std::max(widths[i], 180) : widths[i];
    c.pszText = FColumnTitles[i].data();
    c.iSubItem = static_cast<int>(i);
    SendMessageW(Handle(), LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
    ++FColumnsShown;
  }
}

// at() throws std::out_of_range for a bad index, whereas Folders and ItemCaption return empty
// values.
const TShellListView::TItem& TShellListView::ItemAt(int Index) const {
  return *FItems.at(static_cast<size_t>(Index));
}

TShellFolder* TShellListView::Folders(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(Index)]->Folder.get();
}

std::wstring TShellListView::ItemCaption(int Index) const {
  if (Index < 0 || Index >= Count()) return {};
  return FItems[static_cast<size_t>(Index)]->Name;
}

// The details are read at most once per item, when a row is first drawn in the details view.
// DetailsRead is set before the query, so an item whose folder lacks IShellFolder2 is not asked
// again and keeps empty texts. RenameItem clears the flag.
void TShellListView::FillDetails(TItem& Item) const {
  if (Item.DetailsRead) return;
  Item.DetailsRead = true;
  Item.Details.assign(FColumnTitles.size(), std::wstring());
  IShellFolder2* details = nullptr;
  if (!FRootFolder ||
      FAILED(FRootFolder->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&details))))
    return;
  // Column 0 is skipped because the caption comes from Name.
  for (UINT i = 1; i < FColumnTitles.size(); ++i) {
    SHELLDETAILS sd{};
    if (SUCCEEDED(details->GetDetailsOf(Item.Folder->RelativeID(), i, &sd)))
      Item.Details[i] = StrRetToString(sd.str, Item.Folder->RelativeID());
  }
  details->Release();
}

// The method is const, yet it can fill an item's cache: FItems holds pointers, so constness does
// not reach the items. Columns past those read return an empty string.
std::wstring TShellListView::ItemColumn(int Index, int Column) const {
  if (Index < 0 || Index >= Count()) return {};
  if (Column == 0) return ItemCaption(Index);
  TItem& item = *FItems[static_cast<size_t>(Index)];
  FillDetails(item);
  return Column < static_cast<int>(item.Details.size()) ? item.Details[static_cast<size_t>(Column)]
                                                        : std::wstring();
}

TShellFolder* TShellListView::SelectedFolder() const { return Folders(ItemIndex()); }

// This returns the first selected item in list order, or -1 when nothing is selected or there is
// no window.
int TShellListView::ItemIndex() const {
  return Handle() ? ListView_GetNextItem(Handle(), -1, LVNI_SELECTED) : -1;
}

// All selection and focus are cleared first, so this leaves a single selected item. An index out
// of range leaves nothing selected.
void TShellListView::SetItemIndex(int Index) {
  if (!Handle()) return;
  ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (Index >= 0 && Index < Count()) {
    ListView_SetItemState(Handle(), Index, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(Handle(), Index, FALSE);
  }
}

bool TShellListView::Selected(int Index) const {
  return Handle() && (ListView_GetItemState(Handle(), Index, LVIS_SELECTED) & LVIS_SELECTED);
}

void TShellListView::SetSelected(int Index, bool Value) {
  if (Handle()) ListView_SetItemState(Handle(), Index, Value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

int TShellListView::SelCount() const { return Handle() ? ListView_GetSelectedCount(Handle()) : 0; }

void TShellListView::SelectAll() {
  // Index -1 applies the state to every item.
  if (Handle()) ListView_SetItemState(Handle(), -1, LVIS_SELECTED, LVIS_SELECTED);
}

// This is a case-insensitive prefix match in the user's locale on the first Prefix.size()
// characters of each name, so "do" finds "Documents". A negative Start counts as 0, an empty
// prefix matches the first item searched, and -1 means no match.
int TShellListView::FindCaption(const std::wstring& Prefix, int Start) const {
  for (int i = std::max(0, Start); i < Count(); ++i) {
    const std::wstring& name = FItems[static_cast<size_t>(i)]->Name;
    if (name.size() >= Prefix.size() &&
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.c_str(),
                       static_cast<int>(Prefix.size()), Prefix.c_str(),
                       static_cast<int>(Prefix.size())) == CSTR_EQUAL)
      return i;
  }
  return -1;
}

// The control gets the focus before the edit is started. LVN_BEGINLABELEDITW then decides whether
// the edit is allowed.
void TShellListView::EditCaption(int Index) {
  if (!Handle() || Index < 0 || Index >= Count()) return;
  SetFocus();
  ListView_EditLabel(Handle(), Index);
}

// The owner window is passed so the shell can show its own messages. On success the item's name,
// icon and details are reset and read again when the row is redrawn. The item keeps its row until
// the next Sort or Reload.
bool TShellListView::RenameItem(int Index, const std::wstring& NewName) {
  if (!FRootFolder || Index < 0 || Index >= Count() || NewName.empty()) return false;
  TItem& item = *FItems[static_cast<size_t>(Index)];
  PITEMID_CHILD renamed = nullptr;
  // The shell reports its own failures (a name in use, a bad character) to the user.
  if (FAILED(FRootFolder->SetNameOf(Handle(), item.Folder->RelativeID(), NewName.c_str(),
                                    SHGDN_INFOLDER, &renamed)))
    return false;
  if (!renamed) {
    // Some folders rename without returning the new identifier: read the folder again.
    Reload();
    return true;
  }
  PIDLIST_ABSOLUTE absolute = ILCombine(FRoot->AbsoluteID(), renamed);
  CoTaskMemFree(renamed);
  if (!absolute) return false;
  item.Folder = std::make_unique<TShellFolder>(absolute, FRootFolder);
  item.Name = item.Folder->DisplayName();
  item.Icon = -2;
  item.DetailsRead = false;
  ListView_RedrawItems(Handle(), Index, Index);
  return true;
}

bool TShellListView::CNNotify(NMHDR* nm, LRESULT& result) {
  switch (nm->code) {
    // The text is copied into the control's buffer and cut to cchTextMax. The icon index is asked
    // from the shell once per item and cached in Icon; sub-items get no image.
    case LVN_GETDISPINFOW: {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(nm);
      if (di->item.iItem < 0 || di->item.iItem >= Count()) return true;
      TItem& item = *FItems[static_cast<size_t>(di->item.iItem)];
      if (di->item.mask & LVIF_TEXT) {
        FTextBuffer = ItemColumn(di->item.iItem, di->item.iSubItem);
        CopyText(FTextBuffer, di->item.pszText, di->item.cchTextMax);
      }
      if ((di->item.mask & LVIF_IMAGE) && di->item.iSubItem == 0) {
        if (item.Icon == -2) item.Icon = item.Folder->IconIndex();
        di->item.iImage = item.Icon;
      }
      return true;
    }
    // This serves keyboard type-ahead in the virtual list. The search starts at iStart, and with
    // LVFI_WRAP it restarts from the top. Either string flag leads to the same prefix match, and
    // -1 tells the control nothing matched.
    case LVN_ODFINDITEMW: {
      auto* fi = reinterpret_cast<NMLVFINDITEMW*>(nm);
      result = -1;
      if ((fi->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->lvfi.psz) {
        result = FindCaption(fi->lvfi.psz, fi->iStart);
        if (result < 0 && (fi->lvfi.flags & LVFI_WRAP)) result = FindCaption(fi->lvfi.psz, 0);
      }
      return true;
    }
    case LVN_COLUMNCLICK:
      // iSubItem is the clicked column's index, the same numbering FSortColumn and CompareIDs use.
      SortByColumn(reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem);
      return true;
    case LVN_BEGINLABELEDITW: {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(nm);
      TShellFolder* folder = Folders(di->item.iItem);
      // TRUE refuses the edit: objects the shell cannot rename are not opened for it.
      result = FArgs.ReadOnly || !folder || !folder->Attributes(SFGAO_CANRENAME);
      if (!result && FRootFolder) {
        STRRET name{};
        if (SUCCEEDED(FRootFolder->GetDisplayNameOf(folder->RelativeID(),
                                                    SHGDN_INFOLDER | SHGDN_FOREDITING, &name)))
          if (HWND edit = ListView_GetEditControl(Handle()))
            SetWindowTextW(edit, StrRetToString(name, folder->RelativeID()).c_str());
      }
      return true;
    }
    case LVN_ENDLABELEDITW: {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(nm);
      // A virtual list keeps no text of its own: the item shows what Rename stored.
      if (di->item.pszText) RenameItem(di->item.iItem, di->item.pszText);
      result = FALSE;
      return true;
    }
    case NM_CLICK:
      if (OnClick) OnClick(this);
      return true;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      return true;
  }
  // Returning false passes every other notification on to default handling.
  return false;
}

}  // namespace ui
