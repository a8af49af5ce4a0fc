// The bookkeeping after each entry of a batch: the entry leaves the list and the bar
// advances, also when handling the entry failed, and the window shows it at once.
#pragma once

#include <windows.h>

#include "KovaltControls.h"
#include "PlayListView.h"

namespace kovalt {

class TBatchStep {
 public:
  TBatchStep(vd::TPlayListView& List, TSmoothProgressBar& Bar) : list_(List), bar_(Bar) {}
  ~TBatchStep() {
    ListView_DeleteItem(list_.ListView(), 0);
    bar_.StepIt();
    UpdateWindow(list_.ListView());
    UpdateWindow(bar_.Handle());
  }
  TBatchStep(const TBatchStep&) = delete;
  TBatchStep& operator=(const TBatchStep&) = delete;

 private:
  vd::TPlayListView& list_;
  TSmoothProgressBar& bar_;
};

}  // namespace kovalt
