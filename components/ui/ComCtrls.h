// Common controls: image lists, list views, progress bars, status bars, page controls,
// splitters, the standard track bar, and timers.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

class TImageList : public TComponent {
 public:
  TImageList(TComponent* Owner, int width = 16, int height = 16);
  ~TImageList() override;
  HIMAGELIST Handle() const { return FHandle; }
  int AddIcon(HICON icon);
  // A bitmap strip; pixels of the mask colour are transparent. The list copies the bitmap.
  int AddMasked(HBITMAP bitmap, TColor mask);
  int Count() const;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

 private:
  HIMAGELIST FHandle;
  int FWidth, FHeight;
};

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

struct TListViewArgs : TControlArgs {
  TViewStyle ViewStyle = TViewStyle::vsReport;
  bool MultiSelect = false;
  bool RowSelect = true;
  bool ReadOnly = true;
  bool ShowColumnHeaders = true;
  bool HideSelection = false;
  bool SortType = false;  // keep sorted by caption
  TListViewArgs() { TabStop = true; }
};

class TListView : public TControl {
 public:
  TListView(TComponent* Owner, const TListViewArgs& args);
  void AddColumn(const std::wstring& caption, int width);
  int AddItem(const std::wstring& caption, const std::vector<std::wstring>& subItems = {}, int imageIndex = -1);
  void DeleteItem(int index);
  void ClearItems();
  int Count() const;
  std::wstring ItemCaption(int index) const;
  std::wstring SubItem(int index, int sub) const;
  void SetSubItem(int index, int sub, const std::wstring& text);
  int ItemIndex() const;  // the focused selected item, -1 for none
  void SetItemIndex(int index);
  bool Selected(int index) const;
  void SetViewStyle(TViewStyle style);
  void SetImages(TImageList* large, TImageList* small);
  TNotifyEvent OnClick, OnDblClick, OnSelectItem;

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNNotify(NMHDR* nm, LRESULT& result) override;

 private:
  TListViewArgs FArgs;
};

struct TProgressBarArgs : TControlArgs {
  int Min = 0, Max = 100, Position = 0;
};

class TProgressBar : public TControl {
 public:
  TProgressBar(TComponent* Owner, const TProgressBarArgs& args);
  void SetRange(int min, int max);
  int Position() const;
  void SetPosition(int pos);

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;

 private:
  TProgressBarArgs FArgs;
};

struct TStatusBarArgs : TControlArgs {
  bool SimplePanel = true;
  std::vector<int> PanelWidths{};  // the last panel takes the rest
  bool AutoHint = false;         // show the application's long hints
  TStatusBarArgs() { Align = TAlign::alBottom; Height = 19; }
};

class TStatusBar : public TControl {
 public:
  TStatusBar(TComponent* Owner, const TStatusBarArgs& args);
  ~TStatusBar() override;
  void SetSimpleText(const std::wstring& s);
  void SetPanelText(int index, const std::wstring& s);
  std::wstring PanelText(int index) const;
  void SetSimplePanel(bool simple);

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void Resized() override;

 private:
  void SetParts();
  TStatusBarArgs FArgs;
  std::wstring FSimpleText{};
};

class TPageControl;

class TTabSheet : public TControl {
 public:
  TTabSheet(TComponent* Owner, const TControlArgs& args);
  TPageControl* PageControl() const;
  int PageIndex() const;
};

struct TPageControlArgs : TControlArgs {
  bool ShowTabs = true;     // false: the pages are switched by the program only
  bool FlatButtons = false;  // tabs drawn as flat buttons
};

class TPageControl : public TControl {
 public:
  TPageControl(TComponent* Owner, const TPageControlArgs& args);
  void Loaded() override;
  TTabSheet* AddPage(const std::wstring& caption);
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int index) const { return FPages.at(static_cast<size_t>(index)); }
  TTabSheet* ActivePage() const;
  int ActivePageIndex() const { return FActive; }
  // Changing the page from code does not fire OnChange, as in the class library.
  void SetActivePageIndex(int index);
  void SetActivePage(TTabSheet* page);
  TNotifyEvent OnChange{};

 protected:
  TRectI AlignRect() override;
  bool CNNotify(NMHDR* nm, LRESULT& result) override;
  void Resized() override;

 private:
  friend class TTabSheet;
  void ShowActive();
  TPageControlArgs FArgs;
  HWND FTabs = nullptr;
  std::vector<TTabSheet*> FPages{};
  int FActive = -1;
};

// Drag bar between an aligned control and the rest; resizes the control before it.
class TSplitter : public TControl {
 public:
  TSplitter(TComponent* Owner, const TControlArgs& args);
  int MinSize = 30;
  TNotifyEvent OnMoved{};

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  TControl* Target() const;
  bool FDragging = false;
  POINT FStart{};
  int FStartSize = 0;
};

enum class TTrackBarOrientation { trHorizontal, trVertical };
enum class TTickStyle { tsNone, tsAuto, tsManual };
enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// Window styles of a msctls_trackbar32 with these settings; autoTicks says whether an
// automatic tick style may ask Windows for a tick per unit.
DWORD TrackBarStyle(TTrackBarOrientation orientation, TTickStyle tickStyle, TTickMark tickMarks,
                    bool autoTicks);

struct TTrackBarArgs : TControlArgs {
  int Min = 0, Max = 10, Position = 0;
  int LineSize = 1, PageSize = 2, Frequency = 1;
  TTrackBarOrientation Orientation = TTrackBarOrientation::trHorizontal;
  TTickStyle TickStyle = TTickStyle::tsAuto;
  TTickMark TickMarks = TTickMark::tmBottomRight;
  TTrackBarArgs() { TabStop = true; Width = 150; Height = 45; }
};

// The standard track bar: OnChange fires on every position change, by the user or by code.
class TTrackBar : public TControl {
 public:
  TTrackBar(TComponent* Owner, const TTrackBarArgs& args);
  int Min() const { return FArgs.Min; }
  int Max() const { return FArgs.Max; }
  void SetRange(int min, int max);
  int Position() const { return FArgs.Position; }
  void SetPosition(int pos);
  int PageSize() const { return FArgs.PageSize; }
  void SetPageSize(int v);
  TTrackBarOrientation Orientation() const { return FArgs.Orientation; }
  TNotifyEvent OnChange{};

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void CNScroll(WORD code) override;
  virtual void Changed();

 private:
  TTrackBarArgs FArgs;
};

// A timer on the user-interface thread; OnTimer runs from the message loop.
class TTimer : public TComponent {
 public:
  TTimer(TComponent* Owner, unsigned interval = 1000, bool enabled = true);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned ms);
  TNotifyEvent OnTimer{};

 private:
  friend void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
  void Update();
  unsigned FInterval;
  bool FEnabled;
  UINT_PTR FId = 0;
};

}  // namespace ui
