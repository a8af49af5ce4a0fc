// Smooth progress bar and in-place editable list view.
#include "KovaltControls.h"

namespace kovalt {

int TSmoothProgressBar::Max() const {
  return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0));
}

void TSmoothProgressBar::StepIt() { SetPosition(Position() + 1); }

void TSmoothProgressBar::CreateParams(ui::TCreateParams& p) {
  ui::TProgressBar::CreateParams(p);
  p.Style |= PBS_SMOOTH;
}

bool TEditableListView::CNNotify(NMHDR* nm, LRESULT& result) {
  if (nm->code == LVN_ENDLABELEDITW) {
    // A cancelled edit comes with no text; anything else becomes the caption.
    result = reinterpret_cast<NMLVDISPINFOW*>(nm)->item.pszText != nullptr;
    return true;
  }
  return ui::TListView::CNNotify(nm, result);
}

}  // namespace kovalt
