// TXXTrackBar: a track bar that tells the user's scrolling (OnScroll) from changes made by
// code or the end of a move (OnChange), and can show a selection range.
#pragma once

#include "ui/ComCtrls.h"
#include "ui/Control.h"

struct TXXTrackBarArgs : ui::TControlArgs {
  int Min = 0, Max = 10, Position = 0;
  int LineSize = 1, PageSize = 2, Frequency = 1;
  ui::TTrackBarOrientation Orientation = ui::TTrackBarOrientation::trHorizontal;
  ui::TTickMark TickMarks = ui::TTickMark::tmBottomRight;
  ui::TTickStyle TickStyle = ui::TTickStyle::tsAuto;
  int ThumbLength = 20;
  bool SliderVisible = true;
  bool SelRange = false;
  int SelStart = 0, SelEnd = 0;
  TXXTrackBarArgs() {
    Width = 150;
    Height = 45;
    TabStop = true;
  }
};

class TXXTrackBar : public ui::TControl {
 public:
  TXXTrackBar(ui::TComponent* Owner, const TXXTrackBarArgs& args);

  int Min() const { return FArgs.Min; }
  void SetMin(int v);
  int Max() const { return FArgs.Max; }
  void SetMax(int v);
  int Position() const { return FArgs.Position; }
  void SetPosition(int v) { SetParams(v, FArgs.Min, FArgs.Max); }
  // Throws when Max < Min; clamps the position; fires OnChange when the position moved.
  void SetParams(int position, int min, int max);

  int LineSize() const { return FArgs.LineSize; }
  void SetLineSize(int v);
  int PageSize() const { return FArgs.PageSize; }
  void SetPageSize(int v);
  int Frequency() const { return FArgs.Frequency; }
  void SetFrequency(int v);
  int ThumbLength() const { return FArgs.ThumbLength; }
  void SetThumbLength(int v);

  ui::TTrackBarOrientation Orientation() const { return FArgs.Orientation; }
  void SetOrientation(ui::TTrackBarOrientation v);
  ui::TTickStyle TickStyle() const { return FArgs.TickStyle; }
  void SetTickStyle(ui::TTickStyle v);
  ui::TTickMark TickMarks() const { return FArgs.TickMarks; }
  void SetTickMarks(ui::TTickMark v);
  bool SliderVisible() const { return FArgs.SliderVisible; }
  void SetSliderVisible(bool v);
  bool SelRange() const { return FArgs.SelRange; }
  void SetSelRange(bool v);
  int SelStart() const { return FArgs.SelStart; }
  void SetSelStart(int v);
  int SelEnd() const { return FArgs.SelEnd; }
  void SetSelEnd(int v);

  ui::TNotifyEvent OnChange{};
  ui::TNotifyEvent OnScroll{};

 protected:
  void CreateParams(ui::TCreateParams& p) override;
  void CreateWnd() override;
  void CNScroll(WORD code) override;
  // Routes a scroll code to OnScroll (the user is moving) or OnChange (a move ended).
  void ScrollNotify(WORD code);
  void UpdateSelection();

 private:
  TXXTrackBarArgs FArgs;
};
