// Two small variants of the UI layer's controls the tools window needs: a smooth progress
// bar that can report its range, and a list view whose captions the user edits in place.
#pragma once

#include "ui/ComCtrls.h"

namespace kovalt {

class TSmoothProgressBar : public ui::TProgressBar {
 public:
  using ui::TProgressBar::TProgressBar;
  int Max() const;
  // Advances by one step (the bar's step is 1).
  void StepIt();

 protected:
  void CreateParams(ui::TCreateParams& p) override;
};

// Accepts a caption the user finished editing (the plain list view turns edits down).
class TEditableListView : public ui::TListView {
 public:
  using ui::TListView::TListView;

 protected:
  bool CNNotify(NMHDR* nm, LRESULT& result) override;
};

}  // namespace kovalt
