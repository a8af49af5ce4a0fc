// Common controls over comctl32.
#include "ui/ComCtrls.h"

#include <windowsx.h>

#include <algorithm>
#include <unordered_map>

#include "ui/Application.h"

namespace ui {

// 32-bit colour with a mask; the list starts with room for 8 images and grows by 8.
TImageList::TImageList(TComponent* Owner, int width, int height)
    : TComponent(Owner),
      FHandle(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 8, 8)),
      FWidth(width),
      FHeight(height) {}

TImageList::~TImageList() {
  if (FHandle) ImageList_Destroy(FHandle);
}

// Returns the new image's index, or -1 if adding fails.
int TImageList::AddIcon(HICON icon) { return ImageList_AddIcon(FHandle, icon); }

int TImageList::AddMasked(HBITMAP bitmap, TColor mask) { return ImageList_AddMasked(FHandle, bitmap, mask); }

int TImageList::Count() const { return ImageList_GetImageCount(FHandle); }

// ---- list view

TListView::TListView(TComponent* Owner, const TListViewArgs& args) : TControl(Owner, args), FArgs(args) {}

void TListView::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = WC_LISTVIEWW;
  p.OwnClass = false;
  p.ExStyle = WS_EX_CLIENTEDGE;
  // LVS_SHAREIMAGELISTS keeps the list view from destroying the image lists when it is destroyed.
  // They stay with their TImageList, which destroys them itself.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | LVS_SHAREIMAGELISTS;
  if (!FArgs.MultiSelect) p.Style |= LVS_SINGLESEL;
  if (!FArgs.HideSelection) p.Style |= LVS_SHOWSELALWAYS;
  if (!FArgs.ReadOnly) p.Style |= LVS_EDITLABELS;
  if (!FArgs.ShowColumnHeaders) p.Style |= LVS_NOCOLUMNHEADER;
  if (FArgs.SortType) p.Style |= LVS_SORTASCENDING;
  // Indexed by TViewStyle, so this table's order must match the enum's: icon, small icon, list,
  // report.
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  p.Style |= views[static_cast<int>(FArgs.ViewStyle)];
}

void TListView::CreateWnd() {
  // An extended style, so it can only be set once the window exists.
  if (FArgs.RowSelect) ListView_SetExtendedListViewStyle(Handle(), LVS_EX_FULLROWSELECT);
}

void TListView::SetViewStyle(TViewStyle style) {
  // The runtime view constants, in the same order as the table in CreateParams.
  static const DWORD views[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS};
  FArgs.ViewStyle = style;
  ListView_SetView(Handle(), views[static_cast<int>(style)]);
}

void TListView::SetImages(TImageList* large, TImageList* small) {
  ListView_SetImageList(Handle(), large ? large->Handle() : nullptr, LVSIL_NORMAL);
  ListView_SetImageList(Handle(), small ? small->Handle() : nullptr, LVSIL_SMALL);
}

void TListView::AddColumn(const std::wstring& caption, int width) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH;
  c.pszText = const_cast<wchar_t*>(caption.c_str());
  c.cx = width;
  // Inserting at the header's column count appends the column after the existing ones.
  int n = Header_GetItemCount(ListView_GetHeader(Handle()));
  SendMessageW(Handle(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&c));
}

int TListView::AddItem(const std::wstring& caption, const std::vector<std::wstring>& subItems, int imageIndex) {
  LVITEMW it{};
  it.mask = LVIF_TEXT | (imageIndex >= 0 ? LVIF_IMAGE : 0);
  // Asks for the end of the list. A sorted list view places the item by its caption instead, so
  // the returned index is the one to use.
  it.iItem = Count();
  it.pszText = const_cast<wchar_t*>(caption.c_str());
  it.iImage = imageIndex;
  int index = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  // Sub-items are numbered from 1 (0 is the caption). If insertion failed (-1), none are set.
  for (size_t i = 0; index >= 0 && i < subItems.size(); ++i) SetSubItem(index, static_cast<int>(i) + 1, subItems[i]);
  return index;
}

void TListView::SetSubItem(int index, int sub, const std::wstring& text) {
  LVITEMW it{};
  it.iSubItem = sub;
  it.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(Handle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
}

void TListView::DeleteItem(int index) { ListView_DeleteItem(Handle(), index); }
void TListView::ClearItems() { ListView_DeleteAllItems(Handle()); }
int TListView::Count() const { return ListView_GetItemCount(Handle()); }

std::wstring TListView::SubItem(int index, int sub) const {
  // Text longer than 1023 characters comes back truncated. The message returns the copied length,
  // which trims the buffer.
  std::wstring s(1024, L'\0');
  LVITEMW it{};
  it.iSubItem = sub;
  it.pszText = s.data();
  it.cchTextMax = static_cast<int>(s.size());
  LRESULT n = SendMessageW(Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
  s.resize(static_cast<size_t>(std::max<LRESULT>(0, n)));
  return s;
}

std::wstring TListView::ItemCaption(int index) const { return SubItem(index, 0); }

// The search starts before item 0, so this is the first selected item in index order.
int TListView::ItemIndex() const { return ListView_GetNextItem(Handle(), -1, LVNI_SELECTED); }

void TListView::SetItemIndex(int index) {
  // Index -1 clears selection and focus from every item, so at most the one item below stays
  // selected.
  ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (index >= 0) {
    ListView_SetItemState(Handle(), index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // FALSE asks for the whole item to be scrolled into view, not just part of it.
    ListView_EnsureVisible(Handle(), index, FALSE);
  }
}

bool TListView::Selected(int index) const {
  return ListView_GetItemState(Handle(), index, LVIS_SELECTED) & LVIS_SELECTED;
}

bool TListView::CNNotify(NMHDR* nm, LRESULT&) {
  switch (nm->code) {
    case NM_CLICK:
      if (OnClick) OnClick(this);
      return true;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      return true;
    case LVN_ITEMCHANGED: {
      auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
      // LVN_ITEMCHANGED also reports other state changes. The XOR tests whether the selected bit
      // flipped, so moving the selection from one item to another fires OnSelectItem twice.
      if ((lv->uChanged & LVIF_STATE) && ((lv->uNewState ^ lv->uOldState) & LVIS_SELECTED) && OnSelectItem)
        OnSelectItem(this);
      return true;
    }
  }
  return false;
}

// ---- progress bar

TProgressBar::TProgressBar(TComponent* Owner, const TProgressBarArgs& args) : TControl(Owner, args), FArgs(args) {}

void TProgressBar::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = PROGRESS_CLASSW;
  p.OwnClass = false;
  p.ExStyle = 0;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
}

void TProgressBar::CreateWnd() {
  // Applies the range and position stored in the arguments once the window exists.
  SetRange(FArgs.Min, FArgs.Max);
  SetPosition(FArgs.Position);
}

void TProgressBar::SetRange(int min, int max) {
  FArgs.Min = min;
  FArgs.Max = max;
  SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min), max);
}

int TProgressBar::Position() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

void TProgressBar::SetPosition(int pos) { SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(pos), 0); }

// ---- status bar

TStatusBar::TStatusBar(TComponent* Owner, const TStatusBarArgs& args) : TControl(Owner, args), FArgs(args) {
  // The sink captures this; the destructor removes it so it never runs on a freed status bar.
  if (args.AutoHint)
    Application().AddHintSink(this, [this](const std::wstring& hint) {
      // A hint replaces the panels while it shows, as the class library's status bar does.
      if (!Handle()) return;
      // Simple mode is on while a hint shows or while SimplePanel is set. An empty hint restores
      // the stored simple text in place of the hint.
      SendMessageW(Handle(), SB_SIMPLE, !hint.empty() || FArgs.SimplePanel, 0);
      SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID,
                   reinterpret_cast<LPARAM>((hint.empty() ? FSimpleText : hint).c_str()));
    });
}

TStatusBar::~TStatusBar() { Application().RemoveHintSink(this); }

void TStatusBar::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = STATUSCLASSNAMEW;
  p.OwnClass = false;
  p.ExStyle = 0;
  // CCS_NOPARENTALIGN and CCS_NORESIZE stop the control from placing and sizing itself, leaving
  // that to the Align layout.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY;
}

void TStatusBar::CreateWnd() {
  SetParts();
  SetSimplePanel(FArgs.SimplePanel);
}

void TStatusBar::SetParts() {
  std::vector<int> rights;
  int x = 0;
  // Each part is given by its right edge. For PanelWidths {100, 50} this gives edges 100 and 150,
  // and the trailing -1 adds a part that runs to the right edge.
  for (int w : FArgs.PanelWidths) rights.push_back(x += w);
  rights.push_back(-1);
  SendMessageW(Handle(), SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
}

void TStatusBar::Resized() {
  TControl::Resized();
  SetParts();
}

void TStatusBar::SetSimplePanel(bool simple) {
  FArgs.SimplePanel = simple;
  SendMessageW(Handle(), SB_SIMPLE, simple, 0);
}

void TStatusBar::SetSimpleText(const std::wstring& s) {
  FSimpleText = s;
  SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(s.c_str()));
}

void TStatusBar::SetPanelText(int index, const std::wstring& s) {
  SendMessageW(Handle(), SB_SETTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str()));
}

std::wstring TStatusBar::PanelText(int index) const {
  // The low word of the reply is the text length; the buffer gets one more character for the
  // terminator.
  LRESULT n = LOWORD(SendMessageW(Handle(), SB_GETTEXTLENGTHW, static_cast<WPARAM>(index), 0));
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(Handle(), SB_GETTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

// ---- page control

TTabSheet::TTabSheet(TComponent* Owner, const TControlArgs& args) : TControl(Owner, args) {}

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (!pc) return -1;
  auto it = std::find(pc->FPages.begin(), pc->FPages.end(), this);
  // -1 when the sheet's parent is not a page control or the sheet is not one of its pages.
  return it == pc->FPages.end() ? -1 : static_cast<int>(it - pc->FPages.begin());
}

TPageControl::TPageControl(TComponent* Owner, const TPageControlArgs& args) : TControl(Owner, args), FArgs(args) {}

// The tab strip is a plain child window created after loading, when the control has a handle and a
// width.
void TPageControl::Loaded() {
  TControl::Loaded();
  if (!FArgs.ShowTabs) return;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_TABS;
  // Flat buttons replace the tab style rather than adding to it.
  if (FArgs.FlatButtons) style = (style & ~TCS_TABS) | TCS_BUTTONS | TCS_FLATBUTTONS | TCS_HOTTRACK;
  FTabs = CreateWindowExW(0, WC_TABCONTROLW, L"", style, 0, 0, Width(), 24, Handle(), nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  SendMessageW(FTabs, WM_SETFONT, reinterpret_cast<WPARAM>(SuiteFont()), FALSE);
  // Its notifications come back to this control (see FromHandle).
  SetPropW(FTabs, L"VeldrinControl", this);
  Resized();
}

TTabSheet* TPageControl::AddPage(const std::wstring& caption) {
  TControlArgs a;
  a.Caption = caption;
  a.Align = TAlign::alClient;
  // Only the first page starts visible, and it also becomes the active page below.
  a.Visible = FPages.empty();
  TTabSheet* page = Make<TTabSheet>(this, a);
  FPages.push_back(page);
  if (FTabs) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    // The tab is inserted at the page's own index, keeping tabs and FPages in the same order.
    SendMessageW(FTabs, TCM_INSERTITEMW, FPages.size() - 1, reinterpret_cast<LPARAM>(&item));
  }
  if (FActive < 0) FActive = 0;
  Resized();
  return page;
}

TTabSheet* TPageControl::ActivePage() const { return FActive >= 0 ? FPages[static_cast<size_t>(FActive)] : nullptr; }

void TPageControl::SetActivePageIndex(int index) {
  // Out-of-range indexes, and the page already active, change nothing.
  if (index < 0 || index >= PageCount() || index == FActive) return;
  FActive = index;
  if (FTabs) SendMessageW(FTabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowActive();
}

// A null page gives -1, which SetActivePageIndex ignores.
void TPageControl::SetActivePage(TTabSheet* page) { SetActivePageIndex(page ? page->PageIndex() : -1); }

void TPageControl::ShowActive() {
  for (int i = 0; i < PageCount(); ++i) FPages[static_cast<size_t>(i)]->SetVisible(i == FActive);
}

TRectI TPageControl::AlignRect() {
  TRectI r = TControl::AlignRect();
  if (!FTabs) return r;
  RECT rc{0, 0, r.Width, r.Height};
  // With FALSE, TCM_ADJUSTRECT shrinks the whole-window rectangle to the display area below the
  // tabs.
  SendMessageW(FTabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  // For flat buttons only the top offset is kept; the pages use the full width and the rest of the
  // height.
  if (FArgs.FlatButtons) rc = {0, rc.top, r.Width, r.Height};
  return {rc.left, rc.top, std::max(0L, rc.right - rc.left), std::max(0L, rc.bottom - rc.top)};
}

void TPageControl::Resized() {
  // The tab strip covers the whole client area at the bottom of the Z order, so the pages drawn
  // over it stay on top.
  if (FTabs) SetWindowPos(FTabs, HWND_BOTTOM, 0, 0, ClientWidth(), ClientHeight(), SWP_NOACTIVATE);
  TControl::Resized();
}

bool TPageControl::CNNotify(NMHDR* nm, LRESULT&) {
  // Only selection changes from this control's own tab strip are handled.
  if (nm->hwndFrom != FTabs || nm->code != TCN_SELCHANGE) return false;
  FActive = static_cast<int>(SendMessageW(FTabs, TCM_GETCURSEL, 0, 0));
  ShowActive();
  if (OnChange) OnChange(this);
  return true;
}

// ---- splitter

TSplitter::TSplitter(TComponent* Owner, const TControlArgs& args) : TControl(Owner, args) {
  // Splitters docked top or bottom drag up and down; all others drag sideways.
  SetCursor(args.Align == TAlign::alTop || args.Align == TAlign::alBottom ? TCursor::crSizeNS : TCursor::crSizeWE);
}

TControl* TSplitter::Target() const {
  // The control docked to the same edge just before the splitter is the one it resizes.
  TControl* target = nullptr;
  if (!Parent()) return nullptr;
  bool found = false;
  // Children are visited in order. The last visible sibling with the same alignment seen before
  // the splitter is the target.
  Parent()->ForEachChild([&](TControl* c) {
    if (c == this) found = true;
    if (!found && c != this && c->Align() == Align() && c->Visible()) target = c;
  });
  return target;
}

LRESULT TSplitter::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (TControl* t = Target()) {
        SetCapture(Handle());
        FDragging = true;
        // Screen coordinates are used, so the splitter moving under the mouse does not shift the
        // reference point.
        GetCursorPos(&FStart);
        bool vertical = Align() == TAlign::alTop || Align() == TAlign::alBottom;
        // Nothing starts when there is no target, so later moves do nothing.
        FStartSize = vertical ? t->Height() : t->Width();
      }
      return 0;
    case WM_MOUSEMOVE:
      if (FDragging) {
        if (TControl* t = Target()) {
          POINT pt;
          GetCursorPos(&pt);
          int delta = 0;
          switch (Align()) {
            case TAlign::alLeft: delta = pt.x - FStart.x; break;
            // For right and bottom docking the target grows as the mouse moves left or up, so the
            // sign is reversed.
            case TAlign::alRight: delta = FStart.x - pt.x; break;
            case TAlign::alTop: delta = pt.y - FStart.y; break;
            case TAlign::alBottom: delta = FStart.y - pt.y; break;
            default: break;
          }
          // For example, a left-docked target starting 200 wide with the drag started at x 500:
          // the mouse at x 460 gives delta -40 and size 160. A size below MinSize is clamped up to
          // it.
          int size = std::max(MinSize, FStartSize + delta);
          if (Align() == TAlign::alTop || Align() == TAlign::alBottom) t->SetHeight(size);
          else t->SetWidth(size);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    // Losing capture also ends the drag. Capture is already gone then, so it is released only on
    // button up.
    case WM_CAPTURECHANGED:
      if (FDragging) {
        FDragging = false;
        if (msg == WM_LBUTTONUP) ReleaseCapture();
        if (OnMoved) OnMoved(this);
      }
      return 0;
  }
  return TControl::WndProc(msg, wParam, lParam);
}

// ---- standard track bar

DWORD TrackBarStyle(TTrackBarOrientation orientation, TTickStyle tickStyle, TTickMark tickMarks,
                    bool autoTicks) {
  // TBS_FIXEDLENGTH makes the thumb keep a fixed size.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | TBS_FIXEDLENGTH;
  style |= orientation == TTrackBarOrientation::trVertical ? TBS_VERT : TBS_HORZ;
  // tsManual adds no tick flag, and tmBottomRight adds no side flag.
  if (tickStyle == TTickStyle::tsNone) style |= TBS_NOTICKS;
  else if (tickStyle == TTickStyle::tsAuto && autoTicks) style |= TBS_AUTOTICKS;
  if (tickMarks == TTickMark::tmTopLeft) style |= TBS_TOP;
  else if (tickMarks == TTickMark::tmBoth) style |= TBS_BOTH;
  return style;
}

TTrackBar::TTrackBar(TComponent* Owner, const TTrackBarArgs& args) : TControl(Owner, args), FArgs(args) {}

void TTrackBar::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = TRACKBAR_CLASSW;
  p.OwnClass = false;
  p.ExStyle = 0;
  p.Style = TrackBarStyle(FArgs.Orientation, FArgs.TickStyle, FArgs.TickMarks, true);
}

void TTrackBar::CreateWnd() {
  // Only the final TBM_SETPOS asks for a redraw.
  SendMessageW(Handle(), TBM_SETRANGEMIN, FALSE, FArgs.Min);
  SendMessageW(Handle(), TBM_SETRANGEMAX, FALSE, FArgs.Max);
  SendMessageW(Handle(), TBM_SETLINESIZE, 0, FArgs.LineSize);
  SendMessageW(Handle(), TBM_SETPAGESIZE, 0, FArgs.PageSize);
  SendMessageW(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(FArgs.Frequency), 0);
  SendMessageW(Handle(), TBM_SETPOS, TRUE, FArgs.Position);
}

void TTrackBar::SetRange(int min, int max) {
  // A reversed range is ignored; an equal min and max is accepted.
  if (max < min) return;
  FArgs.Min = min;
  FArgs.Max = max;
  SendMessageW(Handle(), TBM_SETRANGEMIN, FALSE, min);
  SendMessageW(Handle(), TBM_SETRANGEMAX, TRUE, max);
  // The stored position is clamped into the new range. If clamping changes it, OnChange fires.
  SetPosition(std::clamp(FArgs.Position, min, max));
}

void TTrackBar::SetPosition(int pos) {
  pos = std::clamp(pos, FArgs.Min, FArgs.Max);
  // Unchanged positions fire nothing. Any real change fires OnChange, whether it came from code or
  // from the user.
  if (pos == FArgs.Position) return;
  FArgs.Position = pos;
  SendMessageW(Handle(), TBM_SETPOS, TRUE, pos);
  Changed();
}

void TTrackBar::SetPageSize(int v) {
  FArgs.PageSize = v;
  SendMessageW(Handle(), TBM_SETPAGESIZE, 0, v);
}

void TTrackBar::CNScroll(WORD) {
  // Reads the position the user moved to and fires only if it differs from the stored one.
  int pos = static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0));
  if (pos == FArgs.Position) return;
  FArgs.Position = pos;
  Changed();
}

void TTrackBar::Changed() {
  if (OnChange) OnChange(this);
}

// ---- timer

namespace {
// Maps each timer id to its object, because the system callback receives only the id.
std::unordered_map<UINT_PTR, TTimer*>& Timers() {
  static std::unordered_map<UINT_PTR, TTimer*> map;
  return map;
}
}  // namespace

void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Timers().find(id);
  // Ids that are unknown, for example after Update has replaced them, and timers without a handler
  // are ignored.
  if (it == Timers().end() || !it->second->OnTimer) return;
  try {
    it->second->OnTimer(it->second);
  } catch (...) {
    // Exceptions are shown here instead of leaving through the system callback.
    Application().HandleCurrentException();
  }
}

TTimer::TTimer(TComponent* Owner, unsigned interval, bool enabled)
    : TComponent(Owner), FInterval(interval), FEnabled(enabled) {
  Update();
}

TTimer::~TTimer() {
  // Disabling before Update kills the timer and drops its map entry, so the callback never sees a
  // freed object.
  FEnabled = false;
  Update();
}

void TTimer::SetEnabled(bool v) {
  FEnabled = v;
  Update();
}

void TTimer::SetInterval(unsigned ms) {
  FInterval = ms;
  Update();
}

void TTimer::Update() {
  // Any running timer is killed first, so each change of interval or state starts a fresh one.
  if (FId) {
    KillTimer(nullptr, FId);
    Timers().erase(FId);
    FId = 0;
  }
  // An interval of 0 leaves the timer stopped.
  if (!FEnabled || FInterval == 0) return;
  // With no window, SetTimer picks the id, and a failed call returns 0.
  FId = SetTimer(nullptr, 0, FInterval, TimerProc);
  if (FId) Timers()[FId] = this;
}

}  // namespace ui
